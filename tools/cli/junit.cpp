// Writing the JUnit document.
//
// SPDX-License-Identifier: MIT
#include "junit.h"

#include "common/utf8.h"

#include <cstddef>

namespace cexpr_tool {

namespace {

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t Decode(std::string_view bytes, std::size_t at, std::size_t length) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and spoil
    // the shifts.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        // The masks drop the marker bits of the lead byte and of each later byte. For C3 A9 that
        // is 3 << 6 | 0x29, which gives 0xE9.
        return (b(0) & 0x1FU) << 6 | (b(1) & 0x3FU);
    case 3:
        return (b(0) & 0x0FU) << 12 | (b(1) & 0x3FU) << 6 | (b(2) & 0x3FU);
    default:
        break;
    }
    // Every length but 1 to 3 ends here, so callers must rule out 0 first.
    return (b(0) & 0x07U) << 18 | (b(1) & 0x3FU) << 12 | (b(2) & 0x3FU) << 6 | (b(3) & 0x3FU);
}

// The gaps leave out the surrogates, U+FFFE and U+FFFF. No upper bound is tested, since
// well-formed UTF-8 stops at U+10FFFF.
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Always four characters: byte 0x1B becomes \x1B.
void AppendEscapedByte(cexpr_common::ByteBuffer& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(escaped, sizeof escaped);
}

void AppendCount(cexpr_common::ByteBuffer& out, const char* name, std::size_t count) {
    out += ' ';
    out += name;
    out += "=\"";
    out += std::to_string(count);
    out += '"';
}

// The name is written unescaped and must be a valid XML name; only the value may hold arbitrary
// bytes.
void AppendAttribute(cexpr_common::ByteBuffer& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendXmlText(out, value, true);
    out += '"';
}

struct Counts {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
};

// A case adds to `tests` and to at most one of the other two, so failures and errors never
// overlap.
Counts CountOf(const JUnitSuite& suite) {
    Counts c;
    for (const JUnitCase& t : suite.cases) {
        ++c.tests;
        c.failures += t.status == JUnitCase::Status::Failed ? 1 : 0;
        c.errors += t.status == JUnitCase::Status::Error ? 1 : 0;
    }
    return c;
}

void AppendCounts(cexpr_common::ByteBuffer& out, const Counts& c) {
    AppendCount(out, "tests", c.tests);
    AppendCount(out, "failures", c.failures);
    AppendCount(out, "errors", c.errors);
}

} // namespace

void AppendXmlText(cexpr_common::ByteBuffer& out, std::string_view bytes, bool attribute) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = cexpr_common::Utf8SequenceLength(bytes, i);
        // The length is tested first because Decode cannot take 0. Only one byte is consumed, and
        // the next is judged afresh: U+FFFF (EF BF BF) comes out as \xEF\xBF\xBF, its last two
        // bytes being stray continuation bytes by then.
        if (length == 0 || !IsXmlChar(Decode(bytes, i, length))) {
            AppendEscapedByte(out, static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        // The first byte is enough to choose by: all the cases are ASCII, which never begins a
        // longer sequence, so those go whole to the default.
        switch (bytes[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        // XML forbids "]]>" in character data, and escaping each '>' keeps it out.
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            // A reader would take CR LF in character data as LF.
            out += "&#13;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out.append(bytes.data() + i, length);
            break;
        }
        i += length;
    }
}

// The root's start tag carries the totals, so all suites are counted before anything is written.
// With no suites the document is an empty root with three zeros.
void AppendJUnit(cexpr_common::ByteBuffer& out, const std::vector<JUnitSuite>& suites) {
    Counts all;
    for (const JUnitSuite& suite : suites) {
        const Counts c = CountOf(suite);
        all.tests += c.tests;
        all.failures += c.failures;
        all.errors += c.errors;
    }
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"cexpr test\"";
    AppendCounts(out, all);
    out += ">\n";
    for (const JUnitSuite& suite : suites) {
        out += "  <testsuite";
        AppendAttribute(out, "name", suite.name);
        AppendCounts(out, CountOf(suite));
        out += ">\n";
        for (const JUnitCase& t : suite.cases) {
            out += "    <testcase";
            AppendAttribute(out, "name", t.name);
            AppendAttribute(out, "classname", t.classname);
            if (t.status == JUnitCase::Status::Passed) {
                out += "/>\n";
                continue;
            }
            // Whatever is neither Passed nor Failed is written as an error, so a new status needs
            // a choice both here and in CountOf.
            const char* element = t.status == JUnitCase::Status::Failed ? "failure" : "error";
            out += ">\n      <";
            out += element;
            AppendAttribute(out, "message", t.message);
            out += '>';
            // No line end or indentation is put around the details, as it would become part of
            // their text.
            AppendXmlText(out, t.details);
            out += "</";
            out += element;
            out += ">\n    </testcase>\n";
        }
        // Follows the suite's cases, and is likewise written without padding inside the element.
        if (!suite.output.empty()) {
            out += "    <system-out>";
            AppendXmlText(out, suite.output);
            out += "</system-out>\n";
        }
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
}

} // namespace cexpr_tool
