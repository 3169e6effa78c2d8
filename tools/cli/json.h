// Writes the one-line JSON objects that the tool prints with --json, straight into an output
// buffer, the fields in the order they are written.
//
// Texts are byte strings, not necessarily UTF-8. A text is written as a JSON string in which
// well-formed UTF-8 passes through and every byte that is not part of well-formed UTF-8 becomes
// U+FFFD; when that happened, the object also holds the field "<key>_hex" with the exact bytes in
// lowercase hexadecimal. So the JSON is always valid, and "<key>_hex", when present, gives the
// bytes back exactly. Within a string only '"', '\' and the control bytes below 0x20 are escaped
// ("\n", "\t", ... and "\u001b" for those without a short form).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_JSON_H
#define CEXPR_CLI_JSON_H

#include "common/byte_buffer.h"

#include "report/parse_report.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The test of a short text looks at sixteen bytes at once where SSE2 is there, and at two words of
// eight elsewhere (CEXPR_PORTABLE_SCAN builds that form on any machine, as for the lexer).
#if defined(__SSE2__) && !defined(CEXPR_PORTABLE_SCAN)
#define CEXPR_JSON_SSE2 1
#include <emmintrin.h>
#endif

namespace cexpr_tool {

class JsonWriter {
public:
    // Opens an object at the end of `out`.
    explicit JsonWriter(cexpr_common::ByteBuffer& out) : m_Out(out) { m_Out += '{'; }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Keys are the tool's own words, written as they are.
    JsonWriter& Text(std::string_view key, std::string_view bytes);
    JsonWriter& Int(std::string_view key, long long value);
    JsonWriter& Bool(std::string_view key, bool value);
    JsonWriter& Null(std::string_view key);
    // [start, end]
    JsonWriter& Span(std::string_view key, C_Expr_Span span);
    // A value already written as JSON (a number in its final form).
    JsonWriter& Raw(std::string_view key, std::string_view json);
    // Fields already written as JSON, each after a comma: ,"key":value...
    JsonWriter& Fields(std::string_view fields);
    // Closes the object and ends the line.
    void End() { m_Out += "}\n"; }
    // Closes an object that stands inside another value.
    void Close() { m_Out += '}'; }

private:
    // Writes the key, after a comma unless it is the first.
    char* WriteKey(char* at, std::string_view key);
    // The most a key takes: quotes, colon and the comma before it.
    static std::size_t KeyRoom(std::string_view key) { return key.size() + 4; }

    cexpr_common::ByteBuffer& m_Out;
    bool m_bFirst = true;
};

// Appends the bytes in lowercase hexadecimal.
void AppendHex(cexpr_common::ByteBuffer& out, std::string_view bytes);

void AppendInt(cexpr_common::ByteBuffer& out, long long value);

// Written into room that the caller has made big enough (for a JSON string six bytes for each
// byte, for hexadecimal two, for an integer 20); each returns the end of what it wrote. A JSON
// string's contents are written without the quotes, and `lossy` is set when some byte was not
// part of well-formed UTF-8 and became U+FFFD.
char* WriteJsonString(char* at, std::string_view bytes, bool& lossy);
char* WriteHex(char* at, std::string_view bytes);
char* WriteInt(char* at, long long value);
inline constexpr std::size_t kJsonBytesPerByte = 6;

// The same for the short texts and small numbers that most fields hold, without a call.
namespace json_detail {
// The bytes that stand for themselves in a JSON string: printable ASCII (DEL included, which JSON
// does not ask to escape) but '"' and '\'.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}
inline constexpr std::array<bool, 256> kPlain = MakePlainTable();
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "4748495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293"
    "949596979899";

// 0 to 999 in decimal: three bytes, the digits first, then how many digits there are.
constexpr std::array<std::array<char, 4>, 1000> MakeSmallNumbers() {
    std::array<std::array<char, 4>, 1000> numbers{};
    for (int v = 0; v < 1000; ++v) {
        auto& n = numbers[static_cast<std::size_t>(v)];
        const int digits = v < 10 ? 1 : v < 100 ? 2 : 3;
        for (int d = digits - 1, rest = v; d >= 0; --d, rest /= 10) {
            n[static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
        }
        n[3] = static_cast<char>(digits);
    }
    return numbers;
}
inline constexpr std::array<std::array<char, 4>, 1000> kSmallNumbers = MakeSmallNumbers();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each byte of the word that needs more than a copy: a control byte, '"', '\' or
// a byte of a multi-byte sequence (which must be checked for well-formed UTF-8). A byte after
// one that needs care may be marked too, never a byte before the first.
inline std::uint64_t CareBits(std::uint64_t v) {
    const auto zeroIn = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    const std::uint64_t below20 = (v - kOnes * 0x20) & ~v & kHighs;
    return (v & kHighs) | below20 | zeroIn(v ^ (kOnes * '"')) | zeroIn(v ^ (kOnes * '\\'));
}

// Sixteen bytes of all ones then sixteen of zeros: the eight bytes from [16 - n] keep the first n
// bytes of a word and those from [24 - n] the first n - 8 of the next (none when n < 8), in memory
// order whatever the machine's byte order.
inline constexpr unsigned char kKeepFirst[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline std::uint64_t Load(const void* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether the first n (at most 16) of the sixteen bytes at p all stand for themselves.
inline bool FirstArePlain(const char* p, std::size_t n) {
#if defined(CEXPR_JSON_SSE2)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed, the bytes from 0x80 up are below 0x20 too.
    const __m128i care = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    return (static_cast<unsigned>(_mm_movemask_epi8(care)) & ((1U << n) - 1)) == 0;
#else
    return ((CareBits(Load(p)) & Load(kKeepFirst + 16 - n)) |
            (CareBits(Load(p + 8)) & Load(kKeepFirst + 24 - n))) == 0;
#endif
}
} // namespace json_detail

inline char* WriteShortJsonString(char* at, std::string_view bytes, bool& lossy) {
    if (bytes.size() <= 16) {
        char* written = at;
        for (const char c : bytes) {
            if (!json_detail::kPlain[static_cast<unsigned char>(c)]) {
                return WriteJsonString(at, bytes, lossy);
            }
            *written++ = c;
        }
        return written;
    }
    return WriteJsonString(at, bytes, lossy);
}

// The same, where a text of at most 16 bytes that needs no escape is copied as one move of 16
// bytes, without a test per byte. `readable` is how many bytes may be read from bytes.data() (at
// least its size): the move reads 16 whatever the text's length, so a text with fewer after it
// takes the path above. The room must hold 16 bytes, also for a shorter text.
inline char* WriteShortJsonString(char* at, std::string_view bytes, std::size_t readable,
                                  bool& lossy) {
    const std::size_t n = bytes.size();
    if (n <= 16 && readable >= 16 && json_detail::FirstArePlain(bytes.data(), n)) {
        std::memcpy(at, bytes.data(), 16);
        return at + n;
    }
    return WriteShortJsonString(at, bytes, lossy);
}

// 0 to 999 as one move of four bytes from a table (the fourth lands in the room past the digits);
// the room must allow 20 bytes, as for any integer.
inline char* WriteSmallInt(char* at, long long value) {
    if (static_cast<unsigned long long>(value) < 1000) {
        const auto& n = json_detail::kSmallNumbers[static_cast<std::size_t>(value)];
        std::memcpy(at, n.data(), 4);
        return at + n[3];
    }
    return WriteInt(at, value);
}

// The writer's fields are inline, so that a key's length is known where it is written.
namespace json_detail {
inline char* WriteBytes(char* at, std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}
} // namespace json_detail

inline char* JsonWriter::WriteKey(char* at, std::string_view key) {
    if (!m_bFirst) {
        *at++ = ',';
    }
    m_bFirst = false;
    *at++ = '"';
    at = json_detail::WriteBytes(at, key);
    *at++ = '"';
    *at++ = ':';
    return at;
}

inline JsonWriter& JsonWriter::Text(std::string_view key, std::string_view bytes) {
    // Room for the worst case: every byte escaped, and its hexadecimal.
    const std::size_t most = 2 * KeyRoom(key) + 8 + (kJsonBytesPerByte + 2) * bytes.size();
    char* at = WriteKey(m_Out.Reserve(most), key);
    *at++ = '"';
    bool lossy = false;
    at = WriteShortJsonString(at, bytes, lossy);
    *at++ = '"';
    if (lossy) {
        at = json_detail::WriteBytes(at, ",\"");
        at = json_detail::WriteBytes(at, key);
        at = json_detail::WriteBytes(at, "_hex\":\"");
        at = WriteHex(at, bytes);
        *at++ = '"';
    }
    m_Out.Commit(at);
    return *this;
}

inline JsonWriter& JsonWriter::Int(std::string_view key, long long value) {
    m_Out.Commit(WriteSmallInt(WriteKey(m_Out.Reserve(KeyRoom(key) + 20), key), value));
    return *this;
}

inline JsonWriter& JsonWriter::Raw(std::string_view key, std::string_view json) {
    m_Out.Commit(
        json_detail::WriteBytes(WriteKey(m_Out.Reserve(KeyRoom(key) + json.size()), key), json));
    return *this;
}

inline JsonWriter& JsonWriter::Bool(std::string_view key, bool value) {
    return Raw(key, value ? "true" : "false");
}

inline JsonWriter& JsonWriter::Null(std::string_view key) {
    return Raw(key, "null");
}

inline JsonWriter& JsonWriter::Span(std::string_view key, C_Expr_Span span) {
    char* at = WriteKey(m_Out.Reserve(KeyRoom(key) + 44), key);
    *at++ = '[';
    at = WriteSmallInt(at, span.start);
    *at++ = ',';
    at = WriteSmallInt(at, span.end);
    *at++ = ']';
    m_Out.Commit(at);
    return *this;
}

inline JsonWriter& JsonWriter::Fields(std::string_view fields) {
    if (m_bFirst) {
        fields.remove_prefix(1);
    }
    m_bFirst = false;
    m_Out += fields;
    return *this;
}

} // namespace cexpr_tool

#endif
