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

// Writes the escape of a control byte, '"' or '\'.
char* WriteEscape(char* at, unsigned char c) {
    char shortForm = 0;
    switch (c) {
    case '"':
        shortForm = '"';
        break;
    case '\\':
        shortForm = '\\';
        break;
    case '\b':
        shortForm = 'b';
        break;
    case '\f':
        shortForm = 'f';
        break;
    case '\n':
        shortForm = 'n';
        break;
    case '\r':
        shortForm = 'r';
        break;
    case '\t':
        shortForm = 't';
        break;
    default:
        break;
    }
    *at++ = '\\';
    if (shortForm != 0) {
        *at++ = shortForm;
        return at;
    }
    const char escape[] = {'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
    std::memcpy(at, escape, sizeof escape);
    return at + sizeof escape;
}

// The end of the run of bytes from `i` that stand for themselves.
std::size_t PlainRunEnd(const char* data, std::size_t i, std::size_t size) {
    while (i + 8 <= size && !NeedsCare(data + i)) {
        i += 8;
    }
    while (i < size && kPlain[static_cast<unsigned char>(data[i])]) {
        ++i;
    }
    return i;
}

// The byte at `i`, which does not stand for itself, written into `at` (at most 6 bytes); returns
// how many bytes of the input it took.
std::size_t WriteSpecial(std::string_view bytes, std::size_t i, char*& at, bool& lossy) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
        at = WriteEscape(at, c);
        return 1;
    }
    const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
    if (n == 0) {
        std::memcpy(at, "\xEF\xBF\xBD", 3); // U+FFFD
        at += 3;
        lossy = true;
        return 1;
    }
    std::memcpy(at, bytes.data() + i, n);
    at += n;
    return n;
}

} // namespace

char* WriteJsonString(char* at, std::string_view bytes, bool& lossy) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t run = PlainRunEnd(data, i, size);
        std::memcpy(at, data + i, run - i);
        at += run - i;
        if (run == size) {
            break;
        }
        i = run + WriteSpecial(bytes, run, at, lossy);
    }
    return at;
}

char* WriteHex(char* at, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *at++ = kHexDigits[byte >> 4];
        *at++ = kHexDigits[byte & 0xF];
    }
    return at;
}

char* WriteInt(char* at, long long value) {
    // Most integers here are small positions, written two digits at a time from a table.
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233"
        "34353637383940414243444546474849505152535455565758596061626364656667"
        "6869707172737475767778798081828384858687888990919293949596979899";
    if (value < 0 || value >= 10000) {
        return std::to_chars(at, at + 20, value).ptr;
    }
    const auto v = static_cast<unsigned>(value);
    if (v < 10) {
        *at = static_cast<char>('0' + v);
        return at + 1;
    }
    if (v < 100) {
        std::memcpy(at, kPairs + 2 * v, 2);
        return at + 2;
    }
    if (v < 1000) {
        *at = static_cast<char>('0' + v / 100);
        std::memcpy(at + 1, kPairs + 2 * (v % 100), 2);
        return at + 3;
    }
    std::memcpy(at, kPairs + 2 * (v / 100), 2);
    std::memcpy(at + 2, kPairs + 2 * (v % 100), 2);
    return at + 4;
}

void AppendHex(ByteBuffer& out, std::string_view bytes) {
    out.Commit(WriteHex(out.Reserve(2 * bytes.size()), bytes));
}

void AppendInt(ByteBuffer& out, long long value) {
    out.Commit(WriteInt(out.Reserve(20), value));
}

namespace {

char* WriteBytes(char* at, std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// The most a key takes: quotes, colon and the comma before it.
std::size_t KeyRoom(std::string_view key) {
    return key.size() + 4;
}

} // namespace

char* JsonWriter::WriteKey(char* at, std::string_view key) {
    if (!m_bFirst) {
        *at++ = ',';
    }
    m_bFirst = false;
    *at++ = '"';
    at = WriteBytes(at, key);
    *at++ = '"';
    *at++ = ':';
    return at;
}

JsonWriter& JsonWriter::Text(std::string_view key, std::string_view bytes) {
    // Room for the worst case: every byte escaped, and its hexadecimal.
    const std::size_t most = 2 * KeyRoom(key) + 8 + (kJsonBytesPerByte + 2) * bytes.size();
    char* at = WriteKey(m_Out.Reserve(most), key);
    *at++ = '"';
    bool lossy = false;
    at = WriteJsonString(at, bytes, lossy);
    *at++ = '"';
    if (lossy) {
        at = WriteBytes(at, ",\"");
        at = WriteBytes(at, key);
        at = WriteBytes(at, "_hex\":\"");
        at = WriteHex(at, bytes);
        *at++ = '"';
    }
    m_Out.Commit(at);
    return *this;
}

JsonWriter& JsonWriter::Int(std::string_view key, long long value) {
    m_Out.Commit(WriteInt(WriteKey(m_Out.Reserve(KeyRoom(key) + 20), key), value));
    return *this;
}

JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
    return Raw(key, value ? "true" : "false");
}

JsonWriter& JsonWriter::Null(std::string_view key) {
    return Raw(key, "null");
}

JsonWriter& JsonWriter::Span(std::string_view key, C_Expr_Span span) {
    char* at = WriteKey(m_Out.Reserve(KeyRoom(key) + 44), key);
    *at++ = '[';
    at = WriteInt(at, span.start);
    *at++ = ',';
    at = WriteInt(at, span.end);
    *at++ = ']';
    m_Out.Commit(at);
    return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view key, std::string_view json) {
    m_Out.Commit(WriteBytes(WriteKey(m_Out.Reserve(KeyRoom(key) + json.size()), key), json));
    return *this;
}

JsonWriter& JsonWriter::Fields(std::string_view fields) {
    if (m_bFirst) {
        fields.remove_prefix(1);
    }
    m_bFirst = false;
    m_Out += fields;
    return *this;
}

} // namespace cexpr_tool
