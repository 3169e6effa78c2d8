// What Compile makes of a text, pinned as disassembled code for a table of texts: the operand
// forms, the fused instructions (a logical operator with a comparison, a push with the operator
// after it), constants computed when compiling, joins over their pieces in
// text order, and the failures known from the text. Linked with the static library, whose
// internal disassembler the shared library does not export.
//
// SPDX-License-Identifier: MIT
#include "disassembler.h"

#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct CodeCase {
    const char* text;
    const char* code;
};

const CodeCase kCases[] = {
    {"%%LVF_a%% %%GT%% 3", "GtVK LVF_a 3\nEndTruth\n"},
    {"1 %%LT%% %%LVF_a%%", "LtKV 1 LVF_a\nEndTruth\n"},
    {"%%LVF_a%% %%MULT%% %%GBB_b%%", "MultVV LVF_a GBB_b\nEndNumber\n"},
    // The commonest condition: a comparison, then a logical operator fused with the next one.
    {"%%OBRA%% %%OBRA%% %%LVF_a%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LVF_b%% %%LT%% 2.5 %%CBRA%% "
     "%%CBRA%%",
     "GtVK LVF_a 3\nAndLtVK LVF_b 2.5\nEndTruth\n"},
    {"%%LVF_a%% %%GT%% 3 %%XOR%% %%OBRA%% %%LVF_b%% %%LT%% %%LVF_c%% %%CBRA%%",
     "GtVK LVF_a 3\nXorLtVV LVF_b LVF_c\nEndTruth\n"},
    {"%%LVF_a%% %%GT%% 1 %%OR%% %%LVF_b%% %%LT%% 2 %%AND%% 3 %%EQU%% %%LVF_c%%",
     "GtVK LVF_a 1\nPushTLtVK LVF_b 2\nAndEquKV 3 LVF_c\nOrST\nEndTruth\n"},
    // A constant operand of a logical operator.
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%OR%% %%LVF_a%% %%GT%% 3",
     "GtVK LVF_a 3\nOrKT false\nEndTruth\n"},
    {"%%NOT%% %%LVF_a%% %%GT%% 3", "GtVK LVF_a 3\nNot\nEndTruth\n"},
    // Precedence: the right operand first when the left one is a constant; a variable left of a
    // computed operand is pushed first, so that the variables are read in text order.
    {"2 %%SUB%% %%LVF_a%% %%MULT%% 3", "MultVK LVF_a 3\nSubKX 2\nEndNumber\n"},
    {"%%LVF_a%% %%ADD%% %%LVF_b%% %%MULT%% 2", "PushV LVF_a\nMultVK LVF_b 2\nAddSX\nEndNumber\n"},
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%MULT%% %%OBRA%% %%LVF_b%% %%SUB%% 1 %%CBRA%%",
     "AddVK LVF_a 1\nPushXSubVK LVF_b 1\nMultSX\nEndNumber\n"},
    // A push is joined only to an operator on two leaves.
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%MULT%% %%OBRA%% %%LVF_b%% %%ADD%% 2 %%MULT%% "
     "%%LVF_c%% "
     "%%CBRA%%",
     "AddVK LVF_a 1\nPushX\nPushV LVF_b\nMultKV 2 LVF_c\nAddSX\nMultSX\nEndNumber\n"},
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%MULT%% %%LVF_b%%",
     "AddVK LVF_a 1\nMultXV LVF_b\nEndNumber\n"},
    {"%%LVF_a%% %%IDIV%% 2 %%MOD%% 3", "IDivVK LVF_a 2\nModXK 3\nEndNumber\n"},
    // Constants are computed when compiling.
    {"1 %%ADD%% 2 %%MULT%% 3", "LoadK 7\nEndNumber\n"},
    {"%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%%", "LoadT true\nEndTruth\n"},
    {"%%LVF_a%%", "LoadV LVF_a\nEndNumber\n"},
    // Texts: comparisons take their operands where they are.
    {"%%LBT_m%% %%EQU%% %%auto%%", "TextEqu LBT_m \"auto\"\nEndTruth\n"},
    {"%%b%% %%LT%% %%LBT_m%%", "TextLt \"b\" LBT_m\nEndTruth\n"},
    {"%%abc%% %%GT%% %%abd%%", "LoadT false\nEndTruth\n"},
    {"%%LBT_m%%", "EndText LBT_m\n"},
    // Joins: one over all their pieces, constants merged, whatever the nesting.
    {"%%a%% %%ADD%% %%b%% %%ADD%% 1", "EndText \"ab1\"\n"},
    {"%%a%% %%ADD%% %%OBRA%% %%b%% %%ADD%% %%OBRA%% %%c%% %%ADD%% 0.5 %%CBRA%% %%CBRA%%",
     "EndText \"abc0.5\"\n"},
    {"%%LBT_m%% %%ADD%% 1 %%ADD%% %%x%%",
     "JoinBegin\nJoinText LBT_m\nJoinText \"1x\"\nJoinEnd\nEndText stack\n"},
    {"%%x%% %%ADD%% %%OBRA%% %%LBT_m%% %%ADD%% %%OBRA%% %%y%% %%ADD%% %%LBT_n%% %%CBRA%% %%CBRA%%",
     "JoinBegin\nJoinText \"x\"\nJoinText LBT_m\nJoinText \"y\"\nJoinText LBT_n\nJoinEnd\nEndText "
     "stack\n"},
    {"%%LBT_m%% %%ADD%% %%LVF_n%%",
     "JoinBegin\nJoinText LBT_m\nLoadV LVF_n\nJoinNumber\nJoinEnd\nEndText stack\n"},
    // A number left of a text is checked for NaN where its ADD stands, after the right operand.
    {"%%OBRA%% %%LVF_n%% %%CBRA%% %%ADD%% %%LBT_m%%",
     "JoinBegin\nLoadV LVF_n\nJoinNumberLater\nJoinText LBT_m\nJoinCheck\nJoinEnd\nEndText "
     "stack\n"},
    {"%%OBRA%% %%LVF_n%% %%CBRA%% %%ADD%% %%x%%",
     "JoinBegin\nLoadV LVF_n\nJoinNumber\nJoinText \"x\"\nJoinEnd\nEndText stack\n"},
    {"%%LBT_m%% %%EQU%% %%LBT_n%% %%ADD%% 1",
     "PushText LBT_m\nJoinBegin\nJoinText LBT_n\nJoinText \"1\"\nJoinEnd\nTextEqu stack "
     "stack\nEndTruth\n"},
    // Failures known from the text: the steps before are computed, nothing after.
    {"1 %%DIV%% 0", "Fail \"division by zero in %%DIV%%\"\n"},
    {"%%LVF_a%% %%ADD%% 1 %%GT%% 2 %%AND%% 3",
     "AddVK LVF_a 1\nGtXK 2\nFail \"%%AND%% needs two truth values, not a truth value and a "
     "number\"\n"},
    {"1 2", "Fail \"the expression is complete before 2; the tokens from there on were not "
            "evaluated\"\n"},
    {"%%LVF_a%% %%LBT_b%%",
     "LoadV LVF_a\nFail \"the expression is complete before %%LBT_b%%; the tokens from there on "
     "were not evaluated\"\n"},
    {"%%NOT%% %%LBT_a%%", "PushText LBT_a\nFail \"%%NOT%% needs a truth value, not a text\"\n"},
};

TEST(Code, PinsWhatCompileMakesOfEachText) {
    for (const CodeCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto program = cexpr_eval::Compile(c.text);
        ASSERT_TRUE(program.has_value()) << program.error().message;
        EXPECT_EQ(cexpr_eval::Disassemble(*program), c.code);
    }
}

} // namespace
