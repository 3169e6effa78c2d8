// fparser in the evaluator benchmark: Eval of an expression parsed once, with and without
// Optimize(), given the variables' values as an array; and Parse, which writes fparser's
// bytecode. fparser writes its logical operators as & and | and equality as =, so the peers'
// infix is rewritten for it.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"
#include "eval_modes.h"
#include "text_loop.h"

#include <benchmark/benchmark.h>
#include <fparser.hh>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace cexpr_bench {
namespace {

// "&&" to "&", "||" to "|", "==" to "=".
std::string ForFparser(const std::string& infix) {
    // Copies character by character; when an operator is doubled, the first character is kept and
    // the increment below skips its twin. "a&&b==1" becomes "a&b=1", while "<=" and "!=" pass
    // through unchanged because their two characters differ.
    std::string out;
    for (std::size_t i = 0; i < infix.size(); ++i) {
        const char c = infix[i];
        const bool doubled = i + 1 < infix.size() && infix[i + 1] == c;
        out += c;
        if (doubled && (c == '&' || c == '|' || c == '=')) {
            ++i;
        }
    }
    return out;
}

// Builds the comma-separated list that Parse takes. A name's position here is the index at which
// Eval reads its value, so the order must stay that of Prepared::values; both follow
// g_BenchVariables.
std::string VariableNames() {
    std::string names;
    for (const NamedNumber& v : g_BenchVariables) {
        names += (names.empty() ? "" : ",") + std::string(v.name);
    }
    return names;
}

// Entry i of infix, plain and optimized belongs to text i of the class. The infix here is the
// rewritten form, unlike texts.infix.
struct Prepared {
    TextClass texts;
    std::vector<std::string> infix;
    std::vector<std::unique_ptr<FunctionParser>> plain;
    std::vector<std::unique_ptr<FunctionParser>> optimized;
    double values[8];
};

void Eval(benchmark::State& state, Prepared* p, bool optimized) {
    // The set of parsers is picked once, before the loop, so the choice adds nothing to the timed
    // calls.
    auto& parsers = optimized ? p->optimized : p->plain;
    TextLoop(state, p->texts,
             [&](std::size_t i) { benchmark::DoNotOptimize(parsers[i]->Eval(p->values)); });
}

void Parse(benchmark::State& state, const Prepared* p) {
    // One parser serves all texts, each Parse replacing the previous function. It is made outside
    // the loop, as is the name list, so neither construction is timed.
    FunctionParser parser;
    const std::string names = VariableNames();
    TextLoop(state, p->texts,
             [&](std::size_t i) { benchmark::DoNotOptimize(parser.Parse(p->infix[i], names)); });
}

std::unique_ptr<FunctionParser> Parsed(const std::string& infix, const std::string& names) {
    auto parser = std::make_unique<FunctionParser>();
    const int at = parser->Parse(infix, names);
    // Parse returns -1 on success and otherwise the position of the error in the text, so 0 is a
    // failure too.
    if (at >= 0) {
        std::fprintf(stderr, "fparser rejects %s at %d: %s\n", infix.c_str(), at,
                     parser->ErrorMsg());
        std::exit(2);
    }
    return parser;
}

} // namespace

void RegisterFparser(const TextClass& c) {
    // The benchmarks registered below run after this function has returned and hold plain
    // pointers, so the objects must outlive it. Growth of the vector moves only the unique_ptrs,
    // not what they point to.
    static std::vector<std::unique_ptr<Prepared>> kept;
    auto p = std::make_unique<Prepared>();
    p->texts = c;
    for (int i = 0; i < 8; ++i) {
        p->values[i] = g_BenchVariables[i].value;
    }
    const std::string names = VariableNames();
    for (const std::string& infix : c.infix) {
        p->infix.push_back(ForFparser(infix));
        p->plain.push_back(Parsed(p->infix.back(), names));
        // Parsed a second time because Optimize() changes a parser in place; the plain one must
        // keep its unoptimized bytecode.
        p->optimized.push_back(Parsed(p->infix.back(), names));
        p->optimized.back()->Optimize();
    }
    Prepared* const raw = p.get();
    benchmark::RegisterBenchmark((std::string(g_FpEval) + "/" + c.name).c_str(), Eval, raw, false);
    benchmark::RegisterBenchmark((std::string(g_FpOptimizedEval) + "/" + c.name).c_str(), Eval, raw,
                                 true);
    benchmark::RegisterBenchmark((std::string(g_FpCompile) + "/" + c.name).c_str(), Parse, raw);
    kept.push_back(std::move(p));
}

} // namespace cexpr_bench
