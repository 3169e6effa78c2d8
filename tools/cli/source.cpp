// Names of the places texts come from.
//
// SPDX-License-Identifier: MIT
#include "source.h"

namespace cexpr_tool {

std::string Source::Location(int column) const {
    std::string location;
    if (argument > 0) {
        location = "<arg " + std::to_string(argument) + ">";
    } else {
        // Reads through `file`, which is null only for an argument, handled above.
        location = (*file == "-" ? std::string("<stdin>") : *file) + ":" + std::to_string(line);
    }
    if (column > 0) {
        location += ":" + std::to_string(column);
    }
    return location;
}

void Source::AddTo(JsonWriter& object) const {
    if (argument > 0) {
        object.Int("arg", argument);
    } else {
        object.Text("file", *file).Int("line", line);
    }
}

void PlaceFields::AddTo(JsonWriter& object, const Source& source) {
    // An argument has no file, so it must leave before `source.file` is dereferenced below.
    if (!source.IsLine()) {
        source.AddTo(object);
        return;
    }
    // The flag covers the first call: m_File starts empty and would match an empty file name
    // before any fields exist. Names are compared by content, so two strings with equal text share
    // the cached field.
    if (!m_bMade || *source.file != m_File) {
        m_File = *source.file;
        m_FileFields.clear();
        JsonWriter fields(m_FileFields);
        fields.Text("file", m_File);
        m_FileFields[0] = ','; // in place of the writer's opening brace
        m_bMade = true;
    }
    object.Fields(m_FileFields.view()).Int("line", source.line);
}

} // namespace cexpr_tool
