// JSON strings from byte strings, and the objects the tool prints.
#include "json.h"

#include "utf8.h"

#include <cstdio>

namespace cexpr_tool {

// Builds JSON text by appending to strings. JsonString quotes and escapes a byte string, writes
// U+FFFD for each byte that is not part of well-formed UTF-8, and reports through lossy, unless it
// is null, whether that happened. The JsonObject methods that add a member go through Key, which
// takes care of the commas, and return the object so that calls can be chained.
std::string JsonString(std::string_view bytes, bool* lossy) {
    std::string out = "\"";
    bool replaced = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            replaced = true;
            ++i;
            continue;
        }
        const char c = bytes[i];
        if (n > 1) {
            out.append(bytes.substr(i, n));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
        i += n;
    }
    if (lossy != nullptr) {
        *lossy = replaced;
    }
    return out + "\"";
}

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

void JsonObject::Key(std::string_view key) {
    // A comma is due once the body holds more than an opening brace. Keys already written are not
    // looked up, so a repeated key appears twice.
    if (m_Body.size() > 1) {
        m_Body += ',';
    }
    m_Body += JsonString(key);
    m_Body += ':';
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view bytes) {
    bool lossy = false;
    const std::string value = JsonString(bytes, &lossy);
    Key(key);
    m_Body += value;
    // The replaced bytes cannot be recovered from the value, so a second member carries the whole
    // text in hex: key "text" with the single byte FF gives U+FFFD under "text" and "ff" under
    // "text_hex".
    if (lossy) {
        Key(std::string(key) + "_hex");
        m_Body += '"' + Hex(bytes) + '"';
    }
    return *this;
}

JsonObject& JsonObject::Int(std::string_view key, long long value) {
    Key(key);
    m_Body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    Key(key);
    m_Body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
    Key(key);
    m_Body += "null";
    return *this;
}

JsonObject& JsonObject::Span(std::string_view key, C_Expr_Span span) {
    return Raw(key, "[" + std::to_string(span.start) + "," + std::to_string(span.end) + "]");
}

// The value goes in unescaped, so it must be one complete JSON value, such as the "[3,7]" that
// Span passes.
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    Key(key);
    m_Body += json;
    return *this;
}

} // namespace cexpr_tool
