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

#include "byte_buffer.h"

#include "report/parse_report.h"

#include <string>
#include <string_view>

namespace cexpr_tool {

class JsonWriter {
public:
    // Opens an object at the end of `out`.
    explicit JsonWriter(ByteBuffer& out) : m_Out(out) { m_Out += '{'; }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Keys are the tool's own words, written as they are (and much shorter than a field's block).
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

private:
    // Writes the key, after a comma unless it is the first.
    char* WriteKey(char* at, std::string_view key);

    ByteBuffer& m_Out;
    bool m_bFirst = true;
};

// Appends the bytes in lowercase hexadecimal.
void AppendHex(ByteBuffer& out, std::string_view bytes);

void AppendInt(ByteBuffer& out, long long value);

// Written into room that the caller has made big enough (for a JSON string six bytes for each
// byte, for hexadecimal two, for an integer 20); each returns the end of what it wrote. A JSON
// string's contents are written without the quotes, and `lossy` is set when some byte was not
// part of well-formed UTF-8 and became U+FFFD.
char* WriteJsonString(char* at, std::string_view bytes, bool& lossy);
char* WriteHex(char* at, std::string_view bytes);
char* WriteInt(char* at, long long value);
inline constexpr std::size_t kJsonBytesPerByte = 6;

} // namespace cexpr_tool

#endif
