// The evaluator component against muparser and fparser, in one run: evaluation of a program
// compiled once (ours with the values as a list in the order of Variables() and as a map by
// name; the peers with their variables bound), and compilation. The classes are the conditions of
// condition_corpus.h and the corpus's short and medium classes. Each text is evaluated once
// before timing and its failures counted: where muparser computes a number, a few of the corpus's
// texts fail under our semantics (a division by zero, a kind failure) and take another path, so
// those classes are also measured as "<class>-ok", the texts that evaluate.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"
#include "corpus.h"
#include "eval_modes.h"
#include "eval_report.h"
#include "text_loop.h"

#include <cexpr_eval.h>

#include "report/parse_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace cexpr_bench {
namespace {

const char* const kNumericPrefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_"};
const char* const kTextPrefixes[] = {"LBT_", "GBT_"};

// Every name under every prefix: a numeric prefix takes the name's number, a text prefix a text.
cexpr_eval::Variables MakeVariables() {
    cexpr_eval::Variables variables;
    for (const NamedNumber& v : g_BenchVariables) {
        for (const char* prefix : kNumericPrefixes) {
            variables[prefix + std::string(v.name)] = v.value;
        }
        for (const char* prefix : kTextPrefixes) {
            variables[prefix + std::string(v.name)] = "auto";
        }
    }
    return variables;
}

struct Compiled {
    TextClass texts;
    std::vector<cexpr_eval::Program> programs;
    std::vector<std::vector<cexpr_eval::Value>> values; // per program, in Variables() order
    std::vector<cexpr_eval::Bindings> bindings;         // per program, viewing `values`
    std::vector<bool> evaluates;
};

std::unique_ptr<Compiled> CompileClass(const TextClass& c, const cexpr_eval::Variables& variables) {
    auto compiled = std::make_unique<Compiled>();
    compiled->texts = c;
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
        const bool evaluates = program->Evaluate(values).has_value();
        failing += evaluates ? 0 : 1;
        compiled->programs.push_back(std::move(*program));
        compiled->values.push_back(std::move(values));
        compiled->evaluates.push_back(evaluates);
    }
    // The bindings view the texts of the values, which stay where they are from here on.
    for (std::size_t i = 0; i < compiled->programs.size(); ++i) {
        cexpr_eval::Bindings b(compiled->programs[i]);
        const std::vector<cexpr_eval::Value>& values = compiled->values[i];
        for (std::size_t v = 0; v < values.size(); ++v) {
            if (values[v].is_number()) {
                b.SetNumber(v, values[v].number());
            } else {
                b.SetText(v, values[v].text());
            }
        }
        compiled->bindings.push_back(std::move(b));
    }
    std::fprintf(stderr, "%s: %zu of %zu texts fail to evaluate\n", c.name.c_str(), failing,
                 c.texts.size());
    return compiled;
}

// The texts of the class whose evaluation succeeds, under the name "<class>-ok".
TextClass Succeeding(const Compiled& compiled) {
    const TextClass& c = compiled.texts;
    TextClass ok;
    ok.name = c.name + "-ok";
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        if (compiled.evaluates[i]) {
            ok.texts.push_back(c.texts[i]);
            ok.infix.push_back(c.infix[i]);
            ok.textTokens.push_back(c.textTokens[i]);
            ok.tokens += c.textTokens[i];
            ok.bytes += c.texts[i].size();
        }
    }
    return ok;
}

void EvaluateBindings(benchmark::State& state, const Compiled* c) {
    TextLoop(state, c->texts, [&](std::size_t i) {
        benchmark::DoNotOptimize(c->programs[i].Evaluate(c->bindings[i]));
    });
}

void EvaluateList(benchmark::State& state, const Compiled* c) {
    TextLoop(state, c->texts, [&](std::size_t i) {
        benchmark::DoNotOptimize(c->programs[i].Evaluate(c->values[i]));
    });
}

void EvaluateMap(benchmark::State& state, const Compiled* c,
                 const cexpr_eval::Variables* variables) {
    TextLoop(state, c->texts,
             [&](std::size_t i) { benchmark::DoNotOptimize(c->programs[i].Evaluate(*variables)); });
}

void CompileTexts(benchmark::State& state, const Compiled* c) {
    TextLoop(state, c->texts, [&](std::size_t i) {
        benchmark::DoNotOptimize(cexpr_eval::Compile(c->texts.texts[i]));
    });
}

void ReportTexts(benchmark::State& state, const Compiled* c) {
    C_Expr_ParseReport report;
    TextLoop(state, c->texts, [&](std::size_t i) {
        C_Expr_ReportCheck(c->texts.texts[i], report, C_Expr_ReportTokens::Keep);
        benchmark::DoNotOptimize(report.tokenCount);
    });
}

void CheckTexts(benchmark::State& state, const Compiled* c) {
    C_Expr_Interpreter interpreter(nullptr);
    TextLoop(state, c->texts, [&](std::size_t i) {
        benchmark::DoNotOptimize(interpreter.CheckSyntax(c->texts.texts[i]).GetErrorType());
    });
}

void Register(const Compiled* c, const cexpr_eval::Variables* variables) {
    const std::string& name = c->texts.name;
    benchmark::RegisterBenchmark((std::string(g_EvalBindings) + "/" + name).c_str(),
                                 EvaluateBindings, c);
    benchmark::RegisterBenchmark((std::string(g_EvalList) + "/" + name).c_str(), EvaluateList, c);
    benchmark::RegisterBenchmark((std::string(g_EvalMap) + "/" + name).c_str(), EvaluateMap, c,
                                 variables);
    benchmark::RegisterBenchmark((std::string(g_EvalCompile) + "/" + name).c_str(), CompileTexts,
                                 c);
    benchmark::RegisterBenchmark((std::string(g_ReportCheck) + "/" + name).c_str(), ReportTexts, c);
    benchmark::RegisterBenchmark((std::string(g_CoreCheck) + "/" + name).c_str(), CheckTexts, c);
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    RegisterMuparser(c->texts);
#endif
#if defined(CEXPR_BENCH_WITH_FPARSER)
    RegisterFparser(c->texts);
#endif
}

} // namespace
} // namespace cexpr_bench

int main(int argc, char** argv) {
    using namespace cexpr_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
#if !defined(CEXPR_BENCH_WITH_MUPARSER)
    std::fprintf(stderr, "muparser not found at build time: measured without it\n");
#endif
#if !defined(CEXPR_BENCH_WITH_FPARSER)
    std::fprintf(stderr, "fparser not found at build time: measured without it\n");
#endif
    static const cexpr_eval::Variables variables = MakeVariables();
    std::vector<TextClass> classes = MakeConditionCorpus();
    for (TextClass& c : MakeCorpus()) {
        if (c.name == "short" || c.name == "medium") {
            classes.push_back(std::move(c));
        }
    }
    std::vector<std::unique_ptr<Compiled>> compiled;
    std::vector<std::string> names;
    for (const TextClass& c : classes) {
        compiled.push_back(CompileClass(c, variables));
        names.push_back(c.name);
        const TextClass ok = Succeeding(*compiled.back());
        if (ok.texts.size() != c.texts.size()) {
            compiled.push_back(CompileClass(ok, variables));
            names.push_back(ok.name);
        }
    }
    for (const auto& c : compiled) {
        Register(c.get(), &variables);
    }
    EvalReporter reporter(names);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
