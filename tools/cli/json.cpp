// JSON objects from byte strings. nlohmann-json refuses strings that are not UTF-8, so every text
// passes through ValidUtf8 first and the dump never meets one.
//
// SPDX-License-Identifier: MIT
#include "json.h"

#include "common/utf8.h"

#include <cmath>

namespace cexpr_tool {

std::string ValidUtf8(std::string_view bytes, bool* lossy) {
    std::string out;
    out.reserve(bytes.size());
    bool replaced = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            replaced = true;
            ++i;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    if (lossy != nullptr) {
        *lossy = replaced;
    }
    return out;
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

JsonObject& JsonObject::Text(std::string_view key, std::string_view bytes) {
    bool lossy = false;
    m_Object[std::string(key)] = ValidUtf8(bytes, &lossy);
    if (lossy) {
        m_Object[std::string(key) + "_hex"] = Hex(bytes);
    }
    return *this;
}

JsonObject& JsonObject::Int(std::string_view key, long long value) {
    m_Object[std::string(key)] = value;
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    m_Object[std::string(key)] = value;
    return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
    m_Object[std::string(key)] = nullptr;
    return *this;
}

JsonObject& JsonObject::Span(std::string_view key, C_Expr_Span span) {
    m_Object[std::string(key)] = {span.start, span.end};
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, double value) {
    // Below 2^53 every integer is exact, and written without a fraction ("5", not "5.0").
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0) {
        m_Object[std::string(key)] = static_cast<long long>(value);
    } else {
        m_Object[std::string(key)] = value;
    }
    return *this;
}

std::string JsonObject::Str() const {
    return m_Object.dump();
}

} // namespace cexpr_tool
