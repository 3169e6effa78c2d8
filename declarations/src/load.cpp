// The three ways in: a file read whole, JSON text, and a structure, which goes through the same
// session as a file, member by member.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/load.h"

#include "json_reader.h"
#include "load_session.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace cexpr_declarations {

// Turns each kind of source into one LoadResult. Load reads a file's bytes and passes them to
// FromJsonText, which hands them to the JSON reader, while FromStructure drives a LoadSession
// itself. Problems with a source come back as diagnostics inside the result, and HasErrors looks
// for Severity::Error alone, so a result with nothing but warnings has no errors.
bool LoadResult::HasErrors() const {
    for (const FileDiagnostic& d : diagnostics) {
        if (d.severity == Severity::Error) {
            return true;
        }
    }
    return false;
}

LoadResult Load(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::string why;
    std::error_code ec;
    // With an error_code a failed query yields false instead of throwing, and the open below then
    // finds the reason. Folders are tested first because some platforms open them as streams and
    // fail only on the read.
    if (std::filesystem::is_directory(path, ec)) {
        why = "it is a folder";
    } else {
        // Cleared so that a nonzero errno after the open comes from this attempt.
        errno = 0;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string text;
            std::vector<char> block(1 << 16);
            // The last block is usually short: read() fails there, but gcount() still tells what
            // arrived. A file of 65,546 bytes is appended as 65,536 and then 10.
            while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
                   in.gcount() > 0) {
                text.append(block.data(), static_cast<std::size_t>(in.gcount()));
            }
            // Reaching the end sets failbit too, so bad() is what separates a read error from a
            // complete read.
            if (!in.bad()) {
                return FromJsonText(text, name);
            }
            why = "a read failed";
        } else {
            why = errno != 0 ? std::strerror(errno) : "it cannot be opened";
        }
    }
    detail::LoadSession session(name, std::nullopt);
    session.Report(Severity::Error, Code::CannotRead, {}, "cannot read the file: " + why);
    return session.Finish(false);
}

LoadResult FromJsonText(std::string_view json, const std::string& fileName) {
    return detail::ReadJson(json, fileName);
}

LoadResult FromStructure(const DeclarationsInput& input, const std::string& sourceName) {
    detail::LoadSession session(sourceName, std::nullopt);
    for (const VariableDeclaration& variable : input.variables) {
        const std::string key = detail::PointerTo("/variables", variable.name);
        // After a bad name the session still refers to the variable before it, so a doc or value
        // passed on now would land there.
        if (!session.BeginVariable(variable.name, {key, 0, 0})) {
            continue;
        }
        session.SetDoc(variable.doc);
        if (!variable.values) {
            continue;
        }
        const std::string valuesKey = key + "/values";
        // Tested before emptiness, so an empty list on a numeric variable gives one report, about
        // its kind.
        if (session.CurrentKind() == Kind::Numeric) {
            session.ValuesOnNumeric({valuesKey, 0, 0});
            continue;
        }
        if (variable.values->empty()) {
            session.EmptyValues({valuesKey, 0, 0});
        }
        for (std::size_t i = 0; i < variable.values->size(); ++i) {
            session.AddValue((*variable.values)[i], {valuesKey + "/" + std::to_string(i), 0, 0});
        }
    }
    session.SetStrict(input.strict);
    // Declarations are kept even when some members were reported, so one bad name does not cost
    // the others.
    return session.Finish(true);
}

} // namespace cexpr_declarations
