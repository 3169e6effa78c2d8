// Tests of the parse report against what the exported interface says about the same texts: the
// record and the token stream of an evaluation, the bytes each span covers, and whether the parse
// read past its last token (found here the slow way, by appending a token and counting what is
// delivered, which is what front ends had to do before the report).
//
// SPDX-License-Identifier: MIT
#include "report/lines.h"
#include "report/names.h"
#include "report/parse_report.h"

#include "support/recording_semanter.h"
#include "support/text_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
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

void ExpectSameSpan(C_Expr_Span a, C_Expr_Span b) {
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
}

void ExpectSameToken(const C_Expr_ReportedToken& a, const C_Expr_ReportedToken& b) {
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.varType, b.varType);
    ExpectSameSpan(a.span, b.span);
    ExpectSameSpan(a.content, b.content);
    ExpectSameSpan(a.text, b.text);
}

// Every field of two reports of the same text, the token lists left out when only one kept them.
void ExpectSameReport(const C_Expr_ParseReport& a, const C_Expr_ParseReport& b) {
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.position, b.position);
    if (!a.tokens.empty() && !b.tokens.empty()) {
        ASSERT_EQ(a.tokens.size(), b.tokens.size());
        for (std::size_t i = 0; i < a.tokens.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameToken(a.tokens[i], b.tokens[i]);
        }
    }
    EXPECT_EQ(a.tokenCount, b.tokenCount);
    if (a.tokenCount > 0) {
        ExpectSameToken(a.lastToken, b.lastToken);
    }
    EXPECT_EQ(a.endedAt, b.endedAt);
    EXPECT_EQ(a.errorAtEnd, b.errorAtEnd);
    EXPECT_EQ(a.hasOpeningDelimiter, b.hasOpeningDelimiter);
    EXPECT_EQ(a.detail, b.detail);
    EXPECT_EQ(a.stoppedAt, b.stoppedAt);
    ExpectSameSpan(a.offending, b.offending);
    ASSERT_EQ(a.variables.size(), b.variables.size());
    for (std::size_t i = 0; i < a.variables.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.variables[i].token, b.variables[i].token);
        EXPECT_EQ(a.variables[i].varType, b.variables[i].varType);
        ExpectSameSpan(a.variables[i].name, b.variables[i].name);
    }
}

// The variables as the interface shows them: the first use of each full name among the delivered
// tokens, leaving out the token read past the end of a complete expression.
std::vector<cexpr_test::Token> FirstUses(const std::vector<cexpr_test::Token>& tokens,
                                         bool endedEarly) {
    std::vector<cexpr_test::Token> uses;
    const std::size_t part = endedEarly ? tokens.size() - 1 : tokens.size();
    for (std::size_t i = 0; i < part; ++i) {
        const cexpr_test::Token& t = tokens[i];
        if (t.token != TOKEN_NUMVAR && t.token != TOKEN_TEXTVAR) {
            continue;
        }
        const std::string name = cexpr_names::VarPrefix(t.varType) + t.text;
        bool seen = false;
        for (const cexpr_test::Token& u : uses) {
            seen = seen || u.text == name;
        }
        if (!seen) {
            uses.push_back({name, t.token, t.varType});
        }
    }
    return uses;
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
        const std::string_view content = C_Expr_ParseReport::Slice(text, t.content);
        if (t.token == TOKEN_NUMBER) {
            EXPECT_EQ(written, tokens[i].text);
            EXPECT_EQ(content, written);
        } else {
            EXPECT_EQ(written.substr(0, 2), "%%");
            EXPECT_EQ(written.substr(written.size() - 2), "%%");
            EXPECT_EQ(content, written.substr(2, written.size() - 4));
        }
        // The delivered text is the content without a variable's prefix; an operator's content
        // is its keyword.
        const bool variable = t.token == TOKEN_NUMVAR || t.token == TOKEN_TEXTVAR;
        EXPECT_EQ(t.text.end, t.content.end);
        EXPECT_EQ(content, (variable ? cexpr_names::VarPrefix(t.varType) : "") + tokens[i].text);
        if (t.token <= TOKEN_CBRA) {
            EXPECT_EQ(content, cexpr_names::Keyword(t.token));
        }
        previousEnd = t.span.end;
    }

    // The probe: a parse that stopped before the end of the text does not read an appended token.
    const bool readToEnd = Delivered(text + " 0", nullptr).size() > tokens.size();
    if (r.code == Err::ERR_NONE) {
        EXPECT_EQ(r.endedAt, readToEnd ? -1 : static_cast<long>(tokens.size()) - 1);
        EXPECT_EQ(r.offending.start, -1);
        EXPECT_EQ(r.stoppedAt, readToEnd ? static_cast<int>(text.size()) : r.lastToken.span.end);
        EXPECT_EQ(r.detail, C_Expr_MessageDetail::None);
    } else if (r.code == Err::ERR_CBRA_EXPECTED || r.code == Err::ERR_TYPE_MISMATCH ||
               r.code == Err::ERR_UNEXPECTED_TOKEN) {
        EXPECT_EQ(r.errorAtEnd, readToEnd || tokens.empty());
        EXPECT_EQ(r.stoppedAt, r.position);
        EXPECT_EQ(r.detail,
                  r.errorAtEnd ? C_Expr_MessageDetail::AtEnd : C_Expr_MessageDetail::None);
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
        EXPECT_EQ(r.stoppedAt, r.offending.end);
        if (r.code == Err::ERR_WORD_DELIMITER) {
            EXPECT_EQ(r.detail, text.compare(static_cast<std::size_t>(r.position), 2, "%%") == 0
                                    ? C_Expr_MessageDetail::NoClosingDelimiter
                                    : C_Expr_MessageDetail::NoOpeningDelimiter);
        }
    }

    if (!tokens.empty()) {
        ExpectSameToken(r.lastToken, r.tokens.back());
    }
    const std::vector<cexpr_test::Token> uses = FirstUses(tokens, r.endedAt >= 0);
    ASSERT_EQ(r.variables.size(), uses.size());
    for (std::size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.variables[i].name), uses[i].text);
        EXPECT_EQ(r.variables[i].token, uses[i].token);
        EXPECT_EQ(r.variables[i].varType, uses[i].varType);
    }

    // The one-pass form that keeps no tokens agrees on everything else, its last token included
    // (which it finds without having kept it).
    C_Expr_ParseReport light;
    C_Expr_ReportCheck(text, light, C_Expr_ReportTokens::LastOnly);
    EXPECT_TRUE(light.tokens.empty());
    ExpectSameReport(light, r);

    // Evaluating with a report delivers what Evaluate delivers and reports what the check does,
    // in both forms.
    for (const C_Expr_ReportTokens keep :
         {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
        auto* recorder = new RecordingSemanter;
        C_Expr_Interpreter interpreter(recorder);
        C_Expr_ParseReport evaluated;
        const C_Expr_Error& e = C_Expr_ReportEvaluate(interpreter, text, evaluated, keep);
        EXPECT_EQ(e.GetErrorType(), record.GetErrorType());
        EXPECT_EQ(e.GetErrorPos(), record.GetErrorPos());
        EXPECT_EQ(recorder->Tokens(), tokens);
        EXPECT_EQ(evaluated.tokens.empty(),
                  keep == C_Expr_ReportTokens::LastOnly || tokens.empty());
        ExpectSameReport(evaluated, r);
    }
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

TEST(ParseReport, GeneratedTextsAgreeWithTheInterface) {
    // Texts shaped by the language (longer, nested, some damaged), free sequences and raw bytes.
    cexpr_test::Rng rng(0x5EED2026);
    for (int n = 0; n < 1500; ++n) {
        for (const std::string& text :
             {cexpr_test::ShapedText(rng), cexpr_test::FreeText(rng), cexpr_test::RawBytes(rng)}) {
            ExpectFaithful(text);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

// Runs of brackets and texts of many tokens: the recording keeps tokens in a block of its own and
// copies a repeated bracket from the token before it, so runs that cross the block's end, blanks
// that change within a run, and a run that ends at another bracket's frame must all come out as
// the interface delivers them.
TEST(ParseReport, LongTextsAndRunsOfBracketsAgreeWithTheInterface) {
    const auto repeat = [](const std::string& unit, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += unit;
        }
        return out;
    };
    std::vector<std::string> texts = {
        repeat("%%OBRA%% ", 70) + "%%LVF_x%% %%GT%% 1" + repeat(" %%CBRA%%", 70),
        repeat("%%OBRA%%", 150) + "1" + repeat("%%CBRA%%", 150),
        repeat("%%OBRA%% ", 64) + "1" + repeat(" %%CBRA%%", 64) + " %%CBRA%%",
        repeat("%%OBRA%% ", 200) + "%%LBT_t%% %%EQU%% %%abc%%" + repeat(" %%CBRA%%", 199),
        "%%NOT%% " + repeat("%%OBRA%%   ", 90) + "1 %%GT%% 2" + repeat("  %%CBRA%%", 90),
        repeat("1 %%ADD%% ", 300) + "%%LVF_last%%",
        repeat("%%LVF_a%% %%ADD%% ", 100) + "1 %%GT%% 2 %%LVF_b%%",
        repeat("%%OBRA%% %%OBRA%% 1 %%CBRA%% %%ADD%% 2 %%CBRA%% %%MULT%% ", 40) + "3",
    };
    // Brackets with a random number of blanks between them, open and closed in random runs.
    cexpr_test::Rng rng(77);
    for (int n = 0; n < 60; ++n) {
        std::string text;
        int open = 0;
        for (int k = 0; k < 400; ++k) {
            const bool close = open > 0 && rng.Percent(45);
            text += close ? "%%CBRA%%" : (open == 0 || rng.Percent(80) ? "%%OBRA%%" : "7");
            open += close ? -1 : 1;
            text += std::string(rng.Below(3), ' ');
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        ExpectFaithful(text);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// A text longer than the buffers that a syntaxer keeps between runs is checked on a syntaxer of
// its own; the shorter texts after it on the same thread must not see any of it.
TEST(ParseReport, ATextLongerThanTheKeptBuffersAndShortTextsAfterIt) {
    std::string text;
    while (text.size() <= 70 * 1024) {
        text += "%%OBRA%% %%LVF_speed%% %%ADD%% 12.5 %%CBRA%% %%GT%% %%GVF_limit%% %%OR%% ";
    }
    text += "%%LBT_mode%% %%EQU%% %%auto%%";
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r);
    ASSERT_EQ(r.code, Err::ERR_NONE);
    EXPECT_EQ(r.variables.size(), 3u);
    EXPECT_EQ(r.stoppedAt, static_cast<int>(text.size()));
    EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.lastToken.content), "auto");
    ExpectFaithful(text.substr(0, 200) + " 1.2.3");
    ExpectFaithful("%%OBRA%% %%LVF_x%%");
    ExpectFaithful(text);
}

// Names that a comparison of their first bytes, their last bytes or their length alone would take
// for the same, in texts with few uses (scanned), more (a table) and more distinct names than the
// table holds (a set).
TEST(ParseReport, VariablesAreTheFirstUseOfEachName) {
    const std::string nul("LVF_a\0", 6);
    const char* const names[] = {
        "LVF_a", "LVF_ab", "LVF_b", "GVF_a", "LVF_speed", "LVF_speeds", "LVF_spees",
        // Sixteen bytes and more: the same first and last eight bytes, another middle.
        "LVF_aaaaXbbbbbbbb", "LVF_aaaaYbbbbbbbb", "LVF_0123456789abcdefXYZ",
        "LVF_0123456789abcdefXYz", "LBB_temperature1", "LBB_temperature2", "LVF_", "GBB_"};
    std::vector<std::string> pool(std::begin(names), std::end(names));
    pool.push_back(nul);
    cexpr_test::Rng rng(4242);
    for (int uses : {2, 3, 4, 5, 8, 9, 30, 300}) {
        for (int n = 0; n < 40; ++n) {
            std::string text;
            for (int k = 0; k < uses; ++k) {
                text += (k == 0 ? "%%" : " %%ADD%% %%") +
                        pool[rng.Below(static_cast<unsigned>(pool.size()))] + "%%";
            }
            ExpectFaithful(text);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
    // Four hundred distinct names, each used three times, in a chain of 1,200 operands.
    std::string text;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            text += (text.empty() ? "%%LVF_n" : " %%ADD%% %%LVF_n") +
                    std::to_string(i * 7919 % 400) + "%%";
        }
    }
    C_Expr_ParseReport r;
    C_Expr_ReportCheck(text, r, C_Expr_ReportTokens::LastOnly);
    ASSERT_EQ(r.variables.size(), 400u);
    for (std::size_t i = 0; i < r.variables.size(); ++i) {
        EXPECT_EQ(C_Expr_ParseReport::Slice(text, r.variables[i].name),
                  "LVF_n" + std::to_string(i * 7919 % 400));
    }
    ExpectFaithful(text);
}

// The last token of a report that only counts them is found after the run from what the lexer
// still holds: at a token, at a malformed one after it, or at the end of the text after blanks.
TEST(ParseReport, TheLastTokenWithoutTheList) {
    const char* const texts[] = {
        "1",          "1   ",         "%%LVF_x%%", "%%LVF_x%%  ",   "2.5 %%ADD%% 3  ",
        "%%OBRA%% 1", "%%OBRA%% 1  ", "1 2",       "1 %%LVF_x%%",   "%%LVF_x%% %%LVF_x%%",
        "1 1.2.3",    "1 %%open",     "1 abc",     "%%LVF_x%% abc", "%%abc%%%%",
        "1%%ADD%%2",  "7%%ADD%%8   ", "%%GT%%",    "   ",           ""};
    for (const char* text : texts) {
        ExpectFaithful(text);
    }
}

// A text without a token leaves no token as the last: TOKEN_NONE, VARTYPE_NONE and empty spans
// at 0, as a report not yet filled holds, whatever token the report held before and in both forms
// (the token type has no default of its own, so the report must write it).
TEST(ParseReport, NoTokenIsTheLastOfATextWithoutTokens) {
    const C_Expr_ReportedToken none = C_Expr_ReportedToken::None();
    EXPECT_EQ(none.token, TOKEN_NONE);
    EXPECT_EQ(none.varType, VARTYPE_NONE);
    ExpectSameToken(C_Expr_ParseReport().lastToken, none);
    for (const char* text : {"", "   ", "1.2.3", "abc", "%%open"}) {
        for (const C_Expr_ReportTokens keep :
             {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
            SCOPED_TRACE(text);
            C_Expr_ParseReport report;
            C_Expr_ReportCheck("%%LBT_held%%", report, keep);
            ASSERT_EQ(report.lastToken.token, TOKEN_TEXTVAR);
            C_Expr_ReportCheck(text, report, keep);
            EXPECT_EQ(report.tokenCount, 0u);
            ExpectSameToken(report.lastToken, none);
        }
    }
}

// A report used again starts afresh whatever the run before it was: the other form, a longer text,
// an error, an early end.
TEST(ParseReport, AReusedReportHoldsOnlyTheLastRun) {
    const std::string texts[] = {"%%OBRA%% " + std::string(300, ' ') +
                                     "%%LVF_a%% %%GT%% 1 %%CBRA%% %%AND%% %%LBT_b%% %%EQU%% %%c%%",
                                 "1 %%open",
                                 "%%LVF_a%% %%LVF_b%%",
                                 "2 1.2.3",
                                 "",
                                 "%%OBRA%% %%GBT_x%%",
                                 "1 abc 2",
                                 "3 %%ADD%%"};
    C_Expr_ParseReport reused;
    for (const std::string& before : texts) {
        for (const std::string& after : texts) {
            for (const C_Expr_ReportTokens first :
                 {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
                for (const C_Expr_ReportTokens second :
                     {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
                    SCOPED_TRACE(before + " | " + after);
                    C_Expr_ReportCheck(before, reused, first);
                    C_Expr_ReportCheck(after, reused, second);
                    C_Expr_ParseReport fresh;
                    C_Expr_ReportCheck(after, fresh, second);
                    EXPECT_EQ(reused.tokens.size(), fresh.tokens.size());
                    ExpectSameReport(reused, fresh);
                }
            }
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
    const struct {
        const char* text;
        C_Expr_MessageDetail detail;
        const char* message;
    } cases[] = {
        {"%%OBRA%% 1", C_Expr_MessageDetail::AtEnd,
         "a closing bracket %%CBRA%% was expected before the end of the text"},
        {"%%OBRA%% 1 2", C_Expr_MessageDetail::None, "a closing bracket %%CBRA%% was expected"},
        {"3 %%ADD%%", C_Expr_MessageDetail::AtEnd, "the text ends where an operand was expected"},
        {"%%CBRA%%", C_Expr_MessageDetail::None,
         "this token can neither start nor continue an operand here"},
        {"1 %%open", C_Expr_MessageDetail::NoClosingDelimiter,
         "this word lacks its closing %% delimiter"},
        {"1 open", C_Expr_MessageDetail::NoOpeningDelimiter,
         "a word must begin with the %% delimiter"},
        {"2 1.2.3", C_Expr_MessageDetail::None, "a number may hold only one dot"},
        {"1 %%GT%% %%abc%%", C_Expr_MessageDetail::None,
         "an operand or operator of the wrong kind for its place (such as a text where a number "
         "is needed)"},
        {"1", C_Expr_MessageDetail::None, "well formed"},
    };
    C_Expr_ParseReport r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        C_Expr_ReportCheck(c.text, r);
        EXPECT_EQ(r.detail, c.detail);
        EXPECT_STREQ(cexpr_names::ReportMessage(r), c.message);
        EXPECT_STREQ(cexpr_names::Message(r.code, r.detail), c.message);
    }
    // A detail that does not apply to a code leaves its plain message.
    EXPECT_STREQ(cexpr_names::Message(Err::ERR_NUMBER_FORMAT, C_Expr_MessageDetail::AtEnd),
                 cexpr_names::CodeMessage(Err::ERR_NUMBER_FORMAT));
}

TEST(Names, EveryValueOfTheEnumerationsIsNamed) {
    EXPECT_STREQ(cexpr_names::TokenName(TOKEN_MULT), "TOKEN_MULT");
    EXPECT_STREQ(cexpr_names::TokenName(TOKEN_IMULT), "TOKEN_IMULT");
    EXPECT_STREQ(cexpr_names::TokenName(TOKEN_CBRA), "TOKEN_CBRA");
    EXPECT_STREQ(cexpr_names::TokenName(TOKEN_NUMVAR), "TOKEN_NUMVAR");
    EXPECT_STREQ(cexpr_names::TokenName(TOKEN_NONE), "TOKEN_NONE");
    EXPECT_STREQ(cexpr_names::TokenName(static_cast<C_Expr_Tokens>(23)), "TOKEN_UNKNOWN");
    EXPECT_STREQ(cexpr_names::TokenName(static_cast<C_Expr_Tokens>(-1)), "TOKEN_UNKNOWN");
    EXPECT_STREQ(cexpr_names::VarTypeName(VARTYPE_LVF), "VARTYPE_LVF");
    EXPECT_STREQ(cexpr_names::VarTypeName(VARTYPE_GBT), "VARTYPE_GBT");
    EXPECT_STREQ(cexpr_names::VarTypeName(VARTYPE_NONE), "VARTYPE_NONE");
    EXPECT_STREQ(cexpr_names::VarTypeName(static_cast<C_Expr_TokensVarType>(7)), "VARTYPE_UNKNOWN");
    for (int t = 0; t < C_Expr_TokenValueCount; ++t) {
        const auto token = static_cast<C_Expr_Tokens>(t);
        const std::string keyword = cexpr_names::Keyword(token);
        SCOPED_TRACE(t);
        // An operator's name is TOKEN_ and its keyword, as it is written in a text.
        if (t <= TOKEN_CBRA) {
            EXPECT_EQ(std::string("TOKEN_") + keyword, cexpr_names::TokenName(token));
            EXPECT_EQ(cexpr_names::WrittenKeyword(token), "%%" + keyword + "%%");
            C_Expr_ParseReport r;
            C_Expr_ReportCheck("%%" + keyword + "%%", r);
            ASSERT_EQ(r.tokenCount, 1u);
            EXPECT_EQ(r.lastToken.token, token);
        } else {
            EXPECT_EQ(keyword, "");
            EXPECT_EQ(cexpr_names::WrittenKeyword(token), "");
        }
    }
    for (int v = 0; v < C_Expr_VarTypeCount; ++v) {
        const auto varType = static_cast<C_Expr_TokensVarType>(v);
        SCOPED_TRACE(v);
        if (varType == VARTYPE_NONE) {
            EXPECT_STREQ(cexpr_names::VarPrefix(varType), "");
            EXPECT_FALSE(cexpr_names::IsTextVarType(varType));
            continue;
        }
        // The kind that the lexer gives a variable of this prefix.
        C_Expr_ParseReport r;
        C_Expr_ReportCheck(std::string("%%") + cexpr_names::VarPrefix(varType) + "x%%", r);
        ASSERT_EQ(r.tokenCount, 1u);
        EXPECT_EQ(r.lastToken.varType, varType);
        EXPECT_EQ(cexpr_names::IsTextVarType(varType), r.lastToken.token == TOKEN_TEXTVAR);
        EXPECT_EQ(cexpr_names::VarTypeName(varType),
                  "VARTYPE_" + std::string(cexpr_names::VarPrefix(varType), 3));
    }
    for (int c = 0; c < C_Expr_CodeCount; ++c) {
        EXPECT_STRNE(cexpr_names::CodeName(static_cast<Err::C_Expr_ErrorType>(c)), "ERR_UNKNOWN");
    }
    EXPECT_STREQ(cexpr_names::CodeName(static_cast<Err::C_Expr_ErrorType>(C_Expr_CodeCount)),
                 "ERR_UNKNOWN");
}

TEST(Lines, BlankLinesAndCommentsHoldNoExpression) {
    const struct {
        const char* line;
        bool skipped;
        bool comment;
    } cases[] = {
        {"", true, false},    {"   ", true, false},     {"\t \t", true, false},
        {"#", true, true},    {"  # x", true, true},    {"\t#%%GT%%", true, true},
        {"1", false, false},  {" 1 # x", false, false}, {"\r", false, false},
        {"\v", false, false}, {"%%#%%", false, false},  {"\xc2\xa0#", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(C_Expr_IsSkippedLine(c.line), c.skipped);
        EXPECT_EQ(C_Expr_IsCommentLine(c.line), c.comment);
    }
    // Only the CR of a CRLF ending is cut; the rule then applies to what is left.
    EXPECT_EQ(C_Expr_LineExpression("1 2\r"), "1 2");
    EXPECT_EQ(C_Expr_LineExpression("1\r\r"), "1\r");
    EXPECT_EQ(C_Expr_LineExpression("\r"), "");
    EXPECT_TRUE(C_Expr_IsSkippedLine(C_Expr_LineExpression(" \r")));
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
    // Forty names, each used twice, in a chain: past the first few uses the names are found
    // through a table rather than by scanning the list, and the answer must be the same.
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
    // Nothing of the report is left on the interpreter: an ordinary run delivers to the
    // evaluator alone.
    interpreter.Evaluate("1");
    EXPECT_EQ(recorder->Order(), "IAAAEIAE");
}

// An evaluator that throws at its n-th call (Initialise, an AddToken, Evaluate), or never at 0.
class Throwing : public RecordingSemanter {
public:
    int throwAt = 0;
    void Initialise() override {
        Count();
        RecordingSemanter::Initialise();
    }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        Count();
        RecordingSemanter::AddToken(text, token, varType);
    }
    const C_Expr_Error& Evaluate() override {
        Count();
        return RecordingSemanter::Evaluate();
    }

private:
    void Count() {
        if (++m_Calls == throwAt) {
            throw std::runtime_error("host");
        }
    }
    int m_Calls = 0;
};

// The recording is set on the interpreter's syntaxer for one run: an exception from the host's
// evaluator at any of its calls passes through and leaves nothing of it behind. An ordinary run
// then delivers to the evaluator alone, and the same report object takes a whole new run.
TEST(ParseReport, AnExceptionFromTheEvaluatorLeavesTheInterpreterAndTheReportUsable) {
    const std::string text = "%%OBRA%% %%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%CBRA%% %%GT%% "
                             "%%LBB_b%% %%AND%% %%NOT%% %%OBRA%% %%LBT_c%% %%EQU%% %%x%% %%CBRA%%";
    const std::vector<cexpr_test::Token> tokens = Delivered(text, nullptr);
    C_Expr_ParseReport expected;
    C_Expr_ReportCheck(text, expected);
    const int calls = static_cast<int>(tokens.size()) + 2;
    for (const C_Expr_ReportTokens keep :
         {C_Expr_ReportTokens::Keep, C_Expr_ReportTokens::LastOnly}) {
        for (int at = 1; at <= calls; ++at) {
            SCOPED_TRACE(at);
            auto* thrower = new Throwing;
            C_Expr_Interpreter interpreter(thrower);
            C_Expr_ParseReport report;
            thrower->throwAt = at;
            EXPECT_THROW(C_Expr_ReportEvaluate(interpreter, text, report, keep),
                         std::runtime_error);
            thrower->throwAt = 0;
            thrower->calls.clear();
            EXPECT_EQ(interpreter.Evaluate(text).GetErrorType(), Err::ERR_NONE);
            EXPECT_EQ(thrower->Tokens(), tokens);
            C_Expr_ReportEvaluate(interpreter, text, report, keep);
            ExpectSameReport(report, expected);
            EXPECT_EQ(report.tokens.size(), keep == C_Expr_ReportTokens::Keep ? tokens.size() : 0u);
        }
    }
}

// Without an evaluator the evaluation with a report is the check.
TEST(ParseReport, EvaluateWithoutAnEvaluator) {
    C_Expr_Interpreter interpreter(nullptr);
    for (const std::string text : {"%%OBRA%% %%LVF_a%% %%GT%% 2 %%CBRA%% %%LVF_a%%", "1 %%open",
                                   "%%OBRA%% %%OBRA%% %%OBRA%% 1 %%CBRA%% %%CBRA%%"}) {
        C_Expr_ParseReport checked;
        C_Expr_ReportCheck(text, checked);
        C_Expr_ParseReport evaluated;
        const C_Expr_Error& e = C_Expr_ReportEvaluate(interpreter, text, evaluated);
        EXPECT_EQ(e.GetErrorType(), checked.code);
        ExpectSameReport(evaluated, checked);
    }
}

// The one-call report keeps a syntaxer per thread: threads at once each get their own answers.
TEST(ParseReport, ThreadsCheckAtOnce) {
    std::vector<std::string> texts;
    cexpr_test::Rng rng(99);
    for (int i = 0; i < 40; ++i) {
        texts.push_back(cexpr_test::ShapedText(rng));
    }
    texts.push_back(std::string(200, ' ') + "%%OBRA%% %%LVF_long_name_here%% %%CBRA%%");
    std::vector<C_Expr_ParseReport> expected(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        C_Expr_ReportCheck(texts[i], expected[i]);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            C_Expr_ParseReport r;
            for (std::size_t k = 0; k < 3000; ++k) {
                const std::size_t i = (k * (t + 1) + t) % texts.size();
                const C_Expr_ReportTokens keep =
                    k % 2 == 0 ? C_Expr_ReportTokens::Keep : C_Expr_ReportTokens::LastOnly;
                C_Expr_ReportCheck(texts[i], r, keep);
                const C_Expr_ParseReport& e = expected[i];
                if (r.code != e.code || r.position != e.position || r.tokenCount != e.tokenCount ||
                    r.stoppedAt != e.stoppedAt || r.variables.size() != e.variables.size() ||
                    r.lastToken.span.start != e.lastToken.span.start ||
                    r.tokens.size() != (keep == C_Expr_ReportTokens::Keep ? e.tokens.size() : 0)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// A check from a thread's own objects while they are destroyed, after the syntaxer the thread
// kept for its checks is gone, is made on a syntaxer of its own.
TEST(ParseReport, ACheckWhileTheThreadsObjectsAreDestroyed) {
    static const std::string text =
        "%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%GT%% 2" + std::string(200, ' ') + "%%LVF_b%%";
    static C_Expr_ParseReport late;
    struct LastCheck {
        bool armed = false;
        ~LastCheck() {
            if (armed) {
                C_Expr_ReportCheck(text, late);
            }
        }
    };
    std::thread thread([] {
        // Made before the thread's first check, so destroyed after what that check keeps.
        thread_local LastCheck last;
        last.armed = true;
        C_Expr_ParseReport r;
        C_Expr_ReportCheck(text, r);
    });
    thread.join();
    C_Expr_ParseReport expected;
    C_Expr_ReportCheck(text, expected);
    EXPECT_EQ(late.code, Err::ERR_NONE);
    ExpectSameReport(late, expected);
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
