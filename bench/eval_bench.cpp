// The evaluator component against muparser on the corpus's short and medium classes, in one run:
// evaluation of a program compiled once (ours with its variables as a list in the order of
// Variables(), and with a map; muparser's Eval after SetExpr, with its variables bound), and
// compilation (ours: Compile; muparser: SetExpr and the first Eval, which builds its bytecode).
// Each text is evaluated once before timing and the failures counted (a division by zero or a
// kind failure among the generated texts, where muparser computes a number): a failure takes
// another path, so every class is also measured as "<class>-ok", the texts that evaluate.
//
// SPDX-License-Identifier: MIT
#include "corpus.h"
#include "text_loop.h"

#include <cexpr_eval.h>

#include <benchmark/benchmark.h>
#if defined(CEXPR_BENCH_WITH_MUPARSER)
#include <muParser.h>
#endif

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cexpr_bench {
namespace {

// The generator's names, each with a value: numeric prefixes take the number, text prefixes the
// text, muparser the number.
const std::map<std::string, double> kNumbers = {
    {"speed", 3.5}, {"count", 12},         {"limit", 250}, {"a", 1.5},
    {"b", 2},       {"temperature", 21.5}, {"x1", 7},      {"mode", 3}};
const char* const kNumericPrefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_"};
const char* const kTextPrefixes[] = {"LBT_", "GBT_"};

cexpr_eval::Variables MakeVariables() {
    cexpr_eval::Variables variables;
    for (const auto& [name, number] : kNumbers) {
        for (const char* prefix : kNumericPrefixes) {
            variables[prefix + name] = number;
        }
        for (const char* prefix : kTextPrefixes) {
            variables[prefix + name] = "auto";
        }
    }
    return variables;
}

struct Compiled {
    std::vector<cexpr_eval::Program> programs;
    std::vector<std::vector<cexpr_eval::Value>> values; // per program, in Variables() order
};

Compiled CompileClass(const TextClass& c, const cexpr_eval::Variables& variables) {
    Compiled compiled;
    std::size_t failing = 0;
    for (const std::string& text : c.texts) {
        auto program = cexpr_eval::Compile(text);
        if (!program) {
            std::fprintf(stderr, "does not compile: %s\n", text.c_str());
            std::exit(2);
        }
        std::vector<cexpr_eval::Value> values;
        for (const cexpr_eval::Variable& v : program->Variables()) {
            values.push_back(variables.at(v.name));
        }
        const auto result = program->Evaluate(values);
        if (!result) {
            ++failing;
        }
        compiled.programs.push_back(std::move(*program));
        compiled.values.push_back(std::move(values));
    }
    std::fprintf(stderr, "%s: %zu of %zu texts fail to evaluate\n", c.name.c_str(), failing,
                 c.texts.size());
    return compiled;
}

void EvaluateList(benchmark::State& state, const TextClass& c, const Compiled& compiled) {
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(compiled.programs[i].Evaluate(compiled.values[i]));
    });
}

void EvaluateMap(benchmark::State& state, const TextClass& c, const Compiled& compiled,
                 const cexpr_eval::Variables& variables) {
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(compiled.programs[i].Evaluate(variables));
    });
}

void CompileTexts(benchmark::State& state, const TextClass& c) {
    TextLoop(state, c,
             [&](std::size_t i) { benchmark::DoNotOptimize(cexpr_eval::Compile(c.texts[i])); });
}

#if defined(CEXPR_BENCH_WITH_MUPARSER)
double g_MuValues[16];

std::unique_ptr<mu::Parser> MakeParser() {
    auto parser = std::make_unique<mu::Parser>();
    int i = 0;
    for (const auto& [name, number] : kNumbers) {
        g_MuValues[i] = number;
        parser->DefineVar(name, &g_MuValues[i]);
        ++i;
    }
    return parser;
}

void MuEval(benchmark::State& state, const TextClass& c,
            const std::vector<std::unique_ptr<mu::Parser>>& parsers) {
    TextLoop(state, c, [&](std::size_t i) { benchmark::DoNotOptimize(parsers[i]->Eval()); });
}

void MuCompile(benchmark::State& state, const TextClass& c) {
    const std::unique_ptr<mu::Parser> parser = MakeParser();
    TextLoop(state, c, [&](std::size_t i) {
        parser->SetExpr(c.infix[i]);
        benchmark::DoNotOptimize(parser->Eval());
    });
}
#endif

} // namespace
} // namespace cexpr_bench

namespace cexpr_bench {
namespace {

// The texts of the class whose evaluation succeeds, under the name "<class>-ok".
TextClass Succeeding(const TextClass& c, const Compiled& compiled) {
    TextClass ok;
    ok.name = c.name + "-ok";
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        if (compiled.programs[i].Evaluate(compiled.values[i])) {
            ok.texts.push_back(c.texts[i]);
            ok.infix.push_back(c.infix[i]);
            ok.textTokens.push_back(c.textTokens[i]);
            ok.tokens += c.textTokens[i];
            ok.bytes += c.texts[i].size();
        }
    }
    return ok;
}

// Everything registered keeps its data here, so that the references stay valid.
struct Registered {
    TextClass texts;
    Compiled compiled;
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    std::vector<std::unique_ptr<mu::Parser>> parsers;
#endif
};

void Register(const Registered& r, const cexpr_eval::Variables& variables) {
    const TextClass& c = r.texts;
    benchmark::RegisterBenchmark(("eval.Evaluate(list)/" + c.name).c_str(), EvaluateList, c,
                                 std::cref(r.compiled));
    benchmark::RegisterBenchmark(("eval.Evaluate(map)/" + c.name).c_str(), EvaluateMap, c,
                                 std::cref(r.compiled), std::cref(variables));
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    benchmark::RegisterBenchmark(("muparser.Eval/" + c.name).c_str(), MuEval, c,
                                 std::cref(r.parsers));
#endif
    benchmark::RegisterBenchmark(("eval.Compile/" + c.name).c_str(), CompileTexts, c);
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    benchmark::RegisterBenchmark(("muparser.SetExpr+Eval/" + c.name).c_str(), MuCompile, c);
#endif
}

std::unique_ptr<Registered> Prepare(TextClass c, const cexpr_eval::Variables& variables) {
    auto r = std::make_unique<Registered>();
    r->compiled = CompileClass(c, variables);
    r->texts = std::move(c);
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    for (const std::string& infix : r->texts.infix) {
        r->parsers.push_back(MakeParser());
        r->parsers.back()->SetExpr(infix);
        r->parsers.back()->Eval();
    }
#endif
    return r;
}

} // namespace
} // namespace cexpr_bench

int main(int argc, char** argv) {
    using namespace cexpr_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<TextClass> corpus = MakeCorpus();
    const cexpr_eval::Variables variables = MakeVariables();
    std::vector<std::unique_ptr<Registered>> registered;
    for (const TextClass& c : corpus) {
        if (c.name != "short" && c.name != "medium") {
            continue;
        }
        registered.push_back(Prepare(c, variables));
        TextClass ok = Succeeding(registered.back()->texts, registered.back()->compiled);
        registered.push_back(Prepare(std::move(ok), variables));
    }
    for (const auto& r : registered) {
        Register(*r, variables);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
