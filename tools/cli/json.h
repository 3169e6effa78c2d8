// Builds the one-line JSON objects that the tool prints with --json, with nlohmann-json, keeping
// the fields in the order they are added.
//
// Texts are byte strings, not necessarily UTF-8. A text is written as a JSON string in which
// well-formed UTF-8 passes through and every byte that is not part of well-formed UTF-8 becomes
// U+FFFD; when that happened, the object also holds the field "<key>_hex" with the exact bytes in
// lowercase hexadecimal. So the JSON is always valid, and "<key>_hex", when present, gives the
// bytes back exactly.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_JSON_H
#define CEXPR_CLI_JSON_H

#include "report/parse_report.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace cexpr_tool {

class JsonObject {
public:
    JsonObject& Text(std::string_view key, std::string_view bytes);
    JsonObject& Int(std::string_view key, long long value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    // [start, end]
    JsonObject& Span(std::string_view key, C_Expr_Span span);
    // A finite number: an integer when it is one that a double holds exactly.
    JsonObject& Number(std::string_view key, double value);
    // The object, "{...}", without a line end.
    std::string Str() const;

private:
    nlohmann::ordered_json m_Object = nlohmann::ordered_json::object();
};

// The bytes as well-formed UTF-8, with U+FFFD for every byte that is not part of well-formed
// UTF-8. Sets *lossy when that happened.
std::string ValidUtf8(std::string_view bytes, bool* lossy = nullptr);

std::string Hex(std::string_view bytes);

} // namespace cexpr_tool

#endif
