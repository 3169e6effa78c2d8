// Fuzz target of the cases-file loader of `cexpr test`: the input is a cases file. Besides not
// crashing, the loader must agree with nlohmann's own parser on whether the input is JSON; place
// every problem in the file at the line and column of its offset; account for every case it
// counts (read, or given exactly one problem); and, for a JSON file whose "cases" is an array,
// count its elements and read each case it keeps as nlohmann's document has it.
//
// SPDX-License-Identifier: MIT
#include "cases_file.h"
#include "failure_names.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using cexpr_tool::CasesFile;

[[noreturn]] void Fail(const char* what, const std::string& input) {
    std::fprintf(stderr, "cexpr fuzz check failed: %s\ninput (%zu bytes): ", what, input.size());
    for (const char c : input) {
        std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

void Expect(bool holds, const char* what, const std::string& input) {
    if (!holds) {
        Fail(what, input);
    }
}

void ExpectPlace(const cexpr_tool::FilePlace& place, const std::string& input) {
    Expect(place.offset <= input.size(), "a problem lies past the end of the file", input);
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < place.offset; ++i) {
        if (input[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    Expect(place.line == line, "a problem's line is wrong", input);
    Expect(place.column == static_cast<int>(place.offset - lineStart + 1),
           "a problem's column is wrong", input);
}

// The value nlohmann's document gives, as the loader takes it.
bool SameValue(const nlohmann::json& j, const cexpr_eval::Value& v) {
    if (j.is_boolean()) {
        return v == cexpr_eval::Value(j.get<bool>());
    }
    if (j.is_string()) {
        return v == cexpr_eval::Value(j.get<std::string>());
    }
    if (j.is_number_unsigned()) {
        return v == cexpr_eval::Value(static_cast<double>(j.get<std::uint64_t>()));
    }
    if (j.is_number_integer()) {
        return v == cexpr_eval::Value(static_cast<double>(j.get<std::int64_t>()));
    }
    return j.is_number() && v == cexpr_eval::Value(j.get<double>());
}

void CheckCase(const nlohmann::json& j, const cexpr_tool::TestCase& c, const std::string& input) {
    Expect(j.is_object(), "a case that is not an object was read", input);
    Expect(j.contains("expect"), "a case without \"expect\" was read", input);
    if (j.contains("expression")) {
        Expect(!j.contains("file") && !j.contains("line"), "a case with both forms was read",
               input);
        Expect(j["expression"] == c.expression, "an expression was read wrong", input);
    } else {
        Expect(j["file"] == c.file && j["line"] == c.line, "a file and line were read wrong",
               input);
    }
    const nlohmann::json& expect = j["expect"];
    if (expect.is_object()) {
        Expect(c.expect.failure && expect.size() == 1 &&
                   expect["failure"] == cexpr_eval::FailureName(c.expect.kind),
               "a failure was read wrong", input);
    } else {
        Expect(!c.expect.failure && SameValue(expect, c.expect.value),
               "an expected value was read wrong", input);
    }
    const std::size_t variables = j.contains("variables") ? j["variables"].size() : 0;
    Expect(c.variables.size() == variables, "the variables were read wrong", input);
    for (const auto& [name, value] : c.variables) {
        Expect(SameValue(j["variables"][name], value), "a variable was read wrong", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const CasesFile file = cexpr_tool::ReadCasesFile(input);
    bool notJson = false;
    std::set<int> problemCases;
    for (const cexpr_tool::CasesProblem& p : file.problems) {
        ExpectPlace(p.place, input);
        Expect(!p.message.empty(), "a problem without a message", input);
        notJson = notJson || p.message.rfind("not valid JSON", 0) == 0;
        if (p.number > 0) {
            Expect(problemCases.insert(p.number).second, "a case has two problems", input);
        }
    }
    const bool accepted = nlohmann::json::accept(input);
    Expect(accepted != notJson, "the loader and nlohmann disagree on whether this is JSON", input);
    int last = 0;
    for (const cexpr_tool::TestCase& c : file.cases) {
        Expect(c.number > last && c.number <= file.count, "cases out of order", input);
        Expect(problemCases.count(c.number) == 0, "a case with a problem was read", input);
        ExpectPlace(c.place, input);
        last = c.number;
    }
    if (!accepted) {
        return 0;
    }
    Expect(file.cases.size() + problemCases.size() == static_cast<std::size_t>(file.count),
           "a case is neither read nor reported", input);
    // With "cases" given twice the document keeps the last, the loader the first.
    int casesKeys = 0;
    const nlohmann::json document = nlohmann::json::parse(
        input, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            if (depth == 1 && event == nlohmann::json::parse_event_t::key && parsed == "cases") {
                ++casesKeys;
            }
            return true;
        });
    // The document cannot say which cases the loader read from the first of two.
    if (casesKeys > 1) {
        Expect(!file.problems.empty(), "\"cases\" given twice is no problem", input);
        return 0;
    }
    if (!document.is_object() || !document.contains("cases") || !document["cases"].is_array()) {
        Expect(file.cases.empty() && !file.problems.empty(),
               "a file without a \"cases\" array has cases, or no problem", input);
        return 0;
    }
    const nlohmann::json& cases = document["cases"];
    Expect(static_cast<std::size_t>(file.count) == cases.size(), "the cases were miscounted",
           input);
    for (const cexpr_tool::TestCase& c : file.cases) {
        CheckCase(cases[static_cast<std::size_t>(c.number) - 1], c, input);
    }
    return 0;
}
