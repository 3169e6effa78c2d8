// Allocation failures inside the parse report's runs: this binary replaces the global operator new
// with one that can be told to throw std::bad_alloc at the n-th allocation. For every n until a
// call completes, the exception must leave the call, and the next call, with the same report
// object and on the same thread (whose kept syntaxer the failed run used) or the same interpreter,
// must give the whole right answer. The runs reach every allocation of a report: the report's
// lists growing, the lexer's copy of a text beyond its inline buffer, a text beyond the buffers a
// syntaxer keeps, and the set for more distinct variables than the stack's table holds.
//
// SPDX-License-Identifier: MIT
#include "report/parse_report.h"

#include "support/recording_semanter.h"
#include "support/replaced_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations left before the failing one; negative when failure injection is off.
long g_AllocationsUntilFailure = -1;

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
    if (g_AllocationsUntilFailure == 0) {
        throw std::bad_alloc();
    }
    if (g_AllocationsUntilFailure > 0) {
        --g_AllocationsUntilFailure;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

namespace {

constexpr long g_MaxInjections = 100000;

template <typename Call>
bool FailsAt(long n, Call&& call) {
    g_AllocationsUntilFailure = n - 1;
    bool failed = false;
    try {
        call();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    g_AllocationsUntilFailure = -1;
    return failed;
}

std::vector<std::string> Texts() {
    std::string deep;
    for (int i = 0; i < 300; ++i) {
        deep += "%%OBRA%% ";
    }
    deep += "%%LVF_x%% %%GT%% 1";
    for (int i = 0; i < 300; ++i) {
        deep += " %%CBRA%%";
    }
    std::string names;
    for (int i = 0; i < 300; ++i) {
        names += (i == 0 ? "%%LVF_v" : " %%ADD%% %%LVF_v") + std::to_string(i) + "%%";
    }
    std::string beyondKept;
    while (beyondKept.size() <= 70 * 1024) {
        beyondKept += "%%LVF_a%% %%ADD%% ";
    }
    beyondKept += "1 %%GT%% %%GVF_b%%";
    return {"%%LVF_speed%% %%GT%% 3", deep, names, beyondKept, "1 %%ADD%% 1.2.3"};
}

void ExpectSame(const C_Expr_ParseReport& a, const C_Expr_ParseReport& b) {
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.tokens.size(), b.tokens.size());
    EXPECT_EQ(a.tokenCount, b.tokenCount);
    EXPECT_EQ(a.lastToken.span.start, b.lastToken.span.start);
    EXPECT_EQ(a.lastToken.span.end, b.lastToken.span.end);
    EXPECT_EQ(a.endedAt, b.endedAt);
    EXPECT_EQ(a.stoppedAt, b.stoppedAt);
    EXPECT_EQ(a.offending.start, b.offending.start);
    EXPECT_EQ(a.variables.size(), b.variables.size());
    for (std::size_t i = 0; i < a.tokens.size() && i < b.tokens.size(); ++i) {
        EXPECT_EQ(a.tokens[i].span.start, b.tokens[i].span.start);
    }
    for (std::size_t i = 0; i < a.variables.size() && i < b.variables.size(); ++i) {
        EXPECT_EQ(a.variables[i].name.start, b.variables[i].name.start);
    }
}

TEST(ReportAllocationFailure, ChecksRecover) {
    long failures = 0;
    for (const std::string& text : Texts()) {
        for (const C_Expr_ReportTokens keep :
             {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
            SCOPED_TRACE(text.substr(0, 40));
            C_Expr_ParseReport expected;
            C_Expr_ReportCheck(text, expected, keep);
            long n = 1;
            for (; n < g_MaxInjections; ++n) {
                C_Expr_ParseReport report;
                if (!FailsAt(n, [&] { C_Expr_ReportCheck(text, report, keep); })) {
                    ExpectSame(report, expected);
                    break;
                }
                ++failures;
                C_Expr_ReportCheck(text, report, keep);
                ExpectSame(report, expected);
            }
            EXPECT_LT(n, g_MaxInjections);
        }
    }
    // Every text but the malformed number allocates in both forms, most of them more than once.
    EXPECT_GT(failures, 20);
}

TEST(ReportAllocationFailure, EvaluationsWithAReportRecover) {
    long failures = 0;
    for (const std::string& text : Texts()) {
        for (const C_Expr_ReportTokens keep :
             {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
            SCOPED_TRACE(text.substr(0, 40));
            C_Expr_ParseReport expected;
            C_Expr_ReportCheck(text, expected, keep);
            auto* recorder = new cexpr_test::RecordingSemanter;
            C_Expr_Interpreter interpreter(recorder);
            interpreter.Evaluate(text);
            const std::vector<cexpr_test::Token> tokens = recorder->Tokens();
            long n = 1;
            for (; n < g_MaxInjections; ++n) {
                C_Expr_ParseReport report;
                recorder->calls.clear();
                if (!FailsAt(n, [&] { C_Expr_ReportEvaluate(interpreter, text, report, keep); })) {
                    ExpectSame(report, expected);
                    break;
                }
                ++failures;
                // Nothing of the failed run is left on the interpreter: an ordinary evaluation
                // delivers to the evaluator alone.
                recorder->calls.clear();
                interpreter.Evaluate(text);
                EXPECT_EQ(recorder->Tokens(), tokens);
                recorder->calls.clear();
                C_Expr_ReportEvaluate(interpreter, text, report, keep);
                ExpectSame(report, expected);
                EXPECT_EQ(recorder->Tokens(), tokens);
            }
            EXPECT_LT(n, g_MaxInjections);
        }
    }
    EXPECT_GT(failures, 20);
}

} // namespace
