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
#include <cstring>
#include <string>
#include <string_view>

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

inline char* WriteSmallInt(char* at, long long value) {
    if (value == -1) {
        at[0] = '-';
        at[1] = '1';
        return at + 2;
    }
    if (value < 0 || value >= 1000) {
        return WriteInt(at, value);
    }
    const auto v = static_cast<unsigned>(value);
    if (v < 10) {
        *at = static_cast<char>('0' + v);
        return at + 1;
    }
    if (v < 100) {
        std::memcpy(at, json_detail::kDigitPairs + 2 * v, 2);
        return at + 2;
    }
    *at = static_cast<char>('0' + v / 100);
    std::memcpy(at + 1, json_detail::kDigitPairs + 2 * (v % 100), 2);
    return at + 3;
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
