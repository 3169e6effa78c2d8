// Tests of the parse report against what the exported interface says about the same texts: the
// record and the token stream of an evaluation, the bytes each span covers, and whether the parse
// read past its last token (found here the slow way, by appending a token and counting what is
// delivered, which is what front ends had to do before the report).
//
// SPDX-License-Identifier: MIT
#include "report/names.h"
#include "report/parse_report.h"

#include "support/recording_semanter.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_test::RecordingSemanter;
using Err = C_Expr_Error;

std::vector<cexpr_test::Token> Delivered(const std::string& text, C_Expr_Error* record) {
    auto* recorder = new RecordingSemanter;
    C_Expr_Interpreter interpreter(recorder);
    const C_Expr_Error& e = interpreter.Evaluate(text);
    if (record != nullptr) {
        *record = e;
    }
    return recorder->Tokens();
}

// Checks every field of the report of one text against the interface's answers.
void ExpectFaithful(const std::string& text) {
    SCOPED_TRACE(text);
    C_Expr_Error record;
    const std::vector<cexpr_test::Token> tokens = Delivered(text, &record);
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r);
    ASSERT_EQ(r.code, record.GetErrorType());
    ASSERT_EQ(r.position, record.GetErrorPos());
    ASSERT_EQ(r.tokens.size(), tokens.size());
    ASSERT_EQ(r.tokenCount, tokens.size());
    int previousEnd = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const C_Expr_ReportedToken& t = r.tokens[i];
        EXPECT_EQ(t.token, tokens[i].token);
        EXPECT_EQ(t.varType, tokens[i].varType);
        EXPECT_EQ(C_Expr_ParseReport::Slice(text, t.text), tokens[i].text);
        // Spans follow each other with only blanks between them.
        ASSERT_LE(previousEnd, t.span.start);
        EXPECT_EQ(text.find_first_not_of(' ', static_cast<std::size_t>(previousEnd)),
                  static_cast<std::size_t>(t.span.start));
        const std::string_view written = C_Expr_ParseReport::Slice(text, t.span);
        if (t.token == TOKEN_NUMBER) {
            EXPECT_EQ(written, tokens[i].text);
        } else {
            EXPECT_EQ(written.substr(0, 2), "%%");
            EXPECT_EQ(written.substr(written.size() - 2), "%%");
            EXPECT_NE(written.find(tokens[i].text), std::string_view::npos);
        }
        previousEnd = t.span.end;
    }

    // The probe: a parse that stopped before the end of the text does not read an appended token.
    const bool readToEnd = Delivered(text + " 0", nullptr).size() > tokens.size();
    if (r.code == Err::ERR_NONE) {
        EXPECT_EQ(r.endedAt, readToEnd ? -1 : static_cast<long>(tokens.size()) - 1);
        EXPECT_EQ(r.offending.start, -1);
    } else if (r.code == Err::ERR_CBRA_EXPECTED || r.code == Err::ERR_TYPE_MISMATCH ||
               r.code == Err::ERR_UNEXPECTED_TOKEN) {
        EXPECT_EQ(r.errorAtEnd, readToEnd || tokens.empty());
        if (r.errorAtEnd) {
            EXPECT_EQ(r.offending.start, r.position);
            EXPECT_EQ(r.offending.end, r.position);
        } else {
            EXPECT_EQ(r.offending.start, r.tokens.back().span.start);
            EXPECT_EQ(r.offending.end, r.position);
        }
    } else {
        EXPECT_EQ(r.offending.start, r.position);
        EXPECT_GT(r.offending.end, r.position);
    }

    // The one-pass form that keeps no tokens agrees on everything else.
    C_Expr_ParseReport light;
    C_Expr_ReportCheck(text, light, C_Expr_ReportTokens::LastOnly);
    EXPECT_TRUE(light.tokens.empty());
    EXPECT_EQ(light.tokenCount, r.tokenCount);
    EXPECT_EQ(light.endedAt, r.endedAt);
    EXPECT_EQ(light.offending.start, r.offending.start);
    EXPECT_EQ(light.offending.end, r.offending.end);
    EXPECT_EQ(light.variables.size(), r.variables.size());
}

TEST(ParseReport, SpansAndEndsAgreeWithTheInterface) {
    const char* const pieces[] = {
        "%%OBRA%%", "%%CBRA%%", "%%ADD%%", "%%MULT%%",  "%%GT%%",    "%%EQU%%",   "%%AND%%",
        "%%NOT%%",  "1",        "2.5",     "1.2.3",     "%%LVF_x%%", "%%LBT_t%%", "%%abc%%",
        "%%",       "abc",      "%%open",  "%%GBB_y%%", "%%%%",      " ",         "  ",
        "%%OR%%",   "%%SUB%%",  "%%LE%%",  "\xff",      "%%a\tb%%",  "7%%ADD%%8"};
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        const int count = length(rng);
        for (int k = 0; k < count; ++k) {
            if (k > 0 && rng() % 4 != 0) {
                text += ' ';
            }
            text += pieces[pick(rng)];
        }
        ExpectFaithful(text);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

struct SpanCase {
    const char* text;
    int code;
    int start;
    int end;
    bool atEnd;
    long endedAt;
};

TEST(ParseReport, OffendingTokenAndEarlyEnd) {
    const SpanCase cases[] = {
        {"%%OBRA%% 1", 2, 10, 10, true, -1},
        {"%%OBRA%% 1 2", 2, 11, 12, false, -1},
        {"1 %%ADD%% %%abc%%", 4, 10, 17, false, -1},
        {"3 %%ADD%%", 5, 9, 9, true, -1},
        {"3 %%ADD%%  ", 5, 11, 11, true, -1},
        {"", 5, 0, 0, true, -1},
        {"1 abc", 6, 2, 5, false, -1},
        {"1 abc 2", 6, 2, 5, false, -1},
        {" %%ADD", 6, 1, 6, false, -1},
        {"2 1.2.3 4", 7, 2, 7, false, -1},
        {"1 2", 0, -1, -1, false, 1},
        {"1 2 %%bad", 0, -1, -1, false, 1},
        {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", 0, -1, -1, false, 3},
        {"1 %%ADD%% 2", 0, -1, -1, false, -1},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.text);
        C_Expr_ParseReport r;
        C_Expr_ReportCheck(c.text, r);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.offending.start, c.start);
        EXPECT_EQ(r.offending.end, c.end);
        EXPECT_EQ(r.errorAtEnd, c.atEnd);
        EXPECT_EQ(r.endedAt, c.endedAt);
    }
}

TEST(ParseReport, MessagesSayWhereTheErrorLies) {
    C_Expr_ParseReport r;
    C_Expr_ReportCheck("%%OBRA%% 1", r);
    EXPECT_EQ(cexpr_names::ReportMessage(r),
              "a closing bracket %%CBRA%% was expected before the end of the text");
    C_Expr_ReportCheck("%%OBRA%% 1 2", r);
    EXPECT_EQ(cexpr_names::ReportMessage(r), "a closing bracket %%CBRA%% was expected");
    C_Expr_ReportCheck("1 %%open", r);
    EXPECT_EQ(cexpr_names::ReportMessage(r), "this word lacks its closing %% delimiter");
    C_Expr_ReportCheck("1 open", r);
    EXPECT_EQ(cexpr_names::ReportMessage(r), "a word must begin with the %% delimiter");
}

TEST(ParseReport, VariablesOnceInOrderWithoutTheTokenReadPastTheEnd) {
    const std::string text =
        "%%LVF_a%% %%ADD%% %%GVF_b%% %%ADD%% %%LVF_a%% %%GT%% 1 %%LBT_c%% %%EQU%% %%x%%";
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r);
    ASSERT_EQ(r.code, Err::ERR_NONE);
    ASSERT_GE(r.endedAt, 0);
    ASSERT_EQ(r.variables.size(), 2u);
    EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.variables[0].name), "LVF_a");
    EXPECT_EQ(r.variables[0].token, TOKEN_NUMVAR);
    EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.variables[1].name), "GVF_b");
    EXPECT_EQ(r.variables[1].varType, VARTYPE_GVF);
}

TEST(ParseReport, ManyVariablesEachOnceAndAReusedReportStartsAfresh) {
    // Forty names, each used twice, in a chain: past the first few the names are found through a
    // set rather than by scanning the list, and the answer must be the same.
    std::string text;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            text += (text.empty() ? "" : " %%ADD%% ") + std::string("%%LVF_v") + std::to_string(i) +
                    "%%";
        }
    }
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r);
    ASSERT_EQ(r.code, Err::ERR_NONE);
    ASSERT_EQ(r.variables.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.variables[static_cast<std::size_t>(i)].name),
                  "LVF_v" + std::to_string(i));
    }
    // The same report object for a shorter text holds only that text's answer.
    C_Expr_ReportCheck("%%OBRA%% %%GBT_x%%", r);
    EXPECT_EQ(r.code, Err::ERR_CBRA_EXPECTED);
    EXPECT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(r.variables.size(), 1u);
    EXPECT_TRUE(r.errorAtEnd);
    EXPECT_EQ(r.endedAt, -1);
}

TEST(ParseReport, EvaluateDeliversToTheEvaluatorAndKeepsItsVerdict) {
    auto* recorder = new RecordingSemanter;
    recorder->verdict.SetErrorType(Err::ERR_TYPE_MISMATCH);
    C_Expr_Interpreter interpreter(recorder);
    C_Expr_ParseReport r;
    const C_Expr_Error& e = C_Expr_ReportEvaluate(interpreter, "%%LBT_m%% %%EQU%% %%x%%", r);
    EXPECT_EQ(e.GetErrorType(), Err::ERR_TYPE_MISMATCH); // the evaluator's verdict
    EXPECT_EQ(r.code, Err::ERR_NONE);                    // the parse's record
    EXPECT_EQ(recorder->Order(), "IAAAE");
    EXPECT_EQ(r.tokens.size(), 3u);
    // The tap is gone after the run: an ordinary run delivers to the evaluator alone.
    interpreter.Evaluate("1");
    EXPECT_EQ(recorder->Order(), "IAAAEIAE");
}

TEST(ParseReport, RefusedFromInsideTheEvaluatorsOwnCall) {
    struct Reentrant : RecordingSemanter {
        C_Expr_Interpreter* self = nullptr;
        bool threw = false;
        void AddToken(const std::string& text, C_Expr_Tokens token,
                      C_Expr_TokensVarType varType) override {
            RecordingSemanter::AddToken(text, token, varType);
            C_Expr_ParseReport inner;
            try {
                C_Expr_ReportEvaluate(*self, "2", inner);
            } catch (const std::logic_error&) {
                threw = true;
            }
        }
    };
    auto* reentrant = new Reentrant;
    C_Expr_Interpreter interpreter(reentrant);
    reentrant->self = &interpreter;
    C_Expr_ParseReport r;
    C_Expr_ReportEvaluate(interpreter, "1 %%ADD%% 2", r);
    EXPECT_TRUE(reentrant->threw);
    EXPECT_EQ(r.tokens.size(), 3u);
    EXPECT_EQ(reentrant->Tokens().size(), 3u);
}

TEST(ParseReport, RefusedFromTheEvaluatorsDestructor) {
    struct LastWord : C_Expr_Semanter {
        C_Expr_Interpreter* owner = nullptr;
        bool* threw = nullptr;
        ~LastWord() override {
            C_Expr_ParseReport inner;
            try {
                C_Expr_ReportEvaluate(*owner, "1", inner);
            } catch (const std::logic_error&) {
                *threw = true;
            }
        }
    };
    bool threw = false;
    {
        auto* last = new LastWord;
        last->threw = &threw;
        C_Expr_Interpreter interpreter(last);
        last->owner = &interpreter;
    }
    EXPECT_TRUE(threw);
}

} // namespace
