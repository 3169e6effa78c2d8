// Reading cases files: what a good file gives, and for each kind of bad input its one problem (at
// the right place) with the good cases still read.
//
// SPDX-License-Identifier: MIT
#include "cases_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using cexpr_tool::CasesFile;
using cexpr_tool::ReadCasesFile;

TEST(CasesFile, ReadsEveryMemberOfACase) {
    const CasesFile f = ReadCasesFile(R"({"cases": [
  {"name": "fast", "description": "speed over 3", "expression": "%%LVF_s%% %%GT%% 3",
   "variables": {"LVF_s": 5, "LBT_m": "auto", "LVF_t": true, "LVF_u": -2.5e3}, "expect": true},
  {"file": "conditions.txt", "line": 2, "expect": {"failure": "wrong_kind"}},
  {"expression": "\u00e9\"\\", "expect": "text"},
  {"expression": "1", "expect": 18446744073709551615},
  {"expression": "1", "expect": -0.5}
]})");
    // The message after << is evaluated only when the assertion fails, so problems[0] is not
    // touched while the list is empty.
    ASSERT_TRUE(f.problems.empty()) << f.problems[0].message;
    ASSERT_EQ(f.cases.size(), 5U);
    EXPECT_EQ(f.count, 5);
    const cexpr_tool::TestCase& first = f.cases[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.place.line, 2);
    EXPECT_EQ(first.place.column, 3);
    EXPECT_EQ(first.name, "fast");
    EXPECT_EQ(first.description, "speed over 3");
    EXPECT_EQ(first.expression, "%%LVF_s%% %%GT%% 3");
    EXPECT_TRUE(first.file.empty());
    ASSERT_EQ(first.variables.size(), 4U);
    EXPECT_EQ(first.variables.at("LVF_s"), cexpr_eval::Value(5));
    EXPECT_EQ(first.variables.at("LBT_m"), cexpr_eval::Value("auto"));
    EXPECT_EQ(first.variables.at("LVF_t"), cexpr_eval::Value(true));
    // The exponent form is read as a plain number: -2.5e3 is -2500.
    EXPECT_EQ(first.variables.at("LVF_u"), cexpr_eval::Value(-2500));
    EXPECT_FALSE(first.expect.failure);
    EXPECT_EQ(first.expect.value, cexpr_eval::Value(true));

    EXPECT_EQ(f.cases[1].file, "conditions.txt");
    EXPECT_EQ(f.cases[1].line, 2);
    EXPECT_TRUE(f.cases[1].expect.failure);
    EXPECT_EQ(f.cases[1].expect.kind, cexpr_eval::Failure::WrongKind);
    EXPECT_EQ(f.cases[2].expression, "\xc3\xa9\"\\");
    EXPECT_EQ(f.cases[2].expect.value, cexpr_eval::Value("text"));
    // The number in the file is 2^64 - 1, which a double cannot hold exactly. The literal here
    // rounds to 2^64, and the value read has to compare equal to it.
    EXPECT_EQ(f.cases[3].expect.value, cexpr_eval::Value(18446744073709551615.0));
    EXPECT_EQ(f.cases[4].expect.value, cexpr_eval::Value(-0.5));
}

TEST(CasesFile, EveryFailureKindByName) {
    // Pairs each name as spelled in a cases file with the enumerator it must give. A kind added to
    // this table is covered by the loop below without further code.
    const std::pair<const char*, cexpr_eval::Failure> kinds[] = {
        {"syntax", cexpr_eval::Failure::Syntax},
        {"unknown_variable", cexpr_eval::Failure::UnknownVariable},
        {"division_by_zero", cexpr_eval::Failure::DivisionByZero},
        {"wrong_kind", cexpr_eval::Failure::WrongKind},
        {"leftover_tokens", cexpr_eval::Failure::LeftoverTokens},
        {"not_a_number", cexpr_eval::Failure::NotANumber},
    };
    for (const auto& [name, kind] : kinds) {
        // The pieces join around the name; for "syntax" the case ends in "expect": {"failure":
        // "syntax"}.
        const CasesFile f = ReadCasesFile(std::string(R"({"cases": [{"expression": "1", )") +
                                          R"("expect": {"failure": ")" + name + "\"}}]}");
        // Stops the test before cases[0] is read from an empty list, and names the kind that was
        // refused.
        ASSERT_EQ(f.cases.size(), 1U) << name;
        EXPECT_EQ(f.cases[0].expect.kind, kind) << name;
    }
}

// The problems' lines, columns and a part of each message.
using Problems = std::vector<std::tuple<int, int, const char*>>;

// One row of the bad cases: `json` is a single case, to be wrapped by WithCases; `anchor` is
// searched for in it to get the expected column; `message` needs to be only a part of the reported
// text.
struct BadCase {
    const char* json;
    const char* anchor;
    const char* message;
};

// One row of the whole-file problems. Here `json` is the complete input, so the lines and columns
// are given as numbers and not found through an anchor.
struct Bad {
    const char* json;
    Problems problems;
    // The names of the cases still read.
    std::vector<const char*> kept;
};

// A valid case, placed on both sides of a bad one to show that reading goes on after the fault.
const char* const kGood = R"({"name": "good", "expression": "1", "expect": 1})";

std::string WithCases(const std::string& bad) {
    return std::string("{\"cases\": [") + kGood + ",\n" + bad + ",\n" + kGood + "]}";
}

TEST(CasesFile, EachBadCaseHasOneProblemAndTheOthersAreRead) {
    // Each problem lies at the key of the member at fault ("anchor"), or at the case's '{'.
    const BadCase table[] = {
        {R"({"expression": 1, "expect": 1})", "\"expression",
         "case 2: \"expression\" must be a string"},
        {R"({"expression": "1", "expect": null})", "\"expect", "\"expect\" must be a number"},
        {R"({"expression": "1", "expect": [1]})", "\"expect", "\"expect\" must be"},
        {R"({"expression": "1"})", "{", "case 2: no \"expect\""},
        {R"({"expect": 1})", "{", "no \"expression\" (or \"file\" and \"line\")"},
        {R"({"file": "x.txt", "expect": 1})", "{", "\"file\" needs \"line\""},
        {R"({"line": 3, "expect": 1})", "{", "\"line\" needs \"file\""},
        {R"({"file": "x", "line": 1, "expression": "1", "expect": 1})", "{", "not both"},
        {R"({"file": "", "line": 1, "expect": 1})", "{", "\"file\" is empty"},
        {R"({"file": "x", "line": 0, "expect": 1})", "\"line", "whole number from 1"},
        {R"({"file": "x", "line": 2.5, "expect": 1})", "\"line", "whole number from 1"},
        {R"({"file": "x", "line": 2147483648, "expect": 1})", "\"line", "whole number from 1"},
        {R"({"file": "x", "line": "2", "expect": 1})", "\"line", "whole number from 1"},
        {R"({"expression": "1", "expect": 1, "expected": 2})", "\"expected",
         "unknown member \"expected\""},
        {R"({"expression": "1", "expect": 1, "expect": 2})", "\"expect\": 2",
         "\"expect\" is given twice"},
        {R"({"expression": "1", "variables": [], "expect": 1})", "\"variables",
         "\"variables\" must be an object"},
        {R"({"expression": "1", "variables": {"LVF_a": null}, "expect": 1})", "\"LVF_a",
         "variable \"LVF_a\" must be a number, a string, true or false"},
        {R"({"expression": "1", "variables": {"LVF_a": {"x": 1}}, "expect": 1})", "\"LVF_a",
         "variable \"LVF_a\" must be"},
        {R"({"expression": "1", "variables": {"LVF_a": 1, "LVF_a": 2}, "expect": 1})",
         "\"LVF_a\": 2", "variable \"LVF_a\" is given twice"},
        {R"({"expression": "1", "expect": {"failure": "oops"}})", "\"failure",
         "\"failure\" must be one of syntax, unknown_variable"},
        {R"({"expression": "1", "expect": {"failure": 3}})", "\"failure", "\"failure\" must be"},
        {R"({"expression": "1", "expect": {}})", "\"expect", "needs \"failure\""},
        {R"({"expression": "1", "expect": {"failure": "syntax", "token": 1}})", "\"token",
         "has no member \"token\""},
        {R"({"name": 7, "expression": "1", "expect": 1})", "\"name", "\"name\" must be a string"},
        {R"({"description": ["x"], "expression": "1", "expect": 1})", "\"description",
         "\"description\" must be a string"},
        // Several problems in one case: only the first is reported.
        {R"({"expression": 1, "expect": null, "oops": 1})", "\"expression",
         "\"expression\" must be"},
        {R"("a case")", "\"a case", "case 2: must be an object"},
        {R"([{"expression": "1", "expect": 1}])", "[", "case 2: must be an object"},
    };
    for (const BadCase& b : table) {
        // Kept in a variable because it also labels each failure below, which tells the rows of
        // the table apart.
        const std::string json = WithCases(b.json);
        const CasesFile f = ReadCasesFile(json);
        ASSERT_EQ(f.problems.size(), 1U) << json;
        EXPECT_EQ(f.problems[0].place.line, 2) << json;
        // Columns count from 1 and offsets from 0. For {"expression": "1", "expect": null} the
        // anchor is found at offset 20, so column 21 is expected. As find gives the first match, a
        // row about a repeated key has to include the second value in its anchor.
        EXPECT_EQ(f.problems[0].place.column,
                  static_cast<int>(std::string_view(b.json).find(b.anchor)) + 1)
            << json;
        EXPECT_EQ(f.problems[0].number, 2) << json;
        EXPECT_NE(f.problems[0].message.find(b.message), std::string::npos)
            << json << "\n"
            << f.problems[0].message;
        ASSERT_EQ(f.cases.size(), 2U) << json;
        // The case after the bad one is still number 3: numbers follow the position in the array,
        // not the position among the cases kept.
        EXPECT_EQ(f.cases[0].number, 1);
        EXPECT_EQ(f.cases[1].number, 3);
        // Counts the bad case too, so it is 3 while only two cases are kept.
        EXPECT_EQ(f.count, 3);
    }
}

TEST(CasesFile, ProblemsOfTheFile) {
    // Columns are those of the key or byte at fault. In {"cases": [], "cases": []} the second key
    // follows 14 bytes, hence column 15; an input that ends too soon is reported just past its
    // last byte, as in column 32 after the 31 bytes of the second line.
    const Bad table[] = {
        {"", {{1, 1, "not valid JSON"}}, {}},
        {"[]", {{1, 1, "must be a JSON object with a \"cases\" array"}}, {}},
        {"3", {{1, 1, "must be a JSON object"}}, {}},
        {"{}", {{1, 1, "the file has no \"cases\" array"}}, {}},
        {R"({"cases": {}})", {{1, 2, "\"cases\" must be an array"}}, {}},
        {R"({"cases": "x"})", {{1, 2, "\"cases\" must be an array"}}, {}},
        {R"({"case": [], "cases": []})", {{1, 2, "unknown member \"case\" of the file"}}, {}},
        {R"({"cases": [], "cases": []})", {{1, 15, "\"cases\" is given twice"}}, {}},
        // Not JSON: the cases read whole before the problem are kept.
        {"{\"cases\": [{\"name\": \"a\", \"expression\": \"1\", \"expect\": 1},\n"
         "{\"name\": \"b\", \"expression\": \"1\"",
         {{2, 32, "not valid JSON: unexpected end of input"}},
         {"a"}},
        {"{\"cases\": [{\"name\": \"a\", \"expression\": \"1\", \"expect\": 1},\n"
         "{\"name\": \"\xff\", \"expression\": \"1\", \"expect\": 1}]}",
         {{2, 11, "not valid JSON: invalid string: ill-formed UTF-8 byte"}},
         {"a"}},
        {"{\"cases\": []} trailing", {{1, 17, "not valid JSON"}}, {}},
    };
    for (const Bad& b : table) {
        const CasesFile f = ReadCasesFile(b.json);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(f.problems.size(), b.problems.size()) << b.json;
        for (std::size_t i = 0; i < b.problems.size(); ++i) {
            const auto& [line, column, message] = b.problems[i];
            EXPECT_EQ(f.problems[i].place.line, line) << b.json;
            EXPECT_EQ(f.problems[i].place.column, column) << b.json;
            // Number 0 marks a problem of the file as a whole, since cases are numbered from 1.
            EXPECT_EQ(f.problems[i].number, 0) << b.json;
            EXPECT_NE(f.problems[i].message.find(message), std::string::npos)
                << b.json << "\n"
                << f.problems[i].message;
        }
        // An empty `kept` also checks that no case was made up from a file that is not usable.
        ASSERT_EQ(f.cases.size(), b.kept.size()) << b.json;
        for (std::size_t i = 0; i < b.kept.size(); ++i) {
            EXPECT_EQ(f.cases[i].name, b.kept[i]);
        }
    }
}

// Deep nesting where a value is skipped, and as the whole file: no recursion, one problem.
TEST(CasesFile, DeepNestingIsSkippedWithoutRecursion) {
    // Deep enough that a reader making one nested call per level would need a million frames at
    // once.
    constexpr std::size_t kDepth = 1000000;
    // Opening and closing brackets match, so this is valid JSON and the problem reported must come
    // from where the value stands, not from its syntax.
    const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    CasesFile f =
        ReadCasesFile(WithCases("{\"expression\": \"1\", \"expect\": 1, \"x\": " + deep + "}"));
    ASSERT_EQ(f.problems.size(), 1U);
    // The nested value belongs to a member that is not known, so it has to be passed over whole
    // for the good case after it to be read.
    EXPECT_NE(f.problems[0].message.find("unknown member \"x\""), std::string::npos);
    EXPECT_EQ(f.cases.size(), 2U);

    // The same value under a known member: "expect" cannot be an array, and again the two good
    // cases remain.
    f = ReadCasesFile(WithCases("{\"expression\": \"1\", \"expect\": " + deep + "}"));
    ASSERT_EQ(f.problems.size(), 1U);
    EXPECT_EQ(f.cases.size(), 2U);

    // With the nested array as the whole file, the one problem is that the top level is not an
    // object.
    f = ReadCasesFile(deep);
    ASSERT_EQ(f.problems.size(), 1U);
    EXPECT_NE(f.problems[0].message.find("must be a JSON object"), std::string::npos);

    // Unclosed: the first case is no object, and the input ends inside it.
    f = ReadCasesFile("{\"cases\": " + std::string(kDepth, '['));
    // Two problems here, unlike above: the fault of the first case is recorded on its own, and the
    // end of the input then adds the syntax problem.
    ASSERT_EQ(f.problems.size(), 2U);
    EXPECT_EQ(f.problems[0].message, "case 1: must be an object");
    EXPECT_NE(f.problems[1].message.find("not valid JSON"), std::string::npos);
    // The prefix {"cases": takes 10 bytes with its space, then come kDepth brackets, so the input
    // ends at column kDepth + 11.
    EXPECT_EQ(f.problems[1].place.column, static_cast<int>(kDepth) + 11);
}

TEST(CasesFile, ManyCasesAndLongTexts) {
    std::string json = "{\"cases\": [";
    // 1,048,576 bytes, to show that a long string is read whole.
    const std::string longText(1 << 20, 'x');
    for (int i = 0; i < 20000; ++i) {
        // The line break goes before each case but the first, so the case with index i starts on
        // line i + 1.
        json += i > 0 ? ",\n" : "";
        // Each case differs in its number and its expected value: i = 0 adds 0 to LVF_a and
        // expects 1. The test only reads these, it does not evaluate them.
        json += R"({"expression": "%%LVF_a%% %%ADD%% )" + std::to_string(i) +
                R"(", "variables": {"LVF_a": 1}, "expect": )" + std::to_string(i + 1) + "}";
    }
    // One more case after the 20000 of the loop, which makes 20001 and gives the long text index
    // 20000.
    json += ",\n{\"expression\": \"" + longText + "\", \"expect\": 1}]}";
    const CasesFile f = ReadCasesFile(json);
    ASSERT_TRUE(f.problems.empty());
    ASSERT_EQ(f.cases.size(), 20001U);
    EXPECT_EQ(f.cases[19999].place.line, 20000);
    EXPECT_EQ(f.cases[19999].expect.value, cexpr_eval::Value(20000));
    EXPECT_EQ(f.cases[20000].expression, longText);
}

} // namespace
