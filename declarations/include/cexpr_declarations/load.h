// Loading declarations: from a declarations file (cexpr.json by convention, at the root of a
// project of expressions), from JSON text, or from a plain structure (what a binding builds from
// its own dictionaries). The file looks like this:
//
//   {"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"},
//                  "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}},
//    "strict": false}
//
// A variable's kind comes from its prefix, as in the language. A problem with one member (a name
// without a prefix, a duplicate key, "values" on a numeric variable, a wrong type, an unknown
// key) is reported with the file, the member's JSON Pointer and its line and column, and the rest
// still loads. A file that cannot be read, is not JSON, or has no "variables" object gives one
// error and no declarations. Nothing recurses on the nesting of the file, and the file's size
// and nesting cost memory in proportion only. Problems are values; only std::bad_alloc leaves a
// call (and std::length_error past four billion names or values).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_LOAD_H
#define CEXPR_DECLARATIONS_LOAD_H

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_declarations {

// The conventional name of a declarations file.
inline constexpr const char* kFileName = "cexpr.json";

struct LoadResult {
    // Nothing when the source could not be used at all (see above); then `diagnostics` says why.
    std::optional<Declarations> declarations;
    // The source's own problems, in the order of the source.
    std::vector<FileDiagnostic> diagnostics;

    // Whether any of the diagnostics is an error.
    bool HasErrors() const;
};

// Reads and loads a file; its path, as given, names it in the diagnostics.
LoadResult Load(const std::filesystem::path& path);

// Loads JSON text; `fileName` names it in the diagnostics.
LoadResult FromJsonText(std::string_view json, const std::string& fileName);

// One variable of a plain structure: its full name (prefix included), its documentation and, for
// a text variable, the values it may take (none: any text).
struct VariableDeclaration {
    std::string name;
    std::string doc;
    std::optional<std::vector<std::string>> values;
};

struct DeclarationsInput {
    std::vector<VariableDeclaration> variables;
    bool strict = false;
};

// Builds declarations from a structure, with the checks a file gets: names with a prefix that a
// text can write, each name once, values only on text variables. Diagnostics name the source as
// `sourceName` and have no line; their keys are "/variables/NAME" as in a file. Always gives
// declarations.
LoadResult FromStructure(const DeclarationsInput& input, const std::string& sourceName);

} // namespace cexpr_declarations

#endif
