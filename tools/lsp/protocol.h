// Shapes of the protocol's JSON that every request handler shares: positions, ranges and the
// error codes of JSON-RPC and the protocol.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_PROTOCOL_H
#define CEXPR_LSP_PROTOCOL_H

#include "document.h"

#include <nlohmann/json.hpp>

#include <string_view>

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

// A handler's failure that becomes the response's error.
struct RequestError {
    int code;
    std::string message;
};

// {"line": L, "character": C}, with C the column of a byte offset of the line.
Json MakePosition(std::size_t line, int column);
// A range on one line between two byte offsets.
Json MakeRange(std::size_t line, std::string_view text, int startByte, int endByte,
               Encoding encoding);
// Reads a position; throws RequestError (invalid params) when it is not one.
Position ReadPosition(const Json& position);

// The dump of a message, with bytes that are not UTF-8 replaced rather than thrown on.
std::string Dump(const Json& message);

} // namespace cexpr_lsp

#endif
