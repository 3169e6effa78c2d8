// Compiler-style diagnostics with optional ANSI colour: bold location and message, red errors,
// magenta warnings, cyan notes, green markers.
#include "diagnostic.h"

#include "utf8.h"

#include <vector>

namespace cexpr_tool {

namespace {

// Prints a diagnostic as a heading line and, when it is marked, the text it is about with a marker
// line under it. Show turns the raw bytes into their printed form and a width for each original
// byte. MarkerLine needs those widths because the marker's positions are byte offsets, while the
// caret and tildes have to line up with terminal columns. Colour codes are put round finished
// strings, so they do not disturb the alignment.
const char* const kBold = "\x1b[1m";
const char* const kRed = "\x1b[1;31m";
const char* const kMagenta = "\x1b[1;35m";
const char* const kCyan = "\x1b[1;36m";
const char* const kGreen = "\x1b[1;32m";
const char* const kReset = "\x1b[0m";

// The shown form of each byte and the terminal columns it takes: the bytes of a UTF-8 sequence
// show as one character in one column (its first byte carries it, the others take none).
struct Shown {
    std::string text;
    std::vector<int> width; // per byte of the original text
};

Shown Show(std::string_view text) {
    Shown s;
    s.width.assign(text.size(), 0);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text, i);
        const auto byte = static_cast<unsigned char>(text[i]);
        // Just this one byte is escaped and skipped, so decoding starts afresh at the next one. A
        // newline becomes \x0A here too, which keeps the text on a single line above its marker.
        if (n == 0 || byte < 0x20 || byte == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(byte));
            s.text += buffer;
            s.width[i] = 4;
            ++i;
            continue;
        }
        s.text.append(text.substr(i, n));
        s.width[i] = 1;
        i += n;
    }
    return s;
}

int Columns(const Shown& s, int from, int to) {
    int columns = 0;
    for (int i = from; i < to && i < static_cast<int>(s.width.size()); ++i) {
        columns += s.width[static_cast<std::size_t>(i)];
    }
    return columns;
}

// Walks the bytes from the underline's start or the caret, whichever comes first, to one past the
// end, so that a caret at the end of the text still gets a column. For "a + b" with the caret at 2
// and the underline from 0 to 5 the result is "~~^~~".
std::string MarkerLine(const Shown& s, const Marker& m) {
    const int size = static_cast<int>(s.width.size());
    std::string line;
    const int first = m.underlineStart < m.caret ? m.underlineStart : m.caret;
    line.append(static_cast<std::size_t>(Columns(s, 0, first)), ' ');
    for (int i = first; i <= size; ++i) {
        const int columns = i < size ? s.width[static_cast<std::size_t>(i)] : 1;
        if (i == m.caret) {
            line += '^';
            // A caret on an escaped byte fills its four columns as "^~~~"; on a byte of width 0 it
            // still prints one '^'.
            line.append(static_cast<std::size_t>(columns > 0 ? columns - 1 : 0), '~');
        } else if (i >= m.underlineStart && i < m.underlineEnd) {
            line.append(static_cast<std::size_t>(columns), '~');
        } else if (i > m.caret && i >= m.underlineEnd) {
            break;
        } else {
            line.append(static_cast<std::size_t>(columns), ' ');
        }
    }
    return line;
}

} // namespace

std::string ShowText(std::string_view text) {
    return Show(text).text;
}

void WriteDiagnostic(std::FILE* out, bool colour, const Diagnostic& d) {
    const char* label = "error";
    const char* hue = kRed;
    if (d.severity == Severity::Warning) {
        label = "warning";
        hue = kMagenta;
    } else if (d.severity == Severity::Note) {
        label = "note";
        hue = kCyan;
    }
    if (colour) {
        std::fprintf(out, "%s%s: %s%s:%s %s%s%s\n", kBold, d.location.c_str(), hue, label, kReset,
                     kBold, d.message.c_str(), kReset);
    } else {
        std::fprintf(out, "%s: %s: %s\n", d.location.c_str(), label, d.message.c_str());
    }
    if (!d.marked) {
        return;
    }
    const Shown shown = Show(d.text);
    std::fwrite(shown.text.data(), 1, shown.text.size(), out);
    std::fputc('\n', out);
    const std::string marker = MarkerLine(shown, d.marker);
    if (colour) {
        std::fprintf(out, "%s%s%s\n", kGreen, marker.c_str(), kReset);
    } else {
        std::fprintf(out, "%s\n", marker.c_str());
    }
}

} // namespace cexpr_tool
