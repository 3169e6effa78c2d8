// The tool's JSON against the library, field by field, over generated texts: the texts go into a
// file, one a line, the tool runs `--json check|tokens|vars|eval -f` on it, and every object it
// prints must say what the parse report (and, for eval, the evaluator component) says of that
// line. The texts are the test generators' shaped and free texts with hostile bytes put into them
// (bytes that are not UTF-8, a leading byte-order mark, astral characters, CR, NUL, tabs, controls,
// quotes and backslashes), so the JSON escaping and the "_hex" fields are exercised as well.
//
//   cexpr_tool_json_differential TOOL
//
// SPDX-License-Identifier: MIT
#include "report/lines.h"
#include "report/names.h"
#include "report/parse_report.h"
#include "support/show_bytes.h"
#include "support/text_generator.h"

#include <cexpr_eval.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;

// Runs the tool as a child process over one generated file and checks each JSON object it prints
// against results computed in this process from the same text. The fixture builds the texts and
// the file once. Each fixture test then runs one subcommand, parses the output line by line and
// works out the expected record, tokens, variables or value again with the library. Output order
// is the only link between the two sides, so every generated text has to stay exactly one
// unskipped line of the file. main must fill g_Tool before the tests run, since every command
// starts with it.
std::string g_Tool;

// The coverage thresholds are fractions of this: with 12000 texts, more than 1200 must hold bytes
// that are not UTF-8 and more than 120 must end early.
constexpr int kTexts = 12000;

// Byte sequences that JSON and terminals treat specially.
const char* const kHostile[] = {
    "\xff",
    "\xc3",
    "\xed\xa0\x80",
    "\xc0\xaf",
    "\xf4\x90\x80\x80",
    "\xe2\x80\xae",
    "\xc2\x9b",
    "\x1b",
    "\xF0\x9F\x98\x80",
    "\xF0\x9D\x84\x9E",
    "\r",
    "\t",
    "\x7f",
    "\"",
    "\\",
    "\x01",
    "\x1f",
    "\xc3\xa9",
    "\xe6\x97\xa5",
    "\b\f",
};

// NUL is produced apart from the table because the entries are C strings: a "\0" entry would
// convert to an empty string and insert nothing.
std::string Hostile(cexpr_test::Rng& rng) {
    if (rng.Percent(5)) {
        return std::string(1, '\0');
    }
    return kHostile[rng.Below(sizeof kHostile / sizeof kHostile[0])];
}

// A text for a line of the file: no LF, no CR at its end (the line reader takes that for a CRLF
// ending), and not a line the tool skips.
std::string Generate(cexpr_test::Rng& rng) {
    std::string text = rng.Percent(60) ? cexpr_test::ShapedText(rng) : cexpr_test::FreeText(rng);
    // About half of the texts get one to three insertions, the rest none.
    for (unsigned k = rng.Percent(50) ? 1 + rng.Below(3) : 0; k > 0; --k) {
        // The place is drawn below the size, so an insertion stands before an existing byte and
        // may split a multi-byte sequence put in earlier. An empty text has no such place and
        // takes 0.
        text.insert(text.empty() ? 0 : rng.Below(static_cast<unsigned>(text.size())), Hostile(rng));
    }
    // Done after the insertions, so that the mark is not pushed away from the start by one of
    // them.
    if (rng.Percent(5)) {
        text.insert(0, "\xEF\xBB\xBF");
    }
    // An LF left in a text would make two lines of it in the file and shift the line number of
    // every text after it.
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    // A byte is added rather than the CR removed, so the text still exercises a CR, now inside the
    // line.
    if (!text.empty() && text.back() == '\r') {
        text += '1';
    }
    // Checked last, on the text as it will be written. A skipped line would yield no object, and
    // the tests that pair output line i with text i would fail on the count.
    if (C_Expr_IsSkippedLine(text)) {
        text.insert(0, "1 ");
    }
    return text;
}

// Quotes a word for the shell. Inside single quotes only the quote itself is special, so it closes
// the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The tool's output lines for the arguments, standard output to a file of its own.
std::vector<std::string> RunTool(const std::string& arguments, const std::string& output) {
    // The arguments go in as they are, because they hold several words; callers quote the parts
    // that need it.
    const std::string command = Quoted(g_Tool) + " " + arguments + " >" + Quoted(output);
    const int status = std::system(command.c_str());
    // Exit status 1 is accepted as well as 0. A higher status or death by a signal fails the test,
    // but the output is still read, so the later checks show how far the tool got.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
    std::ifstream in(output, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Takes two digits to a byte, so "c3a9" gives 0xC3 and 0xA9.
std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The well-formed UTF-8 form of the bytes, every other byte as U+FFFD, as the tool writes texts.
std::string Replaced(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The length the first byte announces, 0 for a byte that cannot start a sequence: 0x80 to
        // 0xC1 (continuation bytes and the two leads that could only be overlong) and 0xF5 to
        // 0xFF.
        std::size_t n = b < 0x80                 ? 1
                        : b >= 0xC2 && b <= 0xDF ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
        for (std::size_t k = 1; k < n; ++k) {
            // Past the end the byte counts as 0, which is below every allowed range, so a
            // truncated sequence is refused without reading beyond the text.
            const unsigned c = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
            unsigned low = 0x80;
            unsigned high = 0xBF;
            // Only the second byte has a narrower range. After 0xE0 and 0xF0 the raised low end
            // refuses overlong forms, after 0xED the lowered high end refuses surrogates, and
            // after 0xF4 it refuses code points past U+10FFFF.
            if (k == 1) {
                low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
                high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
            }
            if (c < low || c > high) {
                // Zero also ends the loop, since k < n no longer holds.
                n = 0;
            }
        }
        // A bad sequence gives up only its first byte, and the scan resumes at the next one. ED A0
        // 80 therefore becomes three U+FFFD: A0 is too high after ED, and A0 and 80 cannot start a
        // sequence themselves.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// A text field: the UTF-8 form, and "_hex" with the exact bytes exactly when that is not them.
void ExpectText(const json& o, const std::string& key, std::string_view bytes) {
    const std::string replaced = Replaced(bytes);
    EXPECT_EQ(o.at(key).get<std::string>(), replaced) << key;
    const bool lossy = replaced != bytes;
    // Checked in both directions: a missing "_hex" hides lost bytes, and a needless one fails too.
    // The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(o.contains(key + "_hex"), lossy) << key;
    if (lossy) {
        const std::vector<unsigned char> exact = FromHex(o.at(key + "_hex").get<std::string>());
        EXPECT_EQ(std::string(exact.begin(), exact.end()), bytes) << key;
    }
}

json Span(C_Expr_Span span) {
    return json::array({span.start, span.end});
}

// The record's fields, as every subcommand writes them.
void ExpectRecord(const json& o, const C_Expr_ParseReport& r) {
    EXPECT_EQ(o.at("code").get<int>(), static_cast<int>(r.code));
    EXPECT_EQ(o.at("name").get<std::string>(), cexpr_names::CodeName(r.code));
    EXPECT_EQ(o.at("message").get<std::string>(), cexpr_names::ReportMessage(r));
    EXPECT_EQ(o.at("position").get<int>(), r.position);
    // Columns count from 1 and positions from 0, so position 0 is column 1. A negative position
    // means there is no place to name, and the column is null.
    if (r.position >= 0) {
        EXPECT_EQ(o.at("column").get<int>(), r.position + 1);
    } else {
        EXPECT_TRUE(o.at("column").is_null());
    }
    // The span is there exactly when the text has an error; r.offending is not looked at for a
    // valid text.
    ASSERT_EQ(o.contains("span"), !r.Ok());
    if (!r.Ok()) {
        EXPECT_EQ(o.at("span"), Span(r.offending));
    }
}

// The file is compared with the path as it was given to -f. Lines count from 1, so callers pass
// the text's index plus one.
void ExpectPlace(const json& o, const std::string& file, int line) {
    EXPECT_EQ(o.at("file").get<std::string>(), file);
    EXPECT_EQ(o.at("line").get<int>(), line);
}

// The raw text of a number field, as the tool wrote it.
std::string RawNumber(const std::string& line, const std::string& key) {
    // Needed where parsing would lose the spelling: from "value":-0, it returns -0. The key must
    // be in the line, with no space after the colon. A text field that happens to contain "value":
    // cannot match first, as its quotes are escaped there.
    const std::string at = "\"" + key + "\":";
    const std::size_t start = line.find(at) + at.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
}

// Holds the folder, the input file and the texts in statics, built once for the whole suite. The
// tests only read them, so they can run in any order or alone.
class JsonDifferential : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char folder[] = "/tmp/cexpr-json-differential-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        s_Folder = folder;
        s_File = s_Folder + "/texts.txt";
        // The fixed seed gives the same texts in every run, so a failure can be repeated and the
        // coverage counts do not drift.
        cexpr_test::Rng rng(20260101);
        // The stream is local: its destructor flushes and closes the file when the set-up returns,
        // before any test starts the tool.
        std::ofstream out(s_File, std::ios::binary);
        for (int i = 0; i < kTexts; ++i) {
            s_Texts.push_back(Generate(rng));
            out << s_Texts.back() << '\n';
        }
    }
    static void TearDownTestSuite() {
        std::remove(s_File.c_str());
        // rmdir removes only an empty folder, so every output file has to be deleted first. A
        // subcommand newly passed to Run needs its name in this list.
        for (const char* name : {"check", "tokens", "vars", "eval"}) {
            std::remove((s_Folder + "/" + name + ".out").c_str());
        }
        rmdir(s_Folder.c_str());
    }
    // The output file is named after the subcommand, so both eval tests write eval.out and the
    // later one overwrites the earlier. The options must already be quoted for the shell.
    static std::vector<std::string> Run(const std::string& command, const std::string& options) {
        return RunTool("--json " + command + " " + options + " -f " + Quoted(s_File),
                       s_Folder + "/" + command + ".out");
    }
    static C_Expr_ParseReport Report(const std::string& text) {
        C_Expr_ParseReport r;
        // Tokens are kept because the tokens and vars tests compare against r.tokens.
        C_Expr_ReportCheck(text, r, C_Expr_ReportTokens::Keep);
        return r;
    }

    static std::string s_Folder;
    static std::string s_File;
    static std::vector<std::string> s_Texts;
};

std::string JsonDifferential::s_Folder;
std::string JsonDifferential::s_File;
std::vector<std::string> JsonDifferential::s_Texts;

TEST_F(JsonDifferential, TheTextsCoverWhatTheyAreFor) {
    std::set<int> codes;
    int lossy = 0;
    int endedEarly = 0;
    for (const std::string& text : s_Texts) {
        const C_Expr_ParseReport r = Report(text);
        codes.insert(static_cast<int>(r.code));
        lossy += Replaced(text) != text;
        endedEarly += r.Ok() && r.endedAt >= 0;
    }
    // The set must match exactly: a generator change that stops producing one of these codes, or
    // brings in another, fails here instead of quietly narrowing the other tests.
    EXPECT_EQ(codes, (std::set<int>{0, 2, 4, 5, 6, 7}));
    EXPECT_GT(lossy, kTexts / 10);
    EXPECT_GT(endedEarly, kTexts / 100);
}

TEST_F(JsonDifferential, CheckGivesTheReportsRecord) {
    const std::vector<std::string> lines = Run("check", "");
    // One object per text, so equal counts let lines[i] be paired with s_Texts[i] below. It must
    // be an ASSERT, as the loop indexes without further checks.
    ASSERT_EQ(lines.size(), s_Texts.size());
    for (std::size_t i = 0; i < s_Texts.size(); ++i) {
        SCOPED_TRACE(cexpr_test::Show(s_Texts[i]));
        const json o = json::parse(lines[i]);
        const C_Expr_ParseReport r = Report(s_Texts[i]);
        ExpectPlace(o, s_File, static_cast<int>(i) + 1);
        ExpectText(o, "text", s_Texts[i]);
        ExpectRecord(o, r);
        const bool early = r.Ok() && r.endedAt >= 0;
        ASSERT_EQ(o.contains("ended_at"), early);
        if (early) {
            // r.endedAt is an index into the tokens, while the JSON gives an offset in the text,
            // so the expected number comes from the last token's span. A start of 4 must be
            // written as ended_at 4 and column 5.
            EXPECT_EQ(o.at("ended_at").get<int>(), r.lastToken.span.start);
            EXPECT_EQ(o.at("ended_at_column").get<int>(), r.lastToken.span.start + 1);
            EXPECT_EQ(o.at("warning").get<std::string>(), cexpr_names::kEndedEarlyMessage);
        }
        EXPECT_EQ(o.at("status").get<std::string>(), !r.Ok() ? "error" : early ? "warning" : "ok");
    }
}

TEST_F(JsonDifferential, TokensAreTheReportsTokensThenItsRecord) {
    const std::vector<std::string> lines = Run("tokens", "");
    // The number of lines varies by text, so a running index walks the output: each text takes one
    // line per token and then one for its record, even when it has no tokens.
    std::size_t next = 0;
    for (std::size_t i = 0; i < s_Texts.size(); ++i) {
        SCOPED_TRACE(cexpr_test::Show(s_Texts[i]));
        const std::string& text = s_Texts[i];
        const C_Expr_ParseReport r = Report(text);
        for (std::size_t k = 0; k < r.tokens.size(); ++k) {
            ASSERT_LT(next, lines.size());
            const json o = json::parse(lines[next++]);
            const C_Expr_ReportedToken& t = r.tokens[k];
            EXPECT_EQ(o.at("type"), "token");
            ExpectPlace(o, s_File, static_cast<int>(i) + 1);
            EXPECT_EQ(o.at("index").get<std::size_t>(), k);
            ExpectText(o, "text", C_Expr_ParseReport::Slice(text, t.text));
            EXPECT_EQ(o.at("token").get<std::string>(), cexpr_names::TokenName(t.token));
            EXPECT_EQ(o.at("token_value").get<int>(), t.token);
            EXPECT_EQ(o.at("var_type").get<std::string>(), cexpr_names::VarTypeName(t.varType));
            EXPECT_EQ(o.at("var_type_value").get<int>(), t.varType);
            EXPECT_EQ(o.at("span"), Span(t.span));
            EXPECT_EQ(o.at("content"), Span(t.content));
            // The index is made signed so that a negative endedAt, for a text that did not end
            // early, equals no token's index.
            EXPECT_EQ(o.at("ends_expression").get<bool>(), static_cast<long>(k) == r.endedAt);
        }
        ASSERT_LT(next, lines.size());
        const json record = json::parse(lines[next++]);
        EXPECT_EQ(record.at("type"), "record");
        ExpectPlace(record, s_File, static_cast<int>(i) + 1);
        ExpectRecord(record, r);
    }
    // Every line has been used, so the tool printed nothing beyond what the report accounts for.
    EXPECT_EQ(next, lines.size());
}

TEST_F(JsonDifferential, VarsAreTheReportsVariablesEachOnceThenTheRecordOfAnError) {
    const std::vector<std::string> lines = Run("vars", "");
    // Lives across all the texts, not one: a variable used in texts 3 and 9 is expected once, with
    // the line number of text 3.
    std::set<std::string> seen;
    std::size_t next = 0;
    std::size_t listed = 0;
    for (std::size_t i = 0; i < s_Texts.size(); ++i) {
        SCOPED_TRACE(cexpr_test::Show(s_Texts[i]));
        const std::string& text = s_Texts[i];
        const C_Expr_ParseReport r = Report(text);
        for (const C_Expr_ReportedVariable& v : r.variables) {
            const std::string variable(C_Expr_ParseReport::Slice(text, v.name));
            if (!seen.insert(variable).second) {
                continue;
            }
            // The name without its prefix is the text of the variable's first token.
            std::string_view name;
            for (const C_Expr_ReportedToken& t : r.tokens) {
                if (t.content.start == v.name.start) {
                    name = C_Expr_ParseReport::Slice(text, t.text);
                    break;
                }
            }
            ASSERT_LT(next, lines.size());
            const json o = json::parse(lines[next++]);
            ++listed;
            EXPECT_EQ(o.at("type"), "variable");
            ExpectPlace(o, s_File, static_cast<int>(i) + 1);
            ExpectText(o, "variable", variable);
            EXPECT_EQ(o.at("prefix").get<std::string>(), cexpr_names::VarPrefix(v.varType));
            EXPECT_EQ(o.at("kind").get<std::string>(),
                      v.token == TOKEN_NUMVAR ? "numeric" : "text");
            ExpectText(o, "name", name);
            EXPECT_EQ(o.at("var_type").get<std::string>(), cexpr_names::VarTypeName(v.varType));
        }
        // Unlike in the tokens output, a valid text gets no record. A failing one may first list
        // its new variables and then gives its record.
        if (!r.Ok()) {
            ASSERT_LT(next, lines.size());
            const json o = json::parse(lines[next++]);
            EXPECT_EQ(o.at("type"), "record");
            ExpectPlace(o, s_File, static_cast<int>(i) + 1);
            ExpectText(o, "text", text);
            ExpectRecord(o, r);
        }
    }
    EXPECT_EQ(next, lines.size());
    // Guards against a run that passes because almost no variables were generated.
    EXPECT_GT(listed, 20u);
}

// The generators' variable names, a few bound, minus zero among them, and the tool's options
// that bind them.
const cexpr_eval::Variables& EvalVariables() {
    // One map serves both sides: EvalOptions turns it into the tool's arguments and the tests hand
    // it to the evaluator. Its values travel on a command line, so none may hold a NUL.
    static const cexpr_eval::Variables variables = {
        {"LVF_a", cexpr_eval::Value(-0.0)},
        {"GVF_b", cexpr_eval::Value(2.5)},
        {"LBB_c", cexpr_eval::Value(1e-7)},
        {"LBT_d", cexpr_eval::Value(std::string("ab"))},
        {"GBT_f", cexpr_eval::Value(std::string("x\x1b\xff"))},
    };
    return variables;
}

std::string EvalOptions() {
    std::string options;
    for (const auto& [name, value] : EvalVariables()) {
        std::string shown = cexpr_eval::to_string(value);
        // Minus zero compares equal to 0, so only signbit tells them apart. It is spelled out here
        // so that the tool is given the sign too.
        if (value.kind() == cexpr_eval::Kind::Number && value.number() == 0 &&
            std::signbit(value.number())) {
            shown = "-0";
        }
        // Each option starts with its own space, which is why a caller can put "--explain"
        // directly in front of the result.
        options += " --var " + Quoted(name + "=" + shown);
    }
    return options;
}

// One object of eval --json against the component's result for its text. True for a value.
bool ExpectEvaluation(const json& o, const std::string& line, const std::string& text,
                      const cexpr_eval::Result<cexpr_eval::Value>& value) {
    if (!value) {
        const cexpr_eval::Error& e = value.error();
        EXPECT_EQ(o.at("status"), "error");
        ExpectText(o, "text", text);
        EXPECT_EQ(o.at("code").get<int>(), static_cast<int>(e.code));
        EXPECT_EQ(o.at("name").get<std::string>(), cexpr_names::CodeName(e.code));
        ExpectText(o, "message", e.message);
        EXPECT_EQ(o.at("position").get<int>(), e.position);
        EXPECT_EQ(o.at("failure").get<std::string>(), cexpr_eval::FailureName(e.failure));
        EXPECT_EQ(o.at("token").get<int>(), e.token);
        EXPECT_EQ(o.at("span"), json::array({e.span.start, e.span.end}));
        return false;
    }
    EXPECT_EQ(o.at("status"), "ok");
    EXPECT_EQ(o.at("code").get<int>(), 0);
    switch (value->kind()) {
    case cexpr_eval::Kind::Number: {
        EXPECT_EQ(o.at("kind"), "number");
        const double number = value->number();
        // JSON has no number for infinity or NaN, so these are expected as strings.
        if (!std::isfinite(number)) {
            EXPECT_EQ(o.at("value").get<std::string>(), cexpr_eval::to_string(number));
        } else if (number == 0 && std::signbit(number)) {
            // The raw text is compared because the parsed number would equal 0 whether or not the
            // sign was written.
            EXPECT_EQ(RawNumber(line, "value"), "-0");
        } else {
            // The raw text checks the spelling and the parsed value checks that the spelling reads
            // back to the same double.
            EXPECT_EQ(RawNumber(line, "value"), cexpr_eval::to_string(number));
            EXPECT_EQ(o.at("value").get<double>(), number);
        }
        break;
    }
    case cexpr_eval::Kind::Text:
        EXPECT_EQ(o.at("kind"), "text");
        ExpectText(o, "value", value->text());
        break;
    case cexpr_eval::Kind::Truth:
        EXPECT_EQ(o.at("kind"), "truth");
        EXPECT_EQ(o.at("value").get<bool>(), value->truth());
        break;
    }
    return true;
}

TEST_F(JsonDifferential, EvalGivesTheComponentsValuesAndFailures) {
    const std::vector<std::string> lines = Run("eval", EvalOptions());
    ASSERT_EQ(lines.size(), s_Texts.size());
    int values = 0;
    for (std::size_t i = 0; i < s_Texts.size(); ++i) {
        SCOPED_TRACE(cexpr_test::Show(s_Texts[i]));
        const json o = json::parse(lines[i]);
        ExpectPlace(o, s_File, static_cast<int>(i) + 1);
        const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(s_Texts[i]);
        // A compile error is wrapped as a failed value, so failures of both stages go through the
        // same comparison.
        const cexpr_eval::Result<cexpr_eval::Value> value =
            program ? program->Evaluate(EvalVariables())
                    : cexpr_eval::Result<cexpr_eval::Value>(program.error());
        values += ExpectEvaluation(o, lines[i], s_Texts[i], value) ? 1 : 0;
        // The parts belong to --explain alone.
        EXPECT_FALSE(o.contains("parts"));
    }
    EXPECT_GT(values, 100);
}

const char* KindName(cexpr_eval::Kind kind) {
    switch (kind) {
    case cexpr_eval::Kind::Number:
        return "number";
    case cexpr_eval::Kind::Text:
        return "text";
    case cexpr_eval::Kind::Truth:
        break;
    }
    return "truth";
}

// The parts of eval --explain --json against the component's explanation, field by field.
void ExpectParts(const json& o, const cexpr_eval::Explanation& e) {
    EXPECT_EQ(o.at("root").get<int>(), e.root());
    const json& parts = o.at("parts");
    ASSERT_EQ(parts.size(), e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        const cexpr_eval::Part& p = e[i];
        const json& j = parts[i];
        EXPECT_EQ(j.at("role"), cexpr_eval::RoleName(p.role));
        EXPECT_EQ(j.at("token").get<int>(), p.token);
        EXPECT_EQ(j.at("token_name"), cexpr_names::TokenName(p.type));
        EXPECT_EQ(j.at("token_value").get<int>(), static_cast<int>(p.type));
        EXPECT_EQ(j.at("span"), json::array({p.span.start, p.span.end}));
        EXPECT_EQ(j.at("extent"), json::array({p.extent.start, p.extent.end}));
        EXPECT_EQ(j.at("left").get<int>(), p.left);
        EXPECT_EQ(j.at("right").get<int>(), p.right);
        EXPECT_EQ(j.at("parent").get<int>(), p.parent);
        // A leftover part has no kind to report, so null is expected whatever p.kind holds.
        if (p.role == cexpr_eval::Role::Leftover) {
            EXPECT_TRUE(j.at("kind").is_null());
        } else {
            EXPECT_EQ(j.at("kind"), KindName(p.kind));
        }
        EXPECT_EQ(j.at("state"), cexpr_eval::OutcomeName(p.outcome));
        EXPECT_EQ(j.at("decided").get<bool>(), p.decided);
        EXPECT_EQ(j.at("condition").get<bool>(), p.condition);
        // Only a computed part has a value. This test comes first because the branches below read
        // the field that belongs to the part's kind.
        if (p.outcome != cexpr_eval::Outcome::Computed) {
            EXPECT_TRUE(j.at("value").is_null());
        } else if (p.kind == cexpr_eval::Kind::Truth) {
            EXPECT_EQ(j.at("value").get<bool>(), p.truth);
        } else if (p.kind == cexpr_eval::Kind::Text) {
            ExpectText(j, "value", std::string(p.text));
        } else if (!std::isfinite(p.number)) {
            EXPECT_EQ(j.at("value").get<std::string>(), cexpr_eval::to_string(p.number));
        } else {
            // Minus zero reads back as 0 here; its form is the value's, checked above.
            EXPECT_EQ(j.at("value").get<double>(), p.number);
        }
    }
}

TEST_F(JsonDifferential, EvalExplainGivesTheComponentsParts) {
    const std::vector<std::string> lines = Run("eval", "--explain" + EvalOptions());
    ASSERT_EQ(lines.size(), s_Texts.size());
    int explained = 0;
    for (std::size_t i = 0; i < s_Texts.size(); ++i) {
        SCOPED_TRACE(cexpr_test::Show(s_Texts[i]));
        const json o = json::parse(lines[i]);
        ExpectPlace(o, s_File, static_cast<int>(i) + 1);
        const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(s_Texts[i]);
        // Without a program there is nothing to explain: the object must be the plain error, with
        // no parts.
        if (!program) {
            ExpectEvaluation(o, lines[i], s_Texts[i], program.error());
            EXPECT_FALSE(o.contains("parts"));
            continue;
        }
        const cexpr_eval::Explanation e = program->Explain(EvalVariables());
        ExpectEvaluation(o, lines[i], s_Texts[i], e.result());
        ExpectParts(o, e);
        // Explanations of one or two parts are not counted, so the check below needs more than 100
        // texts with a real structure.
        explained += e.size() > 2 ? 1 : 0;
    }
    EXPECT_GT(explained, 100);
}

TEST(JsonNumbers, TheShortestFormIsAJsonNumber) {
    // The JSON grammar's number, written out: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    const auto isJsonNumber = [](const std::string& s) {
        std::size_t i = 0;
        // Moves the shared index past a run of digits and reports whether there was at least one,
        // which is how "1." and "1e" are refused.
        const auto digits = [&] {
            const std::size_t start = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                ++i;
            }
            return i > start;
        };
        if (i < s.size() && s[i] == '-') {
            ++i;
        }
        // After a leading 0 no more digits are taken, so "01" stops at its second character and
        // fails the end check.
        if (i < s.size() && s[i] == '0') {
            ++i;
        } else if (!digits()) {
            return false;
        }
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (!digits()) {
                return false;
            }
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
                ++i;
            }
            if (!digits()) {
                return false;
            }
        }
        return i == s.size();
    };
    cexpr_test::Rng rng(5);
    for (int i = 0; i < 20000; ++i) {
        double number = 0;
        const std::uint64_t bits = rng.Next();
        // Random bits taken as a double reach all magnitudes, subnormals included, which random
        // decimal numbers would hardly do.
        std::memcpy(&number, &bits, sizeof number);
        if (!std::isfinite(number)) {
            continue;
        }
        // Besides the random double, a power of two from 2^-70 to 2^69 and a multiple of a
        // thousandth from 0 to 99.999 cover everyday sizes, where the written form may be short.
        for (const double x : {number, std::ldexp(1.0, static_cast<int>(rng.Below(140)) - 70),
                               static_cast<double>(rng.Below(100000)) / 1000}) {
            const std::string written = cexpr_eval::to_string(x);
            EXPECT_TRUE(isJsonNumber(written)) << written;
            EXPECT_EQ(std::strtod(written.c_str(), nullptr), x) << written;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the count check: it removes the GoogleTest flags from argv, so that only
    // the tool's path should be left.
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cexpr_tool_json_differential TOOL\n");
        return 2;
    }
    g_Tool = argv[1];
    return RUN_ALL_TESTS();
}
