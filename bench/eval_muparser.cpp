// muparser in the evaluator benchmark: Eval of an expression set once with its variables bound by
// DefineVar, and SetExpr followed by the first Eval, which builds muparser's bytecode.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"
#include "eval_modes.h"
#include "text_loop.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace cexpr_bench {
namespace {

// Shared by the variables of every parser in this file. DefineVar keeps the address and not the
// value, so the storage has to last as long as the parsers do.
double g_Values[8];

std::unique_ptr<mu::Parser> MakeParser() {
    auto parser = std::make_unique<mu::Parser>();
    for (int i = 0; i < 8; ++i) {
        // Each call writes the same numbers again, so making another parser does not disturb the
        // ones already bound.
        g_Values[i] = g_BenchVariables[i].value;
        parser->DefineVar(g_BenchVariables[i].name, &g_Values[i]);
    }
    return parser;
}

// Parser i holds the infix of text i, already set and evaluated once by RegisterMuparser.
struct Prepared {
    TextClass texts;
    std::vector<std::unique_ptr<mu::Parser>> parsers;
};

void Eval(benchmark::State& state, const Prepared* p) {
    TextLoop(state, p->texts,
             [&](std::size_t i) { benchmark::DoNotOptimize(p->parsers[i]->Eval()); });
}

void Compile(benchmark::State& state, const Prepared* p) {
    // Making the parser and binding its variables stays outside the timing. SetExpr discards the
    // previous bytecode, so the Eval after it has to parse anew on each pass even though the
    // parser is reused.
    const std::unique_ptr<mu::Parser> parser = MakeParser();
    TextLoop(state, p->texts, [&](std::size_t i) {
        parser->SetExpr(p->texts.infix[i]);
        benchmark::DoNotOptimize(parser->Eval());
    });
}

} // namespace

void RegisterMuparser(const TextClass& c) {
    // Owns what the registered benchmarks point to, since they run only after this function has
    // returned.
    static std::vector<std::unique_ptr<Prepared>> kept;
    auto p = std::make_unique<Prepared>();
    p->texts = c;
    for (const std::string& infix : c.infix) {
        p->parsers.push_back(MakeParser());
        try {
            p->parsers.back()->SetExpr(infix);
            // A syntax error may surface only here, as SetExpr does not parse the expression. This
            // call also builds the bytecode, so the timed Eval finds it ready.
            p->parsers.back()->Eval();
        } catch (const mu::Parser::exception_type& e) {
            std::fprintf(stderr, "muparser rejects %s: %s\n", infix.c_str(), e.GetMsg().c_str());
            std::exit(2);
        }
    }
    benchmark::RegisterBenchmark((std::string(g_MuEval) + "/" + c.name).c_str(), Eval, p.get());
    benchmark::RegisterBenchmark((std::string(g_MuCompile) + "/" + c.name).c_str(), Compile,
                                 p.get());
    kept.push_back(std::move(p));
}

} // namespace cexpr_bench
