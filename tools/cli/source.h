// Where a text came from: the N-th text argument, or a line of a file or of standard input; and
// how diagnostics and JSON objects name that place.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_SOURCE_H
#define CEXPR_CLI_SOURCE_H

#include "json.h"

#include "common/byte_buffer.h"

#include <string>

namespace cexpr_tool {

struct Source {
    // 0 for a line of a file; otherwise the text is the argument with this number, from 1.
    int argument = 0;
    // The file as given ("-" for standard input), kept alive by the caller; null for an argument.
    const std::string* file = nullptr;
    int line = 0;

    static Source Argument(int n) { return {n, nullptr, 0}; }
    static Source Line(const std::string& file, int line) { return {0, &file, line}; }

    bool IsLine() const { return argument == 0; }

    // "<arg N>", "FILE:LINE" or "<stdin>:LINE", followed by ":COLUMN" when column > 0.
    std::string Location(int column) const;
    // Adds "arg": N, or "file" and "line", to a JSON object.
    void AddTo(JsonWriter& object) const;
};

// Source::AddTo for the many lines of a few files: the file's field is escaped once, and kept
// while the lines come from that file.
class PlaceFields {
public:
    void AddTo(JsonWriter& object, const Source& source);

private:
    std::string m_File;
    bool m_bMade = false;
    // ,"file":"..." and its "file_hex" when the name is not UTF-8
    cexpr_common::ByteBuffer m_FileFields;
};

} // namespace cexpr_tool

#endif
