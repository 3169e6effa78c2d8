// Compiler-style diagnostics with optional ANSI colour: bold location and message, red errors,
// magenta warnings, cyan notes, green markers.
//
// SPDX-License-Identifier: MIT
#include "diagnostic.h"

#include "common/terminal_text.h"

namespace cexpr_tool {

namespace {

const char* const kBold = "\x1b[1m";
const char* const kRed = "\x1b[1;31m";
const char* const kMagenta = "\x1b[1;35m";
const char* const kCyan = "\x1b[1;36m";
const char* const kGreen = "\x1b[1;32m";
const char* const kReset = "\x1b[0m";

// The line under the text: a caret under the character that holds byte `caret` (or one column
// past the text when the caret is its length), tildes under the characters that hold bytes of the
// underline, each as wide as the character shows.
std::string MarkerLine(std::string_view text, const Marker& m) {
    const std::size_t size = text.size();
    const auto caret = static_cast<std::size_t>(m.caret);
    const auto underlineStart = static_cast<std::size_t>(m.underlineStart);
    const auto underlineEnd = static_cast<std::size_t>(m.underlineEnd);
    std::string line;
    for (std::size_t i = 0; i < size;) {
        const cexpr_common::Glyph g = cexpr_common::IsPlainAscii(text[i])
                                          ? cexpr_common::Glyph{1, 1, false}
                                          : cexpr_common::GlyphAt(text, i);
        const std::size_t end = i + g.length;
        const auto columns = static_cast<std::size_t>(g.columns);
        if (caret >= i && caret < end) {
            line += '^';
            line.append(columns > 0 ? columns - 1 : 0, '~');
        } else if (end > underlineStart && i < underlineEnd) {
            line.append(columns, '~');
        } else if (i > caret && i >= underlineEnd) {
            return line;
        } else {
            line.append(columns, ' ');
        }
        i = end;
    }
    if (caret >= size) {
        line += '^';
    }
    return line;
}

} // namespace

void AppendDiagnostic(cexpr_common::ByteBuffer& out, bool colour, const Diagnostic& d) {
    const char* label = "error";
    const char* hue = kRed;
    if (d.severity == Severity::Warning) {
        label = "warning";
        hue = kMagenta;
    } else if (d.severity == Severity::Note) {
        label = "note";
        hue = kCyan;
    }
    // File names and messages may hold bytes of the input.
    if (colour) {
        out += kBold;
    }
    cexpr_common::AppendShownText(out, d.location);
    out += ": ";
    if (colour) {
        out += hue;
    }
    out += label;
    out += ':';
    if (colour) {
        out += kReset;
    }
    out += ' ';
    if (colour) {
        out += kBold;
    }
    cexpr_common::AppendShownText(out, d.message);
    if (colour) {
        out += kReset;
    }
    out += '\n';
    if (!d.marked) {
        return;
    }
    cexpr_common::AppendShownText(out, d.text);
    out += '\n';
    if (colour) {
        out += kGreen;
    }
    out += MarkerLine(d.text, d.marker);
    if (colour) {
        out += kReset;
    }
    out += '\n';
}

} // namespace cexpr_tool
