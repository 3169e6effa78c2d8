// Tests of what the tool reads from the parse report of a text: which token an error lies at (or
// whether it lies at the end of the text), and at which token a complete expression ended before
// its text did, with every token kept and with the last one only, as check keeps it. Each row
// pins the library's code and position too, so that the spans are read against the same record.
//
// SPDX-License-Identifier: MIT
#include "report_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Err = C_Expr_Error;

C_Expr_ParseReport Analyse(const std::string& text, C_Expr_ReportTokens keep) {
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r, keep);
    return r;
}

struct AnalysisCase {
    std::string text;
    Err::C_Expr_ErrorType code;
    int pos;
    int offendingStart;
    int offendingEnd;
    bool atEnd;
    int endedAt; // index of the token at which a complete expression ended, or -1
};

const std::vector<AnalysisCase> kCases = {
    {"%%LVF_speed%%", Err::ERR_NONE, -1, 0, 0, false, -1},
    {"1 %%ADD%% 2", Err::ERR_NONE, -1, 0, 0, false, -1},
    {"%%OBRA%% 1 %%CBRA%%", Err::ERR_NONE, -1, 0, 0, false, -1},
    {"1 2", Err::ERR_NONE, -1, 0, 0, false, 1},
    {"1 2 %%bad", Err::ERR_NONE, -1, 0, 0, false, 1},
    {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", Err::ERR_NONE, -1, 0, 0, false, 3},
    {"%%NOT%% 1 %%NOT%%", Err::ERR_NONE, -1, 0, 0, false, 2},
    {"1 %%OBRA%%", Err::ERR_NONE, -1, 0, 0, false, 1},
    {"1   ", Err::ERR_NONE, -1, 0, 0, false, -1},
    {"", Err::ERR_UNEXPECTED_TOKEN, 0, 0, 0, true, -1},
    {"   ", Err::ERR_UNEXPECTED_TOKEN, 3, 3, 3, true, -1},
    {"1 %%ADD%%", Err::ERR_UNEXPECTED_TOKEN, 9, 9, 9, true, -1},
    {"1 %%ADD%%  ", Err::ERR_UNEXPECTED_TOKEN, 11, 11, 11, true, -1},
    {"1 %%ADD%% %%CBRA%%", Err::ERR_UNEXPECTED_TOKEN, 18, 10, 18, false, -1},
    {"1 %%ADD%% %%NOT%% 2", Err::ERR_UNEXPECTED_TOKEN, 17, 10, 17, false, -1},
    {"%%CBRA%%", Err::ERR_UNEXPECTED_TOKEN, 8, 0, 8, false, -1},
    {"%%NOT%%", Err::ERR_UNEXPECTED_TOKEN, 7, 7, 7, true, -1},
    {"%%OBRA%%", Err::ERR_UNEXPECTED_TOKEN, 8, 8, 8, true, -1},
    {"%%OBRA%% %%CBRA%%", Err::ERR_UNEXPECTED_TOKEN, 17, 9, 17, false, -1},
    {"%%IMULT%% 2", Err::ERR_UNEXPECTED_TOKEN, 9, 0, 9, false, -1},
    {"%%abc%% %%ADD%% %%GT%% %%def%%", Err::ERR_UNEXPECTED_TOKEN, 22, 16, 22, false, -1},
    {"1 %%ADD%% %%abc%%", Err::ERR_TYPE_MISMATCH, 17, 10, 17, false, -1},
    {"1 %%AND%% 2", Err::ERR_TYPE_MISMATCH, 9, 2, 9, false, -1},
    {"%%abc%% %%MULT%% 2", Err::ERR_TYPE_MISMATCH, 16, 8, 16, false, -1},
    {"1 %%GT%% 2 %%LT%% 3", Err::ERR_TYPE_MISMATCH, 17, 11, 17, false, -1},
    {"%%OBRA%% 1 %%ADD%% 2", Err::ERR_CBRA_EXPECTED, 20, 20, 20, true, -1},
    {"%%OBRA%% 1", Err::ERR_CBRA_EXPECTED, 10, 10, 10, true, -1},
    {"%%OBRA%% 1 2", Err::ERR_CBRA_EXPECTED, 12, 11, 12, false, -1},
    {"1 %%ADD%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%", Err::ERR_CBRA_EXPECTED, 27, 21, 27, false, -1},
    {"1 abc", Err::ERR_WORD_DELIMITER, 2, 2, 5, false, -1},
    {"1 abc 2", Err::ERR_WORD_DELIMITER, 2, 2, 5, false, -1},
    {" %%ADD", Err::ERR_WORD_DELIMITER, 1, 1, 6, false, -1},
    {"1 %%ADD%%%", Err::ERR_WORD_DELIMITER, 9, 9, 10, false, -1},
    {"1.2.3", Err::ERR_NUMBER_FORMAT, 0, 0, 5, false, -1},
    {"1 %%ADD%% 2.3.4 5", Err::ERR_NUMBER_FORMAT, 10, 10, 15, false, -1},
};

TEST(ToolReport, PlacesErrorsAndEarlyEnds) {
    for (const AnalysisCase& c : kCases) {
        for (const C_Expr_ReportTokens keep :
             {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
            SCOPED_TRACE(c.text);
            const C_Expr_ParseReport a = Analyse(c.text, keep);
            EXPECT_EQ(a.code, c.code);
            EXPECT_EQ(a.position, c.pos);
            EXPECT_EQ(a.endedAt, c.endedAt);
            if (c.code != Err::ERR_NONE) {
                EXPECT_EQ(a.offending.start, c.offendingStart);
                EXPECT_EQ(a.offending.end, c.offendingEnd);
                EXPECT_EQ(a.errorAtEnd, c.atEnd);
            } else if (c.endedAt >= 0) {
                // The token at which the expression ended is the last one delivered.
                EXPECT_EQ(cexpr_tool::EndedAtSpan(a).start,
                          Analyse(c.text, C_Expr_ReportTokens::Keep)
                              .tokens[static_cast<std::size_t>(c.endedAt)]
                              .span.start);
            }
        }
    }
}

TEST(ToolReport, TokensCarryTheirPlaceInTheText) {
    const std::string text = "  %%LVF_speed%%%%GT%%3 %%x y%%";
    const C_Expr_ParseReport a = Analyse(text, C_Expr_ReportTokens::Keep);
    ASSERT_EQ(a.tokens.size(), 4u);
    const int expected[][2] = {{2, 15}, {15, 21}, {21, 22}, {23, 30}};
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        EXPECT_EQ(a.tokens[i].span.start, expected[i][0]) << i;
        EXPECT_EQ(a.tokens[i].span.end, expected[i][1]) << i;
    }
    EXPECT_EQ(C_Expr_ParseReport::Slice(text, a.tokens[0].text), "speed");
    EXPECT_EQ(a.tokens[3].token, TOKEN_TEXT);
    EXPECT_EQ(a.endedAt, 3);
}

} // namespace
