// The floor and the library's modes on every class of the corpus: C_Expr_ExpressionCheck, which
// builds and frees an interpreter per call; CheckSyntax on a reused interpreter; Evaluate on a
// reused interpreter with an evaluator that only counts; and the parse report that the project's
// front ends read, into a reused report, keeping every token or only the last. One iteration
// handles one text, cycling through the class, so the time per iteration is the time per text.
//
// SPDX-License-Identifier: MIT
#include "benchmarks.h"
#include "floor.h"
#include "text_loop.h"

#include "report/parse_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cexpr_bench {
namespace {

// Runs `handle` on each text of the class in turn.
template <class Handle>
void Loop(benchmark::State& state, const TextClass& c, Handle handle) {
    TextLoop(state, c, [&](std::size_t i) { handle(c.texts[i]); });
}

void Floor(benchmark::State& state, const TextClass& c) {
    std::string copy;
    Loop(state, c, [&](const std::string& text) {
        benchmark::DoNotOptimize(CopyAndFindBoundaries(text, copy));
    });
}

// The sink's call is out of sight of the loop, as a host's AddToken is for the library.
class CountingSink : public TokenSink {
public:
    void Take(const std::string& text) override;
    std::size_t tokens = 0;
};

// As CountingSemanter's AddToken: it only counts.
void CountingSink::Take(const std::string&) {
    ++tokens;
}

void DeliveryFloor(benchmark::State& state, const TextClass& c) {
    std::string copy;
    std::string token;
    CountingSink sink;
    Loop(state, c, [&](const std::string& text) {
        benchmark::DoNotOptimize(CopyFindAndDeliver(text, copy, token, sink));
    });
    benchmark::DoNotOptimize(sink.tokens);
}

void ExpressionCheck(benchmark::State& state, const TextClass& c) {
    Loop(state, c, [](const std::string& text) {
        benchmark::DoNotOptimize(C_Expr_ExpressionCheck(text.c_str()).ErrorPos);
    });
}

void CheckSyntax(benchmark::State& state, const TextClass& c) {
    C_Expr_Interpreter interpreter(nullptr);
    Loop(state, c, [&](const std::string& text) {
        benchmark::DoNotOptimize(interpreter.CheckSyntax(text).GetErrorPos());
    });
}

void Evaluate(benchmark::State& state, const TextClass& c) {
    C_Expr_Interpreter interpreter(new CountingSemanter);
    Loop(state, c, [&](const std::string& text) {
        benchmark::DoNotOptimize(interpreter.Evaluate(text).GetErrorPos());
    });
}

// A reused report, as a front end that checks text after text keeps one.
void Report(benchmark::State& state, const TextClass& c, C_Expr_ReportTokens keep) {
    C_Expr_ParseReport report;
    Loop(state, c, [&](const std::string& text) {
        C_Expr_ReportCheck(text, report, keep);
        benchmark::DoNotOptimize(report.stoppedAt);
    });
}

void ReportAll(benchmark::State& state, const TextClass& c) {
    Report(state, c, C_Expr_ReportTokens::Keep);
}

void ReportLast(benchmark::State& state, const TextClass& c) {
    Report(state, c, C_Expr_ReportTokens::LastOnly);
}

[[noreturn]] void Fail(const TextClass& c, std::size_t i, const char* what) {
    std::fprintf(stderr, "corpus class %s, text %zu: %s\n%s\n", c.name.c_str(), i, what,
                 c.texts[i].c_str());
    std::exit(2);
}

// Every text parses without error to its end: Evaluate delivers every token the floor finds.
void Verify(const TextClass& c) {
    auto counter = std::make_unique<CountingSemanter>();
    CountingSemanter* semanter = counter.get();
    C_Expr_Interpreter interpreter(counter.release());
    std::string copy;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        const C_Expr_Error& result = interpreter.Evaluate(c.texts[i]);
        if (result.GetErrorType() != C_Expr_Error::ERR_NONE) {
            Fail(c, i, "does not parse");
        }
        if (semanter->tokens != c.textTokens[i] ||
            CopyAndFindBoundaries(c.texts[i], copy) != c.textTokens[i]) {
            Fail(c, i, "the parse stops before the end");
        }
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(c.texts[i], report);
        if (!report.Ok() || report.tokens.size() != c.textTokens[i] || report.endedAt != -1) {
            Fail(c, i, "the report disagrees with the evaluation");
        }
    }
}

} // namespace

void RegisterLibraryBenchmarks(const std::vector<TextClass>& corpus, bool verify) {
    for (const TextClass& c : corpus) {
        if (verify) {
            Verify(c);
        }
        const std::string suffix = "/" + c.name;
        benchmark::RegisterBenchmark((g_FloorMode + suffix).c_str(), Floor, c);
        benchmark::RegisterBenchmark((g_DeliveryFloorMode + suffix).c_str(), DeliveryFloor, c);
        benchmark::RegisterBenchmark((g_CheckMode + suffix).c_str(), ExpressionCheck, c);
        benchmark::RegisterBenchmark((g_CheckSyntaxMode + suffix).c_str(), CheckSyntax, c);
        benchmark::RegisterBenchmark((g_EvaluateMode + suffix).c_str(), Evaluate, c);
        benchmark::RegisterBenchmark((g_ReportMode + suffix).c_str(), ReportAll, c);
        benchmark::RegisterBenchmark((g_ReportLastMode + suffix).c_str(), ReportLast, c);
    }
}

} // namespace cexpr_bench
