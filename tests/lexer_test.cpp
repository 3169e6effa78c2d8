// Tests of the lexer on its own: how a text splits into tokens, the kind, variable kind, text and
// scan position that each token leaves behind, where malformed words and numbers are reported,
// and what a failed scan leaves in place. Texts that hold NUL are built with their explicit length
// ("..."s), so that the NUL is part of the text handed to the lexer.
//
// SPDX-License-Identifier: MIT
#include "lexer/lexer.h"
#include "support/show_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Err = C_Expr_Error;

// One successful scan: what the accessors answer right after it.
struct Tok {
    C_Expr_Tokens token;
    C_Expr_TokensVarType varType;
    std::string text;
    std::uint32_t pos;
};

// How the scan of a text ends: either TOKEN_END with the var type it carries, or a lexical error.
struct Ending {
    bool isError;
    C_Expr_TokensVarType varType;
    Err::C_Expr_ErrorType code;
    int errorPos;
    std::uint32_t pos;
};

Ending End(C_Expr_TokensVarType varType, std::uint32_t pos) {
    return {false, varType, Err::ERR_NONE, -1, pos};
}

Ending Fail(Err::C_Expr_ErrorType code, int errorPos, std::uint32_t pos) {
    return {true, VARTYPE_NONE, code, errorPos, pos};
}

struct LexCase {
    std::string text;
    std::vector<Tok> tokens;
    Ending end;
};

constexpr Err::C_Expr_ErrorType kWord = Err::ERR_WORD_DELIMITER;
constexpr Err::C_Expr_ErrorType kNumber = Err::ERR_NUMBER_FORMAT;

using cexpr_test::Show;

void ExpectNoError(const C_Expr_Error& e) {
    EXPECT_EQ(e.GetErrorType(), Err::ERR_NONE);
    EXPECT_EQ(e.GetErrorPos(), -1);
}

// Scans the whole text on a lexer that has already been used, so that nothing depends on the state
// a fresh lexer starts in.
void ExpectScan(C_Expr_Lexer& lexer, const LexCase& c) {
    SCOPED_TRACE("text " + Show(c.text));
    lexer.SetExpression(c.text);

    // A failed scan must leave the previous token in place, or what SetExpression left.
    C_Expr_Tokens lastToken = TOKEN_NONE;
    C_Expr_TokensVarType lastVarType = VARTYPE_NONE;
    std::string lastText;

    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        const Tok& t = c.tokens[i];
        SCOPED_TRACE("token " + std::to_string(i));
        ExpectNoError(lexer.NextToken());
        EXPECT_EQ(lexer.GetToken(), t.token);
        EXPECT_EQ(lexer.GetVarType(), t.varType);
        EXPECT_EQ(lexer.GetTokenText(), t.text);
        EXPECT_EQ(lexer.TokenTextView(), t.text);
        EXPECT_EQ(lexer.GetPos(), t.pos);
        lastToken = t.token;
        lastVarType = t.varType;
        lastText = t.text;
    }

    SCOPED_TRACE("ending");
    const C_Expr_Error& e = lexer.NextToken();
    if (c.end.isError) {
        EXPECT_EQ(e.GetErrorType(), c.end.code);
        EXPECT_EQ(e.GetErrorPos(), c.end.errorPos);
        EXPECT_EQ(lexer.GetToken(), lastToken);
        EXPECT_EQ(lexer.GetVarType(), lastVarType);
        EXPECT_EQ(lexer.GetTokenText(), lastText);
    } else {
        ExpectNoError(e);
        EXPECT_EQ(lexer.GetToken(), TOKEN_END);
        EXPECT_EQ(lexer.GetVarType(), c.end.varType);
        EXPECT_EQ(lexer.GetTokenText(), "");
    }
    EXPECT_EQ(lexer.GetPos(), c.end.pos);
}

void ExpectScans(const std::vector<LexCase>& cases) {
    C_Expr_Lexer lexer;
    // Leave a variable kind, a token and an error behind, which SetExpression must all clear.
    lexer.SetExpression("%%GBT_x%% 1.2.3");
    lexer.NextToken();
    lexer.NextToken();
    for (const LexCase& c : cases) {
        ExpectScan(lexer, c);
    }
}

TEST(Lexer, EdgeCaseTable) {
    const std::vector<LexCase> cases = {
        {"", {}, End(VARTYPE_NONE, 0)},
        {"   ", {}, End(VARTYPE_NONE, 3)},
        {"3 %%ADD%% 4",
         {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1},
          {TOKEN_ADD, VARTYPE_NONE, "ADD", 9},
          {TOKEN_NUMBER, VARTYPE_NONE, "4", 11}},
         End(VARTYPE_NONE, 11)},
        {"3%%ADD%%4",
         {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1},
          {TOKEN_ADD, VARTYPE_NONE, "ADD", 8},
          {TOKEN_NUMBER, VARTYPE_NONE, "4", 9}},
         End(VARTYPE_NONE, 9)},
        {"  3  ", {{TOKEN_NUMBER, VARTYPE_NONE, "3", 3}}, End(VARTYPE_NONE, 5)},
        {"3 4",
         {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1}, {TOKEN_NUMBER, VARTYPE_NONE, "4", 3}},
         End(VARTYPE_NONE, 3)},
        {"1.", {{TOKEN_NUMBER, VARTYPE_NONE, "1.", 2}}, End(VARTYPE_NONE, 2)},
        {"007", {{TOKEN_NUMBER, VARTYPE_NONE, "007", 3}}, End(VARTYPE_NONE, 3)},
        {"1.2.3 %%ADD%%", {}, Fail(kNumber, 0, 5)},
        {"1..", {}, Fail(kNumber, 0, 3)},
        {"1e5", {{TOKEN_NUMBER, VARTYPE_NONE, "1", 1}}, Fail(kWord, 1, 1)},
        {".5", {}, Fail(kWord, 0, 0)},
        {"-5", {}, Fail(kWord, 0, 0)},
        {"ADD", {}, Fail(kWord, 0, 0)},
        {"\t3", {}, Fail(kWord, 0, 0)},
        {"3\t", {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1}}, Fail(kWord, 1, 1)},
        {"\xE9", {}, Fail(kWord, 0, 0)},
        {"%%\xE9%%", {{TOKEN_TEXT, VARTYPE_LBB, "\xE9", 5}}, End(VARTYPE_LBB, 5)},
        {"%", {}, Fail(kWord, 0, 0)},
        {"%%", {}, Fail(kWord, 0, 2)},
        {"%%%", {}, Fail(kWord, 0, 2)},
        {"%%abc", {}, Fail(kWord, 0, 3)},
        {"%%abc%", {}, Fail(kWord, 0, 4)},
        {"3 %%", {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1}}, Fail(kWord, 2, 4)},
        {"%%%%", {{TOKEN_TEXT, VARTYPE_LBB, "", 4}}, End(VARTYPE_LBB, 4)},
        {"%%%%%", {{TOKEN_TEXT, VARTYPE_LBB, "", 4}}, Fail(kWord, 4, 4)},
        {"%%a%%%", {{TOKEN_TEXT, VARTYPE_LBB, "a", 5}}, Fail(kWord, 5, 5)},
        {"%%A%%B%%", {{TOKEN_TEXT, VARTYPE_LBB, "A", 5}}, Fail(kWord, 5, 5)},
        {"%%A%%%%B%%",
         {{TOKEN_TEXT, VARTYPE_LBB, "A", 5}, {TOKEN_TEXT, VARTYPE_LBB, "B", 10}},
         End(VARTYPE_LBB, 10)},
        {"%%a b%%", {{TOKEN_TEXT, VARTYPE_LBB, "a b", 7}}, End(VARTYPE_LBB, 7)},
        {"%%a%b%%", {{TOKEN_TEXT, VARTYPE_LBB, "a%b", 7}}, End(VARTYPE_LBB, 7)},
        {"%%LVF_speed%%", {{TOKEN_NUMVAR, VARTYPE_LVF, "speed", 13}}, End(VARTYPE_LVF, 13)},
        {"%%GBT_name%%", {{TOKEN_TEXTVAR, VARTYPE_GBT, "name", 12}}, End(VARTYPE_GBT, 12)},
        {"%%LVF_%%", {{TOKEN_NUMVAR, VARTYPE_LVF, "", 8}}, End(VARTYPE_LVF, 8)},
        {"%%LVF_x%% %%ADD%% 3",
         {{TOKEN_NUMVAR, VARTYPE_LVF, "x", 9},
          {TOKEN_ADD, VARTYPE_LVF, "ADD", 17},
          {TOKEN_NUMBER, VARTYPE_LVF, "3", 19}},
         End(VARTYPE_LVF, 19)},
        {"%%add%% 3",
         {{TOKEN_TEXT, VARTYPE_LBB, "add", 7}, {TOKEN_NUMBER, VARTYPE_LBB, "3", 9}},
         End(VARTYPE_LBB, 9)},
        {"%%OBRA%% 1 %%CBRA%%",
         {{TOKEN_OBRA, VARTYPE_NONE, "OBRA", 8},
          {TOKEN_NUMBER, VARTYPE_NONE, "1", 10},
          {TOKEN_CBRA, VARTYPE_NONE, "CBRA", 19}},
         End(VARTYPE_NONE, 19)},

        // Only the byte 0x20 is a blank.
        {"\n3", {}, Fail(kWord, 0, 0)},
        {"3\r", {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1}}, Fail(kWord, 1, 1)},
        {"\0"s, {}, Fail(kWord, 0, 0)},
        {"3 \0"s, {{TOKEN_NUMBER, VARTYPE_NONE, "3", 1}}, Fail(kWord, 2, 2)},
        // The var type follows the latest variable or text literal, not the latest token.
        {"%%GBT_a%% %%ADD%% %%b%% %%SUB%% %%GVF_c%% 1",
         {{TOKEN_TEXTVAR, VARTYPE_GBT, "a", 9},
          {TOKEN_ADD, VARTYPE_GBT, "ADD", 17},
          {TOKEN_TEXT, VARTYPE_LBB, "b", 23},
          {TOKEN_SUB, VARTYPE_LBB, "SUB", 31},
          {TOKEN_NUMVAR, VARTYPE_GVF, "c", 41},
          {TOKEN_NUMBER, VARTYPE_GVF, "1", 43}},
         End(VARTYPE_GVF, 43)},
        // A malformed number is consumed whole, the blank after it is not.
        {"12.5.. 3", {}, Fail(kNumber, 0, 6)},
        {"%%a%% 1.2.", {{TOKEN_TEXT, VARTYPE_LBB, "a", 5}}, Fail(kNumber, 6, 10)},
    };
    ExpectScans(cases);
}

TEST(Lexer, EveryKeywordGivesItsOwnToken) {
    const char* const keywords[] = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                    "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                    "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};
    std::vector<LexCase> cases;
    for (int i = 0; i < 19; ++i) {
        const std::string keyword = keywords[i];
        const auto pos = static_cast<std::uint32_t>(keyword.size() + 4);
        cases.push_back({"%%" + keyword + "%%",
                         {{static_cast<C_Expr_Tokens>(i), VARTYPE_NONE, keyword, pos}},
                         End(VARTYPE_NONE, pos)});
    }
    ExpectScans(cases);
}

TEST(Lexer, KeywordsAndPrefixesMatchExactly) {
    const std::vector<LexCase> cases = {
        // Keywords: whole word, byte for byte, case-sensitive.
        {"%%add%%", {{TOKEN_TEXT, VARTYPE_LBB, "add", 7}}, End(VARTYPE_LBB, 7)},
        {"%%ADD %%", {{TOKEN_TEXT, VARTYPE_LBB, "ADD ", 8}}, End(VARTYPE_LBB, 8)},
        {"%% ADD%%", {{TOKEN_TEXT, VARTYPE_LBB, " ADD", 8}}, End(VARTYPE_LBB, 8)},
        {"%%IMULT%%", {{TOKEN_IMULT, VARTYPE_NONE, "IMULT", 9}}, End(VARTYPE_NONE, 9)},
        {"%%MUL%%", {{TOKEN_TEXT, VARTYPE_LBB, "MUL", 7}}, End(VARTYPE_LBB, 7)},
        {"%%MULTI%%", {{TOKEN_TEXT, VARTYPE_LBB, "MULTI", 9}}, End(VARTYPE_LBB, 9)},
        {"%%ADD\0%%"s, {{TOKEN_TEXT, VARTYPE_LBB, "ADD\0"s, 8}}, End(VARTYPE_LBB, 8)},
        // The six prefixes; the third letter decides between a numeric and a text variable.
        {"%%LVF_x%%", {{TOKEN_NUMVAR, VARTYPE_LVF, "x", 9}}, End(VARTYPE_LVF, 9)},
        {"%%GVF_x%%", {{TOKEN_NUMVAR, VARTYPE_GVF, "x", 9}}, End(VARTYPE_GVF, 9)},
        {"%%LBB_x%%", {{TOKEN_NUMVAR, VARTYPE_LBB, "x", 9}}, End(VARTYPE_LBB, 9)},
        {"%%LBT_x%%", {{TOKEN_TEXTVAR, VARTYPE_LBT, "x", 9}}, End(VARTYPE_LBT, 9)},
        {"%%GBB_x%%", {{TOKEN_NUMVAR, VARTYPE_GBB, "x", 9}}, End(VARTYPE_GBB, 9)},
        {"%%GBT_x%%", {{TOKEN_TEXTVAR, VARTYPE_GBT, "x", 9}}, End(VARTYPE_GBT, 9)},
        // Not a prefix: too short, lower case, or not at the start of the word.
        {"%%LVF%%", {{TOKEN_TEXT, VARTYPE_LBB, "LVF", 7}}, End(VARTYPE_LBB, 7)},
        {"%%lvf_x%%", {{TOKEN_TEXT, VARTYPE_LBB, "lvf_x", 9}}, End(VARTYPE_LBB, 9)},
        {"%%xLVF_x%%", {{TOKEN_TEXT, VARTYPE_LBB, "xLVF_x", 10}}, End(VARTYPE_LBB, 10)},
        // Only the prefix itself is removed; what follows is the name, whatever it looks like.
        {"%%LVF_ADD%%", {{TOKEN_NUMVAR, VARTYPE_LVF, "ADD", 11}}, End(VARTYPE_LVF, 11)},
        {"%%LBT_GBT_y%%", {{TOKEN_TEXTVAR, VARTYPE_LBT, "GBT_y", 13}}, End(VARTYPE_LBT, 13)},
        {"%%%%", {{TOKEN_TEXT, VARTYPE_LBB, "", 4}}, End(VARTYPE_LBB, 4)},
    };
    ExpectScans(cases);
}

TEST(Lexer, NulInsideAWordIsAnOrdinaryByte) {
    const std::vector<LexCase> cases = {
        {"%%a\0b%%"s, {{TOKEN_TEXT, VARTYPE_LBB, "a\0b"s, 7}}, End(VARTYPE_LBB, 7)},
        {"%%\0%%"s, {{TOKEN_TEXT, VARTYPE_LBB, "\0"s, 5}}, End(VARTYPE_LBB, 5)},
        {"%%LVF_a\0b%% 1"s,
         {{TOKEN_NUMVAR, VARTYPE_LVF, "a\0b"s, 11}, {TOKEN_NUMBER, VARTYPE_LVF, "1", 13}},
         End(VARTYPE_LVF, 13)},
    };
    ExpectScans(cases);
}

TEST(Lexer, EveryHighByteStartsAWordAndIsNeverADigit) {
    std::vector<LexCase> cases;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        cases.push_back({byte, {}, Fail(kWord, 0, 0)});
        cases.push_back({"1" + byte, {{TOKEN_NUMBER, VARTYPE_NONE, "1", 1}}, Fail(kWord, 1, 1)});
        cases.push_back(
            {"2." + byte + "3", {{TOKEN_NUMBER, VARTYPE_NONE, "2.", 2}}, Fail(kWord, 2, 2)});
        cases.push_back(
            {"%%" + byte + "%%", {{TOKEN_TEXT, VARTYPE_LBB, byte, 5}}, End(VARTYPE_LBB, 5)});
    }
    ExpectScans(cases);
}

TEST(Lexer, FreshLexerGivesTheEndAtOnce) {
    C_Expr_Lexer lexer;
    EXPECT_EQ(lexer.GetPos(), 0xFFFFFFFFu);
    EXPECT_EQ(lexer.GetToken(), TOKEN_NONE);
    EXPECT_EQ(lexer.GetVarType(), VARTYPE_NONE);
    EXPECT_EQ(lexer.GetTokenText(), "");

    for (int i = 0; i < 2; ++i) {
        ExpectNoError(lexer.NextToken());
        EXPECT_EQ(lexer.GetToken(), TOKEN_END);
        EXPECT_EQ(lexer.GetVarType(), VARTYPE_NONE);
        EXPECT_EQ(lexer.GetTokenText(), "");
        EXPECT_EQ(lexer.GetPos(), 0xFFFFFFFFu);
    }
}

TEST(Lexer, SetExpressionStartsOver) {
    C_Expr_Lexer lexer;
    lexer.SetExpression("%%LBT_name%% %%ADD%%");
    lexer.NextToken();
    lexer.NextToken();
    ASSERT_EQ(lexer.GetToken(), TOKEN_ADD);

    lexer.SetExpression("3");
    EXPECT_EQ(lexer.GetPos(), 0u);
    EXPECT_EQ(lexer.GetToken(), TOKEN_NONE);
    EXPECT_EQ(lexer.GetVarType(), VARTYPE_NONE);
    EXPECT_EQ(lexer.GetTokenText(), "");

    // The var type of the earlier text does not carry into this one.
    ExpectNoError(lexer.NextToken());
    EXPECT_EQ(lexer.GetToken(), TOKEN_NUMBER);
    EXPECT_EQ(lexer.GetVarType(), VARTYPE_NONE);
}

TEST(Lexer, ErrorLastsUntilTheNextText) {
    struct Case {
        std::string text;
        int tokensBefore;
        Err::C_Expr_ErrorType code;
        int errorPos;
    };
    // After the malformed number the rest of each text scans cleanly, so any change in the record
    // would come from scanning on.
    const std::vector<Case> cases = {
        {"1.2.3 %%ADD%%", 0, kNumber, 0},
        {"%%a%% 1.. 3 4", 1, kNumber, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text " + Show(c.text));
        C_Expr_Lexer lexer;
        lexer.SetExpression(c.text);
        for (int i = 0; i < c.tokensBefore; ++i) {
            ExpectNoError(lexer.NextToken());
        }
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            const C_Expr_Error& e = lexer.NextToken();
            EXPECT_EQ(e.GetErrorType(), c.code);
            EXPECT_EQ(e.GetErrorPos(), c.errorPos);
        }

        lexer.SetExpression("3");
        ExpectNoError(lexer.NextToken());
        EXPECT_EQ(lexer.GetToken(), TOKEN_NUMBER);
        EXPECT_EQ(lexer.GetTokenText(), "3");
        EXPECT_EQ(lexer.GetPos(), 1u);
    }
}

TEST(Lexer, EndRepeatsAtTheSamePosition) {
    C_Expr_Lexer lexer;
    lexer.SetExpression("%%LBT_a%%  ");
    ExpectNoError(lexer.NextToken());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("end " + std::to_string(i));
        ExpectNoError(lexer.NextToken());
        EXPECT_EQ(lexer.GetToken(), TOKEN_END);
        EXPECT_EQ(lexer.GetVarType(), VARTYPE_LBT);
        EXPECT_EQ(lexer.GetTokenText(), "");
        EXPECT_EQ(lexer.GetPos(), 11u);
    }
}

TEST(Lexer, OnlyVariablesLoseTheirPrefix) {
    struct Case {
        std::string text;
        C_Expr_Tokens token;
        std::string tokenText;
    };
    const std::vector<Case> cases = {
        {"%%GVF_abcd%%", TOKEN_NUMVAR, "abcd"}, {"%%GBT_abcd%%", TOKEN_TEXTVAR, "abcd"},
        {"%%LBBabcd%%", TOKEN_TEXT, "LBBabcd"}, {"%%hello%%", TOKEN_TEXT, "hello"},
        {"%%IMULT%%", TOKEN_IMULT, "IMULT"},    {"1234.5", TOKEN_NUMBER, "1234.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text " + Show(c.text));
        C_Expr_Lexer lexer;
        lexer.SetExpression(c.text);
        ExpectNoError(lexer.NextToken());
        EXPECT_EQ(lexer.GetToken(), c.token);
        // Reading the text must not shorten what the lexer holds: a second read gives the same.
        EXPECT_EQ(lexer.GetTokenText(), c.tokenText);
        EXPECT_EQ(lexer.GetTokenText(), c.tokenText);
    }
}

// The closing delimiter is the first "%%" after the opening one, wherever it falls: at every
// length of content up to well past the lengths searched in place, with single "%" bytes at
// every place where the content may hold them, and without a closing delimiter at all.
TEST(Lexer, ClosingDelimiterIsFoundAtEveryLengthAndOffset) {
    for (std::size_t length = 0; length <= 80; ++length) {
        // No "%" at the content's last byte: a "%" there would join the closing delimiter.
        for (std::size_t percent = 0; percent <= length; ++percent) {
            if (percent + 1 == length) {
                continue;
            }
            std::string content(length, 'a');
            if (percent < length) {
                content[percent] = '%';
            }
            SCOPED_TRACE("content " + Show(content));
            for (const std::string& lead : {""s, "3 "s, "    "s}) {
                C_Expr_Lexer lexer;
                const std::string word = "%%" + content + "%%";
                lexer.SetExpression(lead + word + "%%CBRA%%");
                if (!lead.empty() && lead[0] == '3') {
                    ExpectNoError(lexer.NextToken());
                }
                ExpectNoError(lexer.NextToken());
                EXPECT_EQ(lexer.GetToken(), TOKEN_TEXT);
                EXPECT_EQ(lexer.GetTokenText(), content);
                EXPECT_EQ(lexer.GetPos(), lead.size() + word.size());
                ExpectNoError(lexer.NextToken());
                EXPECT_EQ(lexer.GetToken(), TOKEN_CBRA);

                // The same word left open at the end of the text.
                const std::string open = lead + "%%" + content;
                lexer.SetExpression(open);
                if (!lead.empty() && lead[0] == '3') {
                    ExpectNoError(lexer.NextToken());
                }
                const C_Expr_Error& e = lexer.NextToken();
                EXPECT_EQ(e.GetErrorType(), kWord);
                EXPECT_EQ(e.GetErrorPos(), static_cast<int>(lead.size()));
                const std::size_t stop =
                    open.size() - 2 > lead.size() + 2 ? open.size() - 2 : lead.size() + 2;
                EXPECT_EQ(lexer.GetPos(), stop);
            }
        }
    }
}

} // namespace
