// The rules of a declarations source, whatever its format: a file read as JSON and a structure
// from a binding declare their variables through one session, which checks each name and value
// with the core, builds the model, and words the diagnostics. The caller says where each member
// is (its JSON Pointer and, in a file, its bytes).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_LOAD_SESSION_H
#define CEXPR_DECLARATIONS_LOAD_SESSION_H

#include "cexpr_declarations/load.h"

#include "file_places.h"
#include "words.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cexpr_declarations::detail {

// A member of the source: its JSON Pointer and, when the source is a file, its bytes.
struct Member {
    std::string key;
    std::size_t start = 0;
    std::size_t end = 0;
};

// "/variables/a~1b" for the keys "variables" and "a/b".
std::string PointerTo(std::string_view parent, std::string_view key);

class LoadSession {
public:
    // `text` is the file's text, whose lines place the diagnostics; nothing for a structure.
    LoadSession(std::string source, std::optional<std::string_view> text);

    // Declares a variable; false when it is not declared (a bad name, or one declared before),
    // which the session has reported.
    bool BeginVariable(std::string_view name, const Member& where);
    // For the variable begun last.
    void SetDoc(std::string_view doc);
    // The kind of the variable begun last.
    Kind CurrentKind() const { return m_CurrentKind; }
    // Adds a value to the variable begun last, reporting a value that no text can write or that
    // is listed already.
    void AddValue(std::string_view value, const Member& where);
    // "values" on the variable begun last when it is numeric, and an empty "values".
    void ValuesOnNumeric(const Member& where);
    void EmptyValues(const Member& where);
    void SetStrict(bool strict) { m_Builder.SetStrict(strict); }

    void Report(Severity severity, Code code, const Member& where, std::string message);

    // The result; without declarations when `usable` is false.
    LoadResult Finish(bool usable);

private:
    std::string m_Source;
    std::optional<FilePlaces> m_Places;
    WordReader m_Words;
    DeclarationsBuilder m_Builder;
    Kind m_CurrentKind = Kind::Numeric;
    std::string m_CurrentName;
    LoadResult m_Result;
};

} // namespace cexpr_declarations::detail

#endif
