// Writes diagnostics as compilers do, in the form that editors and CI logs understand:
//
//   LOCATION: error: MESSAGE
//   the text
//          ~~~~^
//
// LOCATION is "FILE:LINE:COLUMN" or "<arg N>:COLUMN" (without ":COLUMN" when there is none). The
// location, the message and the text are shown with control bytes and bytes that are not
// well-formed UTF-8 as \xNN escapes (terminal_text.h), and the marker line is aligned with the
// columns the terminal shows.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_DIAGNOSTIC_H
#define CEXPR_CLI_DIAGNOSTIC_H

#include "common/byte_buffer.h"
#include "common/terminal_text.h"

#include <string>
#include <string_view>

namespace cexpr_tool {

enum class Severity { Error, Warning, Note };

// Under the text: a caret at byte `caret` (which may be the text's length) and tildes under the
// other bytes of [underlineStart, underlineEnd).
struct Marker {
    int caret;
    int underlineStart;
    int underlineEnd;
};

struct Diagnostic {
    std::string location;
    Severity severity;
    std::string message;
    // The text and marker are shown only when `marked`.
    bool marked = false;
    // The caller keeps the text alive while the diagnostic is written.
    std::string_view text;
    Marker marker{0, 0, 0};
};

// Appends the diagnostic, with its line ends.
void AppendDiagnostic(cexpr_common::ByteBuffer& out, bool colour, const Diagnostic& d);

} // namespace cexpr_tool

#endif
