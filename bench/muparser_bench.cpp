// The peer: muparser parsing the infix equivalent of each text, timed as SetExpr followed by
// GetUsedVar, which runs its whole parse without evaluating. Built only when muparser is found.
//
// SPDX-License-Identifier: MIT
#include "benchmarks.h"
#include "text_loop.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <cstdlib>

namespace cexpr_bench {
namespace {

void Peer(benchmark::State& state, const TextClass& c) {
    mu::Parser parser;
    TextLoop(state, c, [&](std::size_t i) {
        parser.SetExpr(c.infix[i]);
        benchmark::DoNotOptimize(parser.GetUsedVar().size());
    });
}

bool Parses(const std::string& infix) {
    try {
        mu::Parser parser;
        parser.SetExpr(infix);
        parser.GetUsedVar();
        return true;
    } catch (const mu::Parser::exception_type& e) {
        std::fprintf(stderr, "muparser rejects %s: %s\n", infix.c_str(), e.GetMsg().c_str());
        return false;
    }
}

} // namespace

void RegisterPeerBenchmarks(const std::vector<TextClass>& corpus, bool verify) {
    for (const TextClass& c : corpus) {
        if (c.infix.empty()) {
            continue;
        }
        for (const std::string& infix : c.infix) {
            if (verify && !Parses(infix)) {
                std::exit(2);
            }
        }
        benchmark::RegisterBenchmark((std::string(g_PeerMode) + "/" + c.name).c_str(), Peer, c);
    }
}

} // namespace cexpr_bench
