// The loop that every per-class benchmark runs: one iteration handles one text of the class,
// cycling through it, so the time per iteration is the time per text. It reports the bytes and
// tokens handled and the heap allocations made, per text and per token.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_TEXT_LOOP_H
#define CEXPR_BENCH_TEXT_LOOP_H

#include "benchmarks.h"
#include "counting_new.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace cexpr_bench {

// Calls handle(i) for the i-th text of the class in turn.
template <class Handle>
void TextLoop(benchmark::State& state, const TextClass& c, Handle handle) {
    const std::size_t n = c.texts.size();
    std::size_t i = 0;
    std::size_t bytes = 0;
    std::size_t tokens = 0;
    const std::size_t before = CurrentAllocations().allocations;
    for (auto _ : state) {
        handle(i);
        bytes += c.texts[i].size();
        tokens += c.textTokens[i];
        if (++i == n) {
            i = 0;
        }
    }
    const double allocations = static_cast<double>(CurrentAllocations().allocations - before);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.counters[g_AllocationsPerText] =
        benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters[g_AllocationsPerToken] =
        benchmark::Counter(tokens == 0 ? 0.0 : allocations / static_cast<double>(tokens));
}

} // namespace cexpr_bench

#endif
