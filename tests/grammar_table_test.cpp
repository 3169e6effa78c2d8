// Table-driven tests of the expression language through the exported interface. Each row is a
// text with the code and position it must give and the tokens an evaluator must receive. Every row
// is run every way (tests/support/every_way.h): an evaluation with a recording evaluator (result,
// token stream and order of calls), the checks with and without evaluator (same result, no call on
// the evaluator) and C_Expr_ExpressionCheck (same result, for texts that hold no NUL).
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/every_way.h"
#include "support/recording_semanter.h"
#include "support/show_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using cexpr_test::Token;
using Err = C_Expr_Error;

struct GrammarCase {
    std::string text;
    Err::C_Expr_ErrorType code;
    int pos;
    // The delivered tokens, written "NUMBER(1) ADD TEXT(abc) NUMVAR(LVF_speed)": operators by
    // keyword, operands with their text in parentheses, variables with their prefix.
    std::string tokens;
};

constexpr Err::C_Expr_ErrorType kNone = Err::ERR_NONE;
constexpr Err::C_Expr_ErrorType kCbra = Err::ERR_CBRA_EXPECTED;
constexpr Err::C_Expr_ErrorType kType = Err::ERR_TYPE_MISMATCH;
constexpr Err::C_Expr_ErrorType kUnexpected = Err::ERR_UNEXPECTED_TOKEN;
constexpr Err::C_Expr_ErrorType kWord = Err::ERR_WORD_DELIMITER;
constexpr Err::C_Expr_ErrorType kNumber = Err::ERR_NUMBER_FORMAT;

const char* const kKeywords[] = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                 "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                 "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};

C_Expr_TokensVarType PrefixOf(const std::string& arg) {
    const char* const prefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};
    for (int i = 0; i < 6; ++i) {
        if (arg.compare(0, 4, prefixes[i]) == 0) {
            return static_cast<C_Expr_TokensVarType>(i);
        }
    }
    ADD_FAILURE() << "no variable prefix in " << arg;
    return VARTYPE_NONE;
}

// Turns the written token column into the stream an evaluator must see. The var type of each token
// follows the carry-over rule: variables carry their prefix's kind, text literals VARTYPE_LBB, and
// every other token the kind of the latest of those before it, or VARTYPE_NONE.
std::vector<Token> ParseTokens(const std::string& written) {
    std::vector<Token> out;
    C_Expr_TokensVarType carried = VARTYPE_NONE;
    std::size_t i = 0;
    while (i < written.size()) {
        if (written[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t nameEnd = written.find_first_of(" (", i);
        const std::string name = written.substr(i, nameEnd - i);
        std::string arg;
        bool hasArg = false;
        i = nameEnd;
        if (i < written.size() && written[i] == '(') {
            const std::size_t close = written.find(')', i);
            arg = written.substr(i + 1, close - i - 1);
            hasArg = true;
            i = close + 1;
        }

        if (name == "NUMBER" && hasArg) {
            out.push_back({arg, TOKEN_NUMBER, carried});
        } else if (name == "TEXT" && hasArg) {
            carried = VARTYPE_LBB;
            out.push_back({arg, TOKEN_TEXT, carried});
        } else if ((name == "NUMVAR" || name == "TEXTVAR") && hasArg) {
            carried = PrefixOf(arg);
            out.push_back(
                {arg.substr(4), name == "NUMVAR" ? TOKEN_NUMVAR : TOKEN_TEXTVAR, carried});
        } else {
            bool found = false;
            for (int k = 0; k < 19 && !hasArg; ++k) {
                if (name == kKeywords[k]) {
                    out.push_back({name, static_cast<C_Expr_Tokens>(k), carried});
                    found = true;
                }
            }
            if (!found) {
                ADD_FAILURE() << "cannot read token " << name << " in " << written;
            }
        }
    }
    return out;
}

void ExpectRow(const GrammarCase& c) {
    // A runner of its own for each row, so that a row's failure is its own.
    cexpr_test::EveryWay runner;
    EXPECT_EQ(cexpr_test::Disagreements(
                  runner.Run(c.text),
                  cexpr_test::Expected::WithTokens(c.code, c.pos, ParseTokens(c.tokens))),
              "")
        << "text " << cexpr_test::Show(c.text);
}

void ExpectRows(const std::vector<GrammarCase>& rows) {
    for (const GrammarCase& row : rows) {
        ExpectRow(row);
    }
}

TEST(GrammarTable, TokenColumnReader) {
    const std::vector<Token> expected = {
        {"1", TOKEN_NUMBER, VARTYPE_NONE}, {"MULT", TOKEN_MULT, VARTYPE_NONE},
        {"x", TOKEN_NUMVAR, VARTYPE_GVF},  {"CBRA", TOKEN_CBRA, VARTYPE_GVF},
        {"a b", TOKEN_TEXT, VARTYPE_LBB},  {"XOR", TOKEN_XOR, VARTYPE_LBB},
        {"n", TOKEN_TEXTVAR, VARTYPE_GBT}, {"2.5", TOKEN_NUMBER, VARTYPE_GBT},
    };
    EXPECT_EQ(ParseTokens("NUMBER(1) MULT NUMVAR(GVF_x) CBRA TEXT(a b) XOR TEXTVAR(GBT_n) "
                          "NUMBER(2.5)"),
              expected);
    EXPECT_TRUE(ParseTokens("").empty());
}

TEST(GrammarTable, LanguageEdgeCases) {
    ExpectRows({
        {"", kUnexpected, 0, ""},
        {"   ", kUnexpected, 3, ""},
        {"%%LVF_speed%%", kNone, -1, "NUMVAR(LVF_speed)"},
        {"1 %%ADD%% 2", kNone, -1, "NUMBER(1) ADD NUMBER(2)"},
        {"%%LVF_speed%% %%MULT%% 2 %%SUB%% 1", kNone, -1,
         "NUMVAR(LVF_speed) MULT NUMBER(2) SUB NUMBER(1)"},
        {"1 %%ADD%% %%OBRA%% 2 %%MULT%% 3 %%CBRA%%", kNone, -1,
         "NUMBER(1) ADD OBRA NUMBER(2) MULT NUMBER(3) CBRA"},
        {"1 %%ADD%%", kUnexpected, 9, "NUMBER(1) ADD"},
        {"1 %%ADD%% %%abc%%", kType, 17, "NUMBER(1) ADD TEXT(abc)"},
        {"1 %%ADD%% %%CBRA%%", kUnexpected, 18, "NUMBER(1) ADD CBRA"},
        {"1 %%ADD%% %%NOT%% 2", kUnexpected, 17, "NUMBER(1) ADD NOT"},
        {"1 %%ADD%% %%OBRA%% %%NOT%% 2 %%CBRA%%", kUnexpected, 26, "NUMBER(1) ADD OBRA NOT"},
        {"1 %%ADD%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%", kCbra, 27, "NUMBER(1) ADD OBRA NUMBER(2) GT"},
        {"%%abc%% %%ADD%% 1 %%ADD%% %%LBT_name%%", kNone, -1,
         "TEXT(abc) ADD NUMBER(1) ADD TEXTVAR(LBT_name)"},
        {"%%abc%% %%ADD%%", kUnexpected, 15, "TEXT(abc) ADD"},
        {"%%abc%% %%ADD%% %%GT%% %%def%%", kUnexpected, 22, "TEXT(abc) ADD GT"},
        {"%%abc%% %%ADD%% %%OBRA%% 1 %%CBRA%%", kType, 26, "TEXT(abc) ADD OBRA NUMBER(1)"},
        {"%%abc%% %%ADD%% %%OBRA%% %%CBRA%%", kUnexpected, 33, "TEXT(abc) ADD OBRA CBRA"},
        {"%%abc%% %%ADD%% %%OBRA%% %%def%% %%EQU%% %%x%% %%CBRA%%", kCbra, 40,
         "TEXT(abc) ADD OBRA TEXT(def) EQU"},
        {"%%abc%% %%MULT%% 2", kType, 16, "TEXT(abc) MULT"},
        {"%%abc%% %%ADD%% 1 %%MULT%% 2", kType, 26, "TEXT(abc) ADD NUMBER(1) MULT"},
        {"%%abc%% %%ADD%% %%OBRA%% %%def%% %%ADD%% 1 %%MULT%% 2 %%CBRA%%", kCbra, 51,
         "TEXT(abc) ADD OBRA TEXT(def) ADD NUMBER(1) MULT"},
        {"1 %%ADD%% 2 %%GT%% 3", kNone, -1, "NUMBER(1) ADD NUMBER(2) GT NUMBER(3)"},
        {"1 %%GT%% 2 %%LT%% 3", kType, 17, "NUMBER(1) GT NUMBER(2) LT"},
        {"1 %%GT%% %%OBRA%% 2 %%CBRA%% %%LT%% 3", kType, 35, "NUMBER(1) GT OBRA NUMBER(2) CBRA LT"},
        {"1 %%GT%% %%abc%%", kType, 16, "NUMBER(1) GT TEXT(abc)"},
        {"%%abc%% %%EQU%% 1", kType, 17, "TEXT(abc) EQU NUMBER(1)"},
        {"%%abc%% %%EQU%% %%OBRA%% 1 %%CBRA%%", kType, 26, "TEXT(abc) EQU OBRA NUMBER(1)"},
        {"%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%", kNone, -1,
         "TEXT(abc) EQU TEXT(def) EQU TEXT(ghi)"},
        {"%%abc%% %%EQU%% %%def%% %%MULT%% 2", kType, 32, "TEXT(abc) EQU TEXT(def) MULT"},
        {"1 %%AND%% 2", kType, 9, "NUMBER(1) AND"},
        {"%%abc%% %%AND%% %%def%%", kType, 15, "TEXT(abc) AND"},
        {"1 %%GT%% 2 %%AND%% 3", kNone, -1, "NUMBER(1) GT NUMBER(2) AND NUMBER(3)"},
        {"1 %%GT%% 2 %%AND%% 3 %%LT%% 4", kNone, -1,
         "NUMBER(1) GT NUMBER(2) AND NUMBER(3) LT NUMBER(4)"},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%LT%% 4 %%CBRA%%", kNone, -1,
         "OBRA NUMBER(1) GT NUMBER(2) CBRA AND OBRA NUMBER(3) LT NUMBER(4) CBRA"},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3", kNone, -1,
         "OBRA NUMBER(1) GT NUMBER(2) CBRA AND NUMBER(3)"},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%ADD%% 3", kType, 36,
         "OBRA NUMBER(1) GT NUMBER(2) CBRA ADD"},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%GT%% 3", kType, 35, "OBRA NUMBER(1) GT NUMBER(2) CBRA GT"},
        {"%%OBRA%% %%abc%% %%CBRA%% %%MULT%% 2", kType, 34, "OBRA TEXT(abc) CBRA MULT"},
        {"%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%", kNone, -1, "OBRA NUMBER(1) CBRA MULT TEXT(abc)"},
        {"%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2", kNone, -1,
         "OBRA TEXT(abc) CBRA ADD NUMBER(1) GT NUMBER(2)"},
        {"%%OBRA%% 1 %%ADD%% 2", kCbra, 20, "OBRA NUMBER(1) ADD NUMBER(2)"},
        {"%%OBRA%% 1 2", kCbra, 12, "OBRA NUMBER(1) NUMBER(2)"},
        {"%%OBRA%%", kUnexpected, 8, "OBRA"},
        {"%%OBRA%% %%CBRA%%", kUnexpected, 17, "OBRA CBRA"},
        {"%%CBRA%%", kUnexpected, 8, "CBRA"},
        {"%%NOT%%", kUnexpected, 7, "NOT"},
        {"%%NOT%% 1", kNone, -1, "NOT NUMBER(1)"},
        {"%%NOT%% 1 %%GT%% 2", kNone, -1, "NOT NUMBER(1) GT NUMBER(2)"},
        {"%%NOT%% %%abc%%", kNone, -1, "NOT TEXT(abc)"},
        {"%%NOT%% 1 %%AND%% 2", kType, 17, "NOT NUMBER(1) AND"},
        {"%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%GT%% 4 %%CBRA%%", kNone, -1,
         "NOT OBRA NUMBER(1) GT NUMBER(2) CBRA AND OBRA NUMBER(3) GT NUMBER(4) CBRA"},
        {"1 %%GT%% %%NOT%% 2 %%LT%% 3", kNone, -1, "NUMBER(1) GT NOT NUMBER(2) LT NUMBER(3)"},
        {"%%OBRA%% %%NOT%% 1 %%CBRA%% %%AND%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%", kType, 35,
         "OBRA NOT NUMBER(1) CBRA AND"},
        {"1 2 %%bad", kNone, -1, "NUMBER(1) NUMBER(2)"},
        {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", kNone, -1, "OBRA NUMBER(1) CBRA CBRA"},
        {"1 abc", kWord, 2, "NUMBER(1)"},
        {"1 %%ADD%% 2.3.4", kNumber, 10, "NUMBER(1) ADD"},
        {"%%IMULT%% 2", kUnexpected, 9, "IMULT"},

        // Bytes that are ordinary word content; a NUL cannot reach C_Expr_ExpressionCheck.
        {"%%a\0b%% %%ADD%% 1"s, kNone, -1, "TEXT(a\0b) ADD NUMBER(1)"s},
        {"1 \0"s, kWord, 2, "NUMBER(1)"},
        {"%%\xE9t\xE9%% %%EQU%% %%GBT_\xFF%%", kNone, -1, "TEXT(\xE9t\xE9) EQU TEXTVAR(GBT_\xFF)"},
    });
}

// A chain goes on after a bracket inside it: the bracket's closing returns to the chain's tail,
// which takes a further operator, and then needs an operand after it.
TEST(GrammarTable, ChainsGoOnAfterTheirBrackets) {
    ExpectRows({
        {"%%abc%% %%ADD%% %%OBRA%% %%b%% %%CBRA%% %%ADD%%", kUnexpected, 47,
         "TEXT(abc) ADD OBRA TEXT(b) CBRA ADD"},
        {"%%abc%% %%ADD%% %%OBRA%% %%b%% %%CBRA%% %%ADD%% 1 %%ADD%% %%OBRA%% %%c%% %%CBRA%%", kNone,
         -1, "TEXT(abc) ADD OBRA TEXT(b) CBRA ADD NUMBER(1) ADD OBRA TEXT(c) CBRA"},
        {"%%abc%% %%ADD%% %%OBRA%% %%OBRA%% %%b%% %%CBRA%% %%ADD%% 1 %%CBRA%% %%EQU%% %%c%%", kNone,
         -1, "TEXT(abc) ADD OBRA OBRA TEXT(b) CBRA ADD NUMBER(1) CBRA EQU TEXT(c)"},
        {"1 %%ADD%% %%OBRA%% 2 %%CBRA%% %%MULT%%", kUnexpected, 38,
         "NUMBER(1) ADD OBRA NUMBER(2) CBRA MULT"},
        {"1 %%ADD%% %%OBRA%% %%OBRA%% 2 %%CBRA%% %%SUB%% 3 %%CBRA%% %%MULT%% 4 %%GT%% 5", kNone, -1,
         "NUMBER(1) ADD OBRA OBRA NUMBER(2) CBRA SUB NUMBER(3) CBRA MULT NUMBER(4) GT NUMBER(5)"},
        {"1 %%ADD%% %%OBRA%% 2 %%CBRA%% %%MULT%% %%abc%%", kType, 46,
         "NUMBER(1) ADD OBRA NUMBER(2) CBRA MULT TEXT(abc)"},
    });
}

// The empty text, blanks only and "%%OBRA%% 1 2" are rows of the table above.
TEST(GrammarTable, TokenStreamEdgeCases) {
    ExpectRows({
        {"1 2", kNone, -1, "NUMBER(1) NUMBER(2)"},
        {"1 2 3", kNone, -1, "NUMBER(1) NUMBER(2)"},
        {"%%OBRA%% 1", kCbra, 10, "OBRA NUMBER(1)"},
        {"%%OBRA%% 1 %%CBRA%%", kNone, -1, "OBRA NUMBER(1) CBRA"},
        {"%%LVF_a%% %%ADD%% %%LBT_b%%", kType, 27, "NUMVAR(LVF_a) ADD TEXTVAR(LBT_b)"},
        {"%%LBT_name%% %%EQU%% %%hello%%", kNone, -1, "TEXTVAR(LBT_name) EQU TEXT(hello)"},
        {"1 %%ADD%% %%hello", kWord, 10, "NUMBER(1) ADD"},
        {"1.2.3", kNumber, 0, ""},
        {"%%LVF_speed%% %%GT%% 3", kNone, -1, "NUMVAR(LVF_speed) GT NUMBER(3)"},
        {"3 4", kNone, -1, "NUMBER(3) NUMBER(4)"},
    });
}

// The empty text, blanks only, "1.2.3" and "%%OBRA%% 1" are rows of the tables above.
TEST(GrammarTable, CheckSyntaxExamples) {
    ExpectRows({
        {"3 %%ADD%% 4", kNone, -1, "NUMBER(3) ADD NUMBER(4)"},
        {"2 1.2.3", kNumber, 2, "NUMBER(2)"},
        {" %%ADD", kWord, 1, ""},
        {"ADD", kWord, 0, ""},
        {"3 %%ADD%%", kUnexpected, 9, "NUMBER(3) ADD"},
        {"3 %%ADD%% %%abc%%", kType, 17, "NUMBER(3) ADD TEXT(abc)"},
    });
}

} // namespace
