// Fuzz target of the declarations loader: the input is a cexpr.json. Besides not crashing, the
// load must agree with nlohmann's own parser (its document, keeping the first of duplicate keys)
// on whether the input is JSON with an object at the top and, when it is, on the names under
// "variables"; every diagnostic must lie in the file, at the line and column of its
// offset; every declared name and value must be one a text can write and be found again; and
// texts using the names, exact and misspelt, are checked against the result.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cexpr_declarations;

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

// The line and column of an offset, counted plainly.
void ExpectPlace(const FilePlace& place, const std::string& input) {
    Expect(place.offset <= input.size(), "a diagnostic lies past the end of the file", input);
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < place.offset; ++i) {
        if (input[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    Expect(place.line == line, "a diagnostic's line is wrong", input);
    Expect(place.column == static_cast<int>(place.offset - lineStart + 1),
           "a diagnostic's column is wrong", input);
}

// Whether "%%word%%" is exactly one token of the kind.
bool OneWord(const std::string& word, C_Expr_Tokens a, C_Expr_Tokens b) {
    const std::string text = "%%" + word + "%%";
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report);
    return report.tokens.size() == 1 &&
           (report.tokens[0].token == a || report.tokens[0].token == b) &&
           static_cast<std::size_t>(report.tokens[0].span.end) == text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const LoadResult r = FromJsonText(input, "fuzz.json");

    bool notJson = false;
    bool notAnObject = false;
    for (const FileDiagnostic& d : r.diagnostics) {
        Expect(d.file == "fuzz.json", "a diagnostic names another file", input);
        Expect(!d.message.empty(), "a diagnostic without a message", input);
        Expect(d.start.offset <= d.end.offset, "a diagnostic ends before it starts", input);
        ExpectPlace(d.start, input);
        ExpectPlace(d.end, input);
        notJson = notJson || d.code == Code::NotJson;
        notAnObject = notAnObject || d.code == Code::NotAnObject;
    }
    // nlohmann's document, keeping the first of duplicate keys as the loader does: the keys seen
    // in the object open at each depth (a new object at a depth starts its own set).
    std::vector<std::set<std::string>> seen;
    const auto firstKeys = [&](int depth, nlohmann::json::parse_event_t event,
                               nlohmann::json& parsed) {
        const auto at = static_cast<std::size_t>(depth);
        if (event == nlohmann::json::parse_event_t::object_start) {
            seen.resize(std::max(seen.size(), at + 2));
            seen[at + 1].clear();
        } else if (event == nlohmann::json::parse_event_t::key) {
            seen.resize(std::max(seen.size(), at + 1));
            return seen[at].insert(parsed.get<std::string>()).second;
        }
        return true;
    };
    nlohmann::json dom;
    bool parsed = true;
    try {
        dom = nlohmann::json::parse(input, firstKeys);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    // A top level that is not an object stops the loader at once, whatever follows it.
    Expect(parsed ? !notJson && notAnObject == !dom.is_object() : notJson || notAnObject,
           "the loader and nlohmann disagree on whether this is JSON", input);
    const bool hasVariables =
        parsed && dom.is_object() && dom.contains("variables") && dom["variables"].is_object();
    Expect(r.declarations.has_value() == hasVariables,
           "declarations exactly when the file is JSON with a \"variables\" object", input);
    if (!r.declarations) {
        Expect(r.HasErrors(), "no declarations without an error", input);
        return 0;
    }
    const Declarations& d = *r.declarations;

    // The names are those keys of "variables" that a text can write as a variable; nlohmann keeps
    // the last of duplicate keys, so the sets compare, not the order.
    std::set<std::string> keys;
    for (const auto& item : dom["variables"].items()) {
        if (OneWord(item.key(), TOKEN_NUMVAR, TOKEN_TEXTVAR)) {
            keys.insert(item.key());
        }
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < d.Size(); ++i) {
        const Variable v = d.At(i);
        const std::string name(v.Name());
        names.insert(name);
        Expect(PrefixOf(name) == v.VarType(), "a name's prefix and kind disagree", input);
        const auto found = d.Find(name);
        Expect(found && found->Index() == i, "a declared name is not found again", input);
        Expect(!v.HasValues() || v.GetKind() == Kind::Text, "values on a numeric variable", input);
        for (std::size_t k = 0; k < v.ValueCount(); ++k) {
            const std::string value(v.Value(k));
            Expect(v.HasValue(value), "a listed value is not found again", input);
            Expect(OneWord(value, TOKEN_TEXT, TOKEN_TEXT), "a value no literal can write", input);
        }
        // Checks that reach the suggestions and the values.
        const std::string word = "%%" + name + "%%";
        Expect(CheckText(word + " %%GT%% 1", d).empty() || v.GetKind() == Kind::Text,
               "a declared numeric variable is reported", input);
        const std::vector<Diagnostic> typo = CheckText("%%" + name + "x%% %%GT%% 1", d);
        Expect(typo.size() <= 1, "more than one finding for one misspelt name", input);
        if (v.GetKind() == Kind::Text) {
            CheckText(word + " %%EQU%% %%" + name.substr(4) + "%%", d);
        }
    }
    Expect(names == keys, "the declared names are not the writable keys of \"variables\"", input);
    return 0;
}
