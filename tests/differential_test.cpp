// Differential tests: the library against the plain reference parser of tests/support, on many
// texts. Each text is run every way (tests/support/every_way.h): an evaluation must give the
// reference's code, position and token stream (text, kind, variable kind, order) with the
// evaluator's calls in order, and the checks without evaluator and the one-call check must give the
// same record. The texts come from fixed-seed generators (tests/support/text_generator.h), so a
// failure reproduces everywhere; it prints the text as a C++ literal, ready to be kept as a
// regression case in the table below.
//
// SPDX-License-Identifier: MIT
#include "support/every_way.h"
#include "support/recording_semanter.h"
#include "support/reference_parser.h"
#include "support/show_bytes.h"
#include "support/text_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cexpr_test::Rng;
using cexpr_test::Show;
using cexpr_test::Token;

std::string Describe(int code, int position, const std::vector<Token>& tokens) {
    return cexpr_test::Describe(cexpr_test::Record{code, position}) + ", tokens " +
           cexpr_test::Describe(tokens);
}

// Runs every text through the comparison on one runner, whose interpreters are reused from text
// to text; reports the first few disagreements in full, so that one fault does not bury the log
// under thousands of copies of itself.
class Campaign {
public:
    void Add(const std::string& text) {
        const cexpr_test::reference::Outcome want = cexpr_test::reference::Run(text);
        const std::string problems = cexpr_test::Disagreements(
            m_Runner.Run(text),
            cexpr_test::Expected::WithTokens(want.code, want.position, want.tokens));
        if (!problems.empty()) {
            if (m_Failures < kShown) {
                ADD_FAILURE() << "text " << Show(text) << problems;
            }
            ++m_Failures;
        }
    }
    ~Campaign() {
        if (m_Failures > kShown) {
            ADD_FAILURE() << (m_Failures - kShown) << " further disagreements not shown";
        }
    }

private:
    static constexpr int kShown = 12;
    cexpr_test::EveryWay m_Runner;
    int m_Failures = 0;
};

// Texts that were worth keeping: boundaries of the scanner and of the grammar's kind tests, and
// anything a comparison once caught.
TEST(Differential, RegressionTexts) {
    const std::vector<std::string> texts = {
        "",
        "   ",
        "%%",
        "%%%",
        "%%%%%",
        "%%a%%%",
        "%%A%%B%%",
        "%%A%%%%B%%",
        "%%abc%",
        "3 %%",
        "1e5",
        std::string("%%ADD\0%% 1", 10),
        std::string("1 %%ADD%% %%LVF_\0%%", 19),
        std::string("\0", 1),
        "%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2",
        "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%ADD%% 3",
        "%%abc%% %%ADD%% %%OBRA%% %%def%% %%ADD%% 1 %%MULT%% 2 %%CBRA%%",
        "%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%GT%% 4 %%CBRA%%",
        "%%OBRA%% %%NOT%% 1 %%CBRA%% %%AND%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%",
        "1 %%GT%% %%OBRA%% 2 %%CBRA%% %%LT%% 3",
        "%%LBT_x%% %%EQU%% %%a%% %%EQU%% 1",
        "%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%",
        "1%%ADD%%2%%GT%%3",
        "%%GBB_%%%%GT%%007%%AND%%1.",
        // Runs of brackets: the same word again, with and without blanks, cut short, nearly the
        // same, at the very end, one bracket too many or too few, and a context change inside.
        "%%OBRA%%%%OBRA%% 1 %%CBRA%%%%CBRA%%",
        "%%OBRA%%   %%OBRA%% 1 %%GT%% 2 %%CBRA%%  %%CBRA%%",
        "%%OBRA%% %%OBRA%%",
        "%%OBRA%% %%OBRA%% %%OBRA%",
        "%%OBRA%% %%OBRA%%%",
        "%%OBRA%% %%OBRAX%% 1",
        "%%OBRA%% %%OBRA%CBRA%%",
        std::string("%%OBRA%% %%OBRA\0%% 1", 21),
        "%%OBRA%% %%OBRA%% 1 %%CBRA%% %%CBRA%% %%CBRA%%",
        "%%OBRA%% %%OBRA%% 1 %%CBRA%%",
        "%%OBRA%% %%OBRA%% 1 %%CBRA%% %%CBRA",
        "%%OBRA%% %%OBRA%% 1 %%CBRA%% %%GT%% 2 %%CBRA%%",
        "%%OBRA%% %%NOT%% %%OBRA%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%CBRA%% %%CBRA%% %%AND%% 1",
        "1 %%GT%% %%OBRA%% %%OBRA%% 2 %%CBRA%% %%CBRA%% %%EQU%% 3",
        "1 %%GT%% 2 %%AND%% %%OBRA%% %%NOT%% %%OBRA%% 1 %%CBRA%% %%CBRA%% %%AND%% 1",
        "%%abc%% %%EQU%% %%OBRA%% %%OBRA%% %%def%% %%CBRA%% %%CBRA%% %%GT%% 1",
        "%%OBRA%% 1 %%GT%% %%OBRA%% %%OBRA%% 2 %%CBRA%% %%CBRA%% %%CBRA%% %%CBRA%%",
    };
    Campaign campaign;
    for (const std::string& text : texts) {
        campaign.Add(text);
    }
}

// The reference on its own, against outcomes worked out by hand from the rules, so that a fault
// shared by both implementations does not pass unseen.
TEST(Differential, ReferenceAgreesWithWorkedExamples) {
    struct Case {
        std::string text;
        int code;
        int position;
        std::vector<Token> tokens;
    };
    const C_Expr_TokensVarType N = VARTYPE_NONE;
    const std::vector<Case> cases = {
        {"", 5, 0, {}},
        {"   ", 5, 3, {}},
        {"3 %%ADD%% 4",
         0,
         -1,
         {{"3", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}, {"4", TOKEN_NUMBER, N}}},
        {"%%LVF_x%% %%ADD%% 3",
         0,
         -1,
         {{"x", TOKEN_NUMVAR, VARTYPE_LVF},
          {"ADD", TOKEN_ADD, VARTYPE_LVF},
          {"3", TOKEN_NUMBER, VARTYPE_LVF}}},
        {"%%LVF_a%% %%ADD%% %%LBT_b%%",
         4,
         27,
         {{"a", TOKEN_NUMVAR, VARTYPE_LVF},
          {"ADD", TOKEN_ADD, VARTYPE_LVF},
          {"b", TOKEN_TEXTVAR, VARTYPE_LBT}}},
        {"%%add%% 3", 0, -1, {{"add", TOKEN_TEXT, VARTYPE_LBB}, {"3", TOKEN_NUMBER, VARTYPE_LBB}}},
        {std::string("%%ADD\0%%", 8), 0, -1, {{std::string("ADD\0", 4), TOKEN_TEXT, VARTYPE_LBB}}},
        {"%%GBT_%% %%LBB_q%%",
         0,
         -1,
         {{"", TOKEN_TEXTVAR, VARTYPE_GBT}, {"q", TOKEN_NUMVAR, VARTYPE_LBB}}},
        {"1.2.3", 7, 0, {}},
        {"1 %%ADD%% 2.3.4", 7, 10, {{"1", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}}},
        {" %%ADD", 6, 1, {}},
        {"1 abc", 6, 2, {{"1", TOKEN_NUMBER, N}}},
        {"1 2 %%bad", 0, -1, {{"1", TOKEN_NUMBER, N}, {"2", TOKEN_NUMBER, N}}},
        {"%%OBRA%% 1 2",
         2,
         12,
         {{"OBRA", TOKEN_OBRA, N}, {"1", TOKEN_NUMBER, N}, {"2", TOKEN_NUMBER, N}}},
        {"1 %%ADD%% %%NOT%% 2",
         5,
         17,
         {{"1", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}, {"NOT", TOKEN_NOT, N}}},
        {"1 %%GT%% 2 %%LT%% 3",
         4,
         17,
         {{"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"LT", TOKEN_LT, N}}},
        {"%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%",
         0,
         -1,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB},
          {"def", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB},
          {"ghi", TOKEN_TEXT, VARTYPE_LBB}}},
        {"%%abc%% %%ADD%% 1 %%MULT%% 2",
         4,
         26,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"ADD", TOKEN_ADD, VARTYPE_LBB},
          {"1", TOKEN_NUMBER, VARTYPE_LBB},
          {"MULT", TOKEN_MULT, VARTYPE_LBB}}},
        {"%%abc%% %%ADD%% %%OBRA%% %%def%% %%EQU%% %%x%% %%CBRA%%",
         2,
         40,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"ADD", TOKEN_ADD, VARTYPE_LBB},
          {"OBRA", TOKEN_OBRA, VARTYPE_LBB},
          {"def", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB}}},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3",
         0,
         -1,
         {{"OBRA", TOKEN_OBRA, N},
          {"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"CBRA", TOKEN_CBRA, N},
          {"AND", TOKEN_AND, N},
          {"3", TOKEN_NUMBER, N}}},
        {"%%NOT%% 1 %%AND%% 2",
         4,
         17,
         {{"NOT", TOKEN_NOT, N}, {"1", TOKEN_NUMBER, N}, {"AND", TOKEN_AND, N}}},
        {"1 %%GT%% 2 %%AND%% 3 %%LT%% 4",
         0,
         -1,
         {{"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"AND", TOKEN_AND, N},
          {"3", TOKEN_NUMBER, N},
          {"LT", TOKEN_LT, N},
          {"4", TOKEN_NUMBER, N}}},
        {"%%OBRA%% 1 %%CBRA%% %%CBRA%%",
         0,
         -1,
         {{"OBRA", TOKEN_OBRA, N},
          {"1", TOKEN_NUMBER, N},
          {"CBRA", TOKEN_CBRA, N},
          {"CBRA", TOKEN_CBRA, N}}},
        {"%%IMULT%% 2", 5, 9, {{"IMULT", TOKEN_IMULT, N}}},
    };
    for (const Case& c : cases) {
        const cexpr_test::reference::Outcome got = cexpr_test::reference::Run(c.text);
        EXPECT_EQ(Describe(got.code, got.position, got.tokens),
                  Describe(c.code, c.position, c.tokens))
            << "text " << Show(c.text);
    }
}

// Texts shaped by the language, many of them well formed and deeply nested, a third of them
// damaged in a few places; plus free sequences of weighted pieces.
TEST(Differential, GeneratedTexts) {
    Rng rng(0x9E3779B97F4A7C15ULL);
    Campaign campaign;
    for (int i = 0; i < 24000; ++i) {
        campaign.Add(cexpr_test::ShapedText(rng));
    }
    for (int i = 0; i < 12000; ++i) {
        campaign.Add(cexpr_test::FreeText(rng));
    }
}

// Raw bytes over a small alphabet, for the scanner's corners.
TEST(Differential, RawByteStrings) {
    Rng rng(20240601);
    Campaign campaign;
    for (int i = 0; i < 25000; ++i) {
        campaign.Add(cexpr_test::RawBytes(rng));
    }
}

// Every sequence of up to five tokens over one token of each group, so that every pair and triple
// of neighbours meets every grammar rule at every nesting it can reach in five tokens. The
// malformed number stands only last: nothing behind a token that fails to scan is ever read, so
// what follows it could not change an outcome.
TEST(Differential, AllShortTokenSequences) {
    const std::vector<std::string> alphabet = {"1",        "%%LVF_a%%", "%%GBT_b%%", "%%c%%",
                                               "%%MULT%%", "%%ADD%%",   "%%GT%%",    "%%AND%%",
                                               "%%NOT%%",  "%%OBRA%%",  "%%CBRA%%",  "1.2.3"};
    const size_t malformed = alphabet.size() - 1;
    Campaign campaign;
    for (size_t length = 0; length <= 5; ++length) {
        std::vector<size_t> digits(length, 0);
        for (;;) {
            bool keep = true;
            std::string text;
            for (size_t i = 0; i < length; ++i) {
                keep = keep && (digits[i] != malformed || i + 1 == length);
                text += (i ? " " : "") + alphabet[digits[i]];
            }
            if (keep) {
                campaign.Add(text);
            }
            size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) {
                digits[i] = 0;
                ++i;
            }
            if (i == length) {
                break;
            }
        }
    }
}

} // namespace
