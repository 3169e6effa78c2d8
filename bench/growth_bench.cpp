// Cost that grows only with the text: each shape is run at n and at 10n units, with CheckSyntax
// and with Evaluate (counting evaluator) on a reused interpreter. Besides the time, a fresh
// interpreter's first run on the text gives the most heap memory that a run needs (peak_bytes);
// both should grow ten times, not a hundred.
//
// SPDX-License-Identifier: MIT
#include "benchmarks.h"
#include "counting_new.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace cexpr_bench {
namespace {

std::string Repeat(const std::string& unit, std::size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += unit;
    }
    return out;
}

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

const Shape g_Shapes[] = {
    // A long chain, then a word that never closes (and holds single "%" all along).
    {"unclosed-word",
     [](std::size_t n) { return Repeat("1 %%ADD%% ", n / 2) + "%%" + Repeat("abc%", n); }},
    // One word of 8n bytes with a single "%" every 8 bytes.
    {"huge-word", [](std::size_t n) { return "%%" + Repeat("abcdefg%", n) + "x%%"; }},
    // 2n + 1 tokens without a blank.
    {"no-blanks", [](std::size_t n) { return Repeat("1%%ADD%%", n) + "1"; }},
    // n nested brackets.
    {"deep-brackets",
     [](std::size_t n) { return Repeat("%%OBRA%%", n) + "1" + Repeat("%%CBRA%%", n); }},
    // An arithmetic chain of n operators.
    {"long-chain", [](std::size_t n) { return Repeat("%%LVF_x%% %%ADD%% ", n) + "1"; }},
    // n comparisons joined by AND: each one nests the rest of the text as its right operand.
    {"logical-chain",
     [](std::size_t n) {
         return Repeat("%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% ", n) + "%%OBRA%% 1 %%GT%% 2 %%CBRA%%";
     }},
};

// The most heap memory a fresh interpreter's run on the text needs.
double PeakBytes(const std::string& text, bool evaluate) {
    const std::size_t before = CurrentAllocations().liveBytes;
    ResetPeak();
    {
        C_Expr_Interpreter interpreter(evaluate ? new CountingSemanter : nullptr);
        if (evaluate) {
            interpreter.Evaluate(text);
        } else {
            interpreter.CheckSyntax(text);
        }
    }
    return static_cast<double>(CurrentAllocations().peakBytes - before);
}

void Growth(benchmark::State& state, const Shape* shape, bool evaluate) {
    const std::string text = shape->make(static_cast<std::size_t>(state.range(0)));
    C_Expr_Interpreter interpreter(evaluate ? new CountingSemanter : nullptr);
    for (auto _ : state) {
        if (evaluate) {
            benchmark::DoNotOptimize(interpreter.Evaluate(text).GetErrorPos());
        } else {
            benchmark::DoNotOptimize(interpreter.CheckSyntax(text).GetErrorPos());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters[g_PeakBytes] = PeakBytes(text, evaluate);
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

} // namespace

void RegisterGrowthBenchmarks() {
    for (const Shape& shape : g_Shapes) {
        for (bool evaluate : {false, true}) {
            const std::string name = std::string("growth/") + shape.name + "/" +
                                     (evaluate ? g_EvaluateMode : g_CheckSyntaxMode);
            benchmark::RegisterBenchmark(name.c_str(), Growth, &shape, evaluate)
                ->Arg(100000)
                ->Arg(1000000)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace cexpr_bench
