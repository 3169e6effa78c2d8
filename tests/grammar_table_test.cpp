// Table-driven tests of the expression language through the exported interface. Each row is a
// text with the code and position it must give and the tokens an evaluator must receive, read from
// tests/data/grammar_table.tsv, which the Python module's tests share. Every row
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

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// Reads "\\" and "\xNN" escapes; the table writes every other byte as it is.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
        } else if (field[i + 1] == 'x' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += field[++i];
        }
    }
    return out;
}

// The rows of one group of the shared table, which the Python suite reads too.
std::vector<GrammarCase> LoadRows(const std::string& group) {
    const std::pair<const char*, Err::C_Expr_ErrorType> codes[] = {
        {"ERR_NONE", kNone},           {"ERR_CBRA_EXPECTED", kCbra},
        {"ERR_TYPE_MISMATCH", kType},  {"ERR_UNEXPECTED_TOKEN", kUnexpected},
        {"ERR_WORD_DELIMITER", kWord}, {"ERR_NUMBER_FORMAT", kNumber}};
    std::ifstream in(CEXPR_GRAMMAR_TABLE, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << CEXPR_GRAMMAR_TABLE;
    std::vector<GrammarCase> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) {
            fields.push_back(field);
        }
        if (line.back() == '\t') {
            fields.emplace_back();
        }
        if (fields.size() != 5) {
            ADD_FAILURE() << "a row needs 5 fields: " << line;
            continue;
        }
        if (fields[0] != group) {
            continue;
        }
        GrammarCase row{Unescape(fields[1]), kNone, std::stoi(fields[3]), Unescape(fields[4])};
        bool known = false;
        for (const auto& code : codes) {
            if (fields[2] == code.first) {
                row.code = code.second;
                known = true;
            }
        }
        EXPECT_TRUE(known) << "unknown code in " << line;
        rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty()) << "no rows of " << group;
    return rows;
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
    ExpectRows(LoadRows("LanguageEdgeCases"));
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
    ExpectRows(LoadRows("TokenStreamEdgeCases"));
}

// The empty text, blanks only, "1.2.3" and "%%OBRA%% 1" are rows of the tables above.
TEST(GrammarTable, CheckSyntaxExamples) {
    ExpectRows(LoadRows("CheckSyntaxExamples"));
}

} // namespace
