// The loader: for each problem a file can have, the diagnostic (severity, code, JSON Pointer,
// line and column) and what still loads around it; the same rules for a structure; reading files.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace cexpr_declarations;

// Feeds JSON texts, a structure and real files to the loader and compares the outcome with tables
// of expected results. The two table tests pass each FileCase to ExpectCase, which loads its text,
// matches the diagnostics one by one and in order, and then compares the declared names. The
// remaining tests look at what the tables leave out: docs, kinds and values, the wording of
// messages, the bytes a span covers, and input that has no lines to point at.
struct ExpectedDiagnostic {
    Severity severity;
    Code code;
    // A JSON Pointer: empty for the document as a whole, with "/" inside a key written "~1" and
    // "~" written "~0".
    std::string key;
    int line;
    // Counts bytes from 1, so a two-byte UTF-8 character takes two columns and a tab takes one.
    int column;
};

// One row of a table: a text and all that loading it must give. A diagnostic missing from the row
// fails the case just as a wrong one does.
struct FileCase {
    const char* what;
    std::string json;
    std::vector<ExpectedDiagnostic> diagnostics;
    // The names that load, in order; ignored when the file is not usable.
    std::vector<std::string> declared;
    // Last and true by default, so that rows for files that load can leave it out.
    bool usable = true;
};

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// An ASSERT that fails returns from this function, not from the test, so the loops calling it
// still go on to the next case.
void ExpectCase(const FileCase& c) {
    SCOPED_TRACE(c.what);
    const LoadResult r = FromJsonText(c.json, "dir/cexpr.json");
    // Checked before the loop, which indexes both lists with the same i.
    ASSERT_EQ(r.diagnostics.size(), c.diagnostics.size());
    for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
        const FileDiagnostic& got = r.diagnostics[i];
        const ExpectedDiagnostic& want = c.diagnostics[i];
        SCOPED_TRACE(got.message);
        EXPECT_EQ(got.severity, want.severity) << "diagnostic " << i;
        // Compared by name so that a failure prints readable codes instead of enum numbers.
        EXPECT_STREQ(CodeName(got.code), CodeName(want.code)) << "diagnostic " << i;
        EXPECT_EQ(got.key, want.key) << "diagnostic " << i;
        EXPECT_EQ(got.start.line, want.line) << "diagnostic " << i;
        EXPECT_EQ(got.start.column, want.column) << "diagnostic " << i;
        EXPECT_EQ(got.file, "dir/cexpr.json");
        EXPECT_FALSE(got.message.empty());
        // Equal offsets are accepted, so a diagnostic may mark a point without covering a byte.
        EXPECT_LE(got.start.offset, got.end.offset);
    }
    // Warnings alone must not count as errors: the case of a value listed twice expects HasErrors
    // to be false.
    EXPECT_EQ(r.HasErrors(), std::any_of(c.diagnostics.begin(), c.diagnostics.end(),
                                         [](const ExpectedDiagnostic& d) {
                                             return d.severity == Severity::Error;
                                         }));
    ASSERT_EQ(r.declarations.has_value(), c.usable);
    // Without declarations there is nothing to read below, and dereferencing the empty optional
    // would be undefined.
    if (!c.usable) {
        return;
    }
    std::vector<std::string> names;
    // At gives the names by index, and comparing the whole lists also checks that declaration
    // order is kept and that no extra name got in.
    for (std::size_t i = 0; i < r.declarations->Size(); ++i) {
        names.emplace_back(r.declarations->At(i).Name());
    }
    EXPECT_EQ(names, c.declared);
}

TEST(Load, AWellFormedFileLoadsWhole) {
    // Covers the optional parts in one text: a doc alone, an empty declaration, values with a
    // space or with nothing in them, escaped names and the strict flag.
    const std::string json = "{\n"
                             "  \"variables\": {\n"
                             "    \"LVF_speed\": {\"doc\": \"vehicle speed in km/h\"},\n"
                             "    \"GBB_count\": {},\n"
                             "    \"LBT_mode\": {\"doc\": \"drive mode\", \"values\": [\"auto\", "
                             "\"manual\", \"hello world\", \"\"]},\n"
                             "    \"GBT_n\\u00e4me\": {\"values\": [\"caf\\u00e9\"]}\n"
                             "  },\n"
                             "  \"strict\": true\n"
                             "}\n";
    const LoadResult r = FromJsonText(json, "cexpr.json");
    EXPECT_TRUE(r.diagnostics.empty());
    ASSERT_TRUE(r.declarations);
    const Declarations& d = *r.declarations;
    EXPECT_TRUE(d.Strict());
    ASSERT_EQ(d.Size(), 4u);
    const auto speed = d.Find("LVF_speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->GetKind(), Kind::Numeric);
    // The type follows from the prefix of the name, as the file has no field for it.
    EXPECT_EQ(speed->VarType(), VARTYPE_LVF);
    EXPECT_EQ(speed->Doc(), "vehicle speed in km/h");
    EXPECT_FALSE(speed->HasValues());
    EXPECT_EQ(d.Find("GBB_count")->VarType(), VARTYPE_GBB);
    // A doc left out reads as an empty string, not as an error.
    EXPECT_EQ(d.Find("GBB_count")->Doc(), "");
    const auto mode = d.Find("LBT_mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetKind(), Kind::Text);
    ASSERT_EQ(mode->ValueCount(), 4u);
    EXPECT_EQ(mode->Value(0), "auto");
    EXPECT_EQ(mode->Value(2), "hello world");
    // The empty string is a value like others: it is counted, keeps its place and is found by
    // HasValue.
    EXPECT_EQ(mode->Value(3), "");
    EXPECT_TRUE(mode->HasValue("manual"));
    EXPECT_TRUE(mode->HasValue(""));
    // Values are matched with their case; "auto" does not allow "Auto".
    EXPECT_FALSE(mode->HasValue("Auto"));
    // Names and values are UTF-8 as JSON escapes give them.
    const auto name = d.Find("GBT_n\xC3\xA4me");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->VarType(), VARTYPE_GBT);
    EXPECT_TRUE(name->HasValue("caf\xC3\xA9"));
    EXPECT_FALSE(d.IsDeclared("LVF_Speed"));
    // The prefix is part of the name, so the bare "speed" finds nothing.
    EXPECT_FALSE(d.IsDeclared("speed"));
}

TEST(Load, EachProblemIsReportedAndTheRestLoads) {
    // Positions depend on what is at fault: a bad name, a repeated or unknown key, and values on a
    // numeric variable are placed at the key, while a value of the wrong type is placed at the
    // value itself. The opening {"variables": { takes 15 bytes, so a first name starts in column
    // 16. After "lvf_x": {} and a comma with a space, 13 bytes in all, the next one starts in
    // column 29. A byte order mark adds three, giving 19.
    const std::vector<FileCase> cases = {
        {"a name without a prefix",
         "{\"variables\": {\"speed\": {}, \"LVF_ok\": {}}}",
         {{E, Code::BadName, "/variables/speed", 1, 16}},
         {"LVF_ok"}},
        {"prefixes are case-sensitive",
         "{\"variables\": {\"lvf_x\": {}, \"LVF\": {}, \"LVF_x\": {}}}",
         {{E, Code::BadName, "/variables/lvf_x", 1, 16},
          {E, Code::BadName, "/variables/LVF", 1, 29}},
         {"LVF_x"}},
        {"names no text can write",
         "{\"variables\": {\"LVF_a%%b\": {}, \"LVF_a%\": {}, \"LVF_a% b\": {}}}",
         {{E, Code::BadName, "/variables/LVF_a%%b", 1, 16},
          {E, Code::BadName, "/variables/LVF_a%", 1, 32}},
         {"LVF_a% b"}},
        {"a variable declared twice keeps the first",
         "{\"variables\": {\"LVF_x\": {\"doc\": \"one\"},\n \"LVF_x\": {\"doc\": \"two\"}, "
         "\"LVF_y\": {}}}",
         {{E, Code::DuplicateKey, "/variables/LVF_x", 2, 2}},
         {"LVF_x", "LVF_y"}},
        {"\"variables\" twice keeps the first",
         "{\"variables\": {\"LVF_a\": {}}, \"variables\": {\"LVF_b\": {}}}",
         {{E, Code::DuplicateKey, "/variables", 1, 30}},
         {"LVF_a"}},
        {"\"doc\" twice in one variable",
         "{\"variables\": {\"LVF_a\": {\"doc\": \"x\", \"doc\": \"y\"}}}",
         {{E, Code::DuplicateKey, "/variables/LVF_a/doc", 1, 38}},
         {"LVF_a"}},
        {"values on a numeric variable",
         "{\"variables\": {\"GVF_a\": {\"values\": [\"x\"]}, \"LBT_b\": {\"values\": [\"x\"]}}}",
         {{E, Code::ValuesOnNumeric, "/variables/GVF_a/values", 1, 26}},
         {"GVF_a", "LBT_b"}},
        {"a declaration that is not an object still declares the name",
         "{\"variables\": {\"LVF_a\": \"the doc\", \"LVF_b\": [1], \"LVF_c\": null}}",
         {{E, Code::BadDeclaration, "/variables/LVF_a", 1, 25},
          {E, Code::BadDeclaration, "/variables/LVF_b", 1, 45},
          {E, Code::BadDeclaration, "/variables/LVF_c", 1, 59}},
         {"LVF_a", "LVF_b", "LVF_c"}},
        {"a doc that is not a string",
         "{\"variables\": {\"LVF_a\": {\"doc\": 12.5e3}, \"LVF_b\": {\"doc\": {\"x\": 1}}}}",
         {{E, Code::BadDoc, "/variables/LVF_a/doc", 1, 33},
          {E, Code::BadDoc, "/variables/LVF_b/doc", 1, 59}},
         {"LVF_a", "LVF_b"}},
        {"values that are not an array, or none",
         "{\"variables\": {\"LBT_a\": {\"values\": \"auto\"}, \"LBT_b\": {\"values\": []}}}",
         {{E, Code::BadValues, "/variables/LBT_a/values", 1, 36},
          {E, Code::BadValues, "/variables/LBT_b/values", 1, 65}},
         {"LBT_a", "LBT_b"}},
        {"values that are not strings or that no literal can write",
         "{\"variables\": {\"LBT_a\": {\"values\": [\"auto\", 3, \"ADD\", \"LVF_x\", \"a%%b\", "
         "[\"x\"], \"ok\"]}}}",
         {{E, Code::BadValue, "/variables/LBT_a/values/1", 1, 45},
          {E, Code::BadValue, "/variables/LBT_a/values/2", 1, 48},
          {E, Code::BadValue, "/variables/LBT_a/values/3", 1, 55},
          {E, Code::BadValue, "/variables/LBT_a/values/4", 1, 64},
          {E, Code::BadValue, "/variables/LBT_a/values/5", 1, 72}},
         {"LBT_a"}},
        {"a value listed twice",
         "{\"variables\": {\"LBT_a\": {\"values\": [\"x\", \"y\", \"x\"]}}}",
         {{W, Code::DuplicateValue, "/variables/LBT_a/values/2", 1, 47}},
         {"LBT_a"}},
        {"strict that is not a truth value",
         "{\"strict\": \"yes\", \"variables\": {}}",
         {{E, Code::BadStrict, "/strict", 1, 12}},
         {}},
        {"unknown keys are warnings",
         "{\"variables\": {\"LVF_a\": {\"kind\": \"numeric\"}}, \"varaibles\": {}}",
         {{W, Code::UnknownKey, "/variables/LVF_a/kind", 1, 26},
          {W, Code::UnknownKey, "/varaibles", 1, 47}},
         {"LVF_a"}},
        {"keys are JSON Pointers, escaped",
         "{\"variables\": {\"a/b~c\": {}}}",
         {{E, Code::BadName, "/variables/a~1b~0c", 1, 16}},
         {}},
        {"a key with escaped quotes and backslashes is placed at its opening quote",
         "{\"variables\": {\"LVF_\\\"\\\\\": {}, \"x\\\\\": {}, \"\\\"\": {}}}",
         {{E, Code::BadName, "/variables/x\\", 1, 32}, {E, Code::BadName, "/variables/\"", 1, 43}},
         {"LVF_\"\\"}},
        {"escapes in names", "{\"variables\": {\"\\u004CVF_x\": {}}}", {}, {"LVF_x"}},
        {"lines and columns count bytes, after CR LF too",
         "{\r\n\"variables\": {\r\n  \"caf\xC3\xA9\": {},\r\n\t\"x\": {}}}",
         {{E, Code::BadName, "/variables/caf\xC3\xA9", 3, 3},
          {E, Code::BadName, "/variables/x", 4, 2}},
         {}},
        {"a byte order mark counts as bytes of the first line",
         "\xEF\xBB\xBF{\"variables\": {\"x\": {}}}",
         {{E, Code::BadName, "/variables/x", 1, 19}},
         {}},
    };
    for (const FileCase& c : cases) {
        ExpectCase(c);
    }
}

TEST(Load, FilesThatCannotBeUsedGiveOneErrorAndNoDeclarations) {
    // A syntax error is placed where the parser stopped, which can be past the start of the fault.
    // For a missing comma it is column 20, the closing quote of "LVF_c", which starts in column
    // 14. For the byte E9 in column 24 it is column 25, because E9 opens a three-byte sequence and
    // the quote after it cannot continue one. Declarations read before the error are dropped, but
    // problems found before it stay in the list, as the last case shows.
    const std::vector<FileCase> cases = {
        {"an array", "[1, 2]", {{E, Code::NotAnObject, "", 1, 1}}, {}, false},
        {"a string", "  \"x\"", {{E, Code::NotAnObject, "", 1, 3}}, {}, false},
        {"a number", "\n12", {{E, Code::NotAnObject, "", 2, 1}}, {}, false},
        {"no variables",
         "{\"strict\": true}",
         {{E, Code::NoVariables, "/variables", 1, 1}},
         {},
         false},
        {"variables that are not an object",
         "{\"variables\": [\"LVF_a\"]}",
         {{E, Code::NoVariables, "/variables", 1, 15}},
         {},
         false},
        {"empty", "", {{E, Code::NotJson, "", 1, 1}}, {}, false},
        {"cut short",
         "{\"variables\": {\"LVF_a\": {}}\n",
         {{E, Code::NotJson, "", 2, 1}},
         {},
         false},
        {"a syntax error after good declarations",
         "{\"variables\": {\"LVF_a\": {},\n \"LVF_b\": {} \"LVF_c\": {}}}",
         {{E, Code::NotJson, "", 2, 20}},
         {},
         false},
        {"invalid UTF-8 in a string",
         "{\"variables\": {\"LVF_caf\xE9\": {}}}",
         {{E, Code::NotJson, "", 1, 25}},
         {},
         false},
        {"invalid UTF-8 outside strings", "{\xFF}", {{E, Code::NotJson, "", 1, 2}}, {}, false},
        {"text after the object",
         "{\"variables\": {}} x",
         {{E, Code::NotJson, "", 1, 19}},
         {},
         false},
        {"comments are not JSON",
         "{\"variables\": {} // none\n}",
         {{E, Code::NotJson, "", 1, 18}},
         {},
         false},
        {"problems before the syntax error are kept",
         "{\"variables\": {\"x\": {}, ]",
         {{E, Code::BadName, "/variables/x", 1, 16}, {E, Code::NotJson, "", 1, 25}},
         {},
         false},
    };
    for (const FileCase& c : cases) {
        ExpectCase(c);
    }
}

TEST(Load, ParseErrorsSayWhatWasWrongWithoutTheBytesRead) {
    const LoadResult r = FromJsonText("{\"variables\": {\"LVF_\xE9\xE9\": {}}}", "f");
    ASSERT_EQ(r.diagnostics.size(), 1u);
    const std::string& m = r.diagnostics[0].message;
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(m.rfind("not valid JSON: ", 0), 0u) << m;
    EXPECT_NE(m.find("UTF-8"), std::string::npos) << m;
    // The bytes the parser read are left out, so the message is ASCII here.
    for (const char c : m) {
        // A byte of 0x80 or more fails whether char is signed or not: as a negative number it is
        // below 0x20, as a positive one it is above 0x7E.
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << m;
    }
    EXPECT_EQ(m.find("json.exception"), std::string::npos) << m;
    // The outer brace is missing, so the parser runs out of text, and the message has to say so.
    const LoadResult shortOne = FromJsonText("{\"variables\": {}", "f");
    ASSERT_EQ(shortOne.diagnostics.size(), 1u);
    EXPECT_NE(shortOne.diagnostics[0].message.find("end of input"), std::string::npos);
}

TEST(Load, SpansCoverTheOffendingKeyOrValue) {
    const std::string json = "{\"variables\": {\"speed\": {}, \"LBT_a\": {\"doc\": 42}}}";
    const LoadResult r = FromJsonText(json, "f");
    ASSERT_EQ(r.diagnostics.size(), 2u);
    // Cuts the span out of the text, taking the end as the offset just after the last byte
    // covered.
    const auto bytes = [&](const FileDiagnostic& d) {
        return json.substr(d.start.offset, d.end.offset - d.start.offset);
    };
    // The span of a key includes its quotes.
    EXPECT_EQ(bytes(r.diagnostics[0]), "\"speed\"");
    EXPECT_EQ(bytes(r.diagnostics[1]), "42");
    // The end column is exclusive as well: "42" is two bytes, so the columns differ by two.
    EXPECT_EQ(r.diagnostics[1].end.column - r.diagnostics[1].start.column, 2);
}

TEST(Load, FromStructureAppliesTheFileRules) {
    DeclarationsInput input;
    // A list can hold the same name twice, so the rule for duplicates applies here too.
    // std::nullopt means that no values were given, which is fine, while an empty list is reported
    // as BadValues.
    input.variables = {
        {"LVF_speed", "vehicle speed", std::nullopt},
        {"speed", "", std::nullopt},
        {"LVF_speed", "again", std::nullopt},
        {"GVF_n", "", std::vector<std::string>{"a"}},
        {"LBT_mode", "drive mode", std::vector<std::string>{"auto", "ADD", "auto", "manual"}},
        {"LBT_none", "", std::vector<std::string>{}},
    };
    input.strict = true;
    const LoadResult r = FromStructure(input, "a dict");
    // The diagnostics follow the order of the input, and the index in a pointer is the place in
    // the list as given: the second "auto" is 2 although "ADD" before it is rejected.
    const std::vector<std::pair<Code, std::string>> expected = {
        {Code::BadName, "/variables/speed"},
        {Code::DuplicateKey, "/variables/LVF_speed"},
        {Code::ValuesOnNumeric, "/variables/GVF_n/values"},
        {Code::BadValue, "/variables/LBT_mode/values/1"},
        {Code::DuplicateValue, "/variables/LBT_mode/values/2"},
        {Code::BadValues, "/variables/LBT_none/values"},
    };
    ASSERT_EQ(r.diagnostics.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(CodeName(r.diagnostics[i].code), CodeName(expected[i].first));
        EXPECT_EQ(r.diagnostics[i].key, expected[i].second);
        EXPECT_EQ(r.diagnostics[i].file, "a dict");
        EXPECT_EQ(r.diagnostics[i].start.line, 0);
    }
    ASSERT_TRUE(r.declarations);
    const Declarations& d = *r.declarations;
    EXPECT_TRUE(d.Strict());
    // Of six entries, "speed" and the second LVF_speed are dropped; GVF_n and LBT_none stay
    // declared, but without values.
    ASSERT_EQ(d.Size(), 4u);
    // The first declaration wins, so the doc "again" is not taken over.
    EXPECT_EQ(d.Find("LVF_speed")->Doc(), "vehicle speed");
    EXPECT_FALSE(d.Find("GVF_n")->HasValues());
    EXPECT_FALSE(d.Find("LBT_none")->HasValues());
    const auto mode = d.Find("LBT_mode");
    ASSERT_EQ(mode->ValueCount(), 2u);
    // With "ADD" and the second "auto" left out, "manual" moves from index 3 to index 1.
    EXPECT_EQ(mode->Value(1), "manual");
}

TEST(Load, ReadsFilesAndNamesThemAsGiven) {
    // The seed in the name makes it less likely that runs at the same time share a folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("cexpr_load_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "cexpr.json";
    {
        // The stream lives in a block of its own so that it is closed, and its bytes written out,
        // before Load opens the file.
        std::ofstream out(file, std::ios::binary);
        out << "{\"variables\": {\"LVF_a\": {}, \"b\": {}}}";
    }
    const LoadResult r = Load(file);
    ASSERT_TRUE(r.declarations);
    EXPECT_TRUE(r.declarations->IsDeclared("LVF_a"));
    // The name "b" has no prefix and is there to produce a diagnostic, whose file can then be
    // compared with the path given.
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].file, file.string());

    // A missing file and a folder must end alike, with one CannotRead and no declarations, instead
    // of a folder being read as an empty text and reported as NotJson.
    for (const std::filesystem::path& bad : {dir / "missing.json", dir}) {
        const LoadResult missing = Load(bad);
        EXPECT_FALSE(missing.declarations);
        ASSERT_EQ(missing.diagnostics.size(), 1u);
        EXPECT_EQ(missing.diagnostics[0].code, Code::CannotRead);
        EXPECT_EQ(missing.diagnostics[0].file, bad.string());
        // Nothing was read, so there is no line to name, as with a structure.
        EXPECT_EQ(missing.diagnostics[0].start.line, 0);
        EXPECT_NE(missing.diagnostics[0].message.find("cannot read"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
