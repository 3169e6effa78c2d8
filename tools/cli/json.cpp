// JSON text from byte strings. Most bytes of an expression need no escape, so the escaper copies
// runs of them, testing eight bytes at a time, and looks at single bytes only around the rest.
//
// SPDX-License-Identifier: MIT
#include "json.h"

#include "common/utf8.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace cexpr_tool {

namespace {

// The bytes that stand for themselves in a JSON string: printable ASCII (DEL included, which JSON
// does not ask to escape) but '"' and '\'.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether some byte of the word is zero.
constexpr std::uint64_t HasZero(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// Whether some byte of the eight needs more than a copy: a control byte, '"', '\' or a byte of a
// multi-byte sequence (which must be checked for well-formed UTF-8).
bool NeedsCare(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const std::uint64_t below20 = (v - kOnes * 0x20) & ~v & kHighs;
    return ((v & kHighs) | below20 | HasZero(v ^ (kOnes * '"')) | HasZero(v ^ (kOnes * '\\'))) != 0;
}

const char kHexDigits[] = "0123456789abcdef";

// Appends the escape of a control byte, '"' or '\'.
void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    const char escape[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

bool AppendJsonString(std::string& out, std::string_view bytes) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    bool lossy = false;
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = i;
        while (run + 8 <= size && !NeedsCare(data + run)) {
            run += 8;
        }
        while (run < size && kPlain[static_cast<unsigned char>(data[run])]) {
            ++run;
        }
        out.append(data + i, run - i);
        if (run == size) {
            break;
        }
        const auto c = static_cast<unsigned char>(data[run]);
        if (c < 0x80) {
            AppendEscape(out, c);
            i = run + 1;
            continue;
        }
        const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, run);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            lossy = true;
            i = run + 1;
        } else {
            out.append(data + run, n);
            i = run + n;
        }
    }
    return lossy;
}

void AppendHex(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    char* p = &out[at];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *p++ = kHexDigits[byte >> 4];
        *p++ = kHexDigits[byte & 0xF];
    }
}

void AppendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void JsonWriter::Key(std::string_view key) {
    if (!m_bFirst) {
        m_Out += ',';
    }
    m_bFirst = false;
    m_Out += '"';
    m_Out += key;
    m_Out += "\":";
}

JsonWriter& JsonWriter::Text(std::string_view key, std::string_view bytes) {
    Key(key);
    m_Out += '"';
    const bool lossy = AppendJsonString(m_Out, bytes);
    m_Out += '"';
    if (lossy) {
        m_Out += ",\"";
        m_Out += key;
        m_Out += "_hex\":\"";
        AppendHex(m_Out, bytes);
        m_Out += '"';
    }
    return *this;
}

JsonWriter& JsonWriter::Int(std::string_view key, long long value) {
    Key(key);
    AppendInt(m_Out, value);
    return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
    Key(key);
    m_Out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null(std::string_view key) {
    Key(key);
    m_Out += "null";
    return *this;
}

JsonWriter& JsonWriter::Span(std::string_view key, C_Expr_Span span) {
    Key(key);
    m_Out += '[';
    AppendInt(m_Out, span.start);
    m_Out += ',';
    AppendInt(m_Out, span.end);
    m_Out += ']';
    return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view key, std::string_view json) {
    Key(key);
    m_Out += json;
    return *this;
}

} // namespace cexpr_tool
