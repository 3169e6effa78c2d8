// Shapes of the protocol's JSON that every handler shares: the error codes of JSON-RPC and the
// protocol, the one checked way of reading a field (every integer goes through ReadInteger, so
// a value of the wrong type or out of its range is an invalid-params error, never a conversion),
// and positions and ranges written as JSON text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_PROTOCOL_H
#define CEXPR_LSP_PROTOCOL_H

#include "json_out.h"
#include "positions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace cexpr_lsp {

using Json = nlohmann::json;

namespace error_code {
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;
constexpr int kRequestCancelled = -32800;
} // namespace error_code

// A handler's failure that becomes the response's error (or, for a notification, a log message).
struct RequestError {
    int code;
    std::string message;
};

// The protocol's integer (32 bits, signed) and uinteger (31 bits) ranges.
constexpr std::int64_t kIntegerMin = INT32_MIN;
constexpr std::int64_t kIntegerMax = INT32_MAX;

// The member `key` of an object, or nullptr when `object` is not an object or has no such member.
const Json* Find(const Json& object, const char* key);
Json* Find(Json& object, const char* key);
// The same, but a missing member is an invalid-params error naming `key`.
const Json& Require(const Json& object, const char* key);
Json& Require(Json& object, const char* key);
// A string; anything else is an invalid-params error naming `what`.
const std::string& ReadString(const Json& value, const char* what);
// An integer in [min, max]: a JSON number with no fractional part (1e2 is 100). Anything else,
// other types, fractions and values out of the range included, is an invalid-params error.
std::int64_t ReadInteger(const Json& value, const char* what, std::int64_t min = kIntegerMin,
                         std::int64_t max = kIntegerMax);
// {"line": uinteger, "character": uinteger}.
Position ReadPosition(const Json& position);

// {"line":L,"character":C}.
void WritePosition(JsonOut& out, std::size_t line, int column);
// A range on one line between two byte offsets, as columns of `columns`' line (queries in
// increasing order are cheapest).
void WriteRange(JsonOut& out, std::size_t line, ColumnMap& columns, int startByte, int endByte);

// The dump of a JSON value, with bytes that are not UTF-8 replaced rather than thrown on.
std::string Dump(const Json& value);

} // namespace cexpr_lsp

#endif
