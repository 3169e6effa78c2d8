// Positions and ranges as JSON, and the one way messages are written.
//
// SPDX-License-Identifier: MIT
#include "protocol.h"

namespace cexpr_lsp {

Json MakePosition(std::size_t line, int column) {
    return Json{{"line", line}, {"character", column}};
}

Json MakeRange(std::size_t line, std::string_view text, int startByte, int endByte,
               Encoding encoding) {
    ColumnMap columns(text, encoding);
    const int start = columns.Column(startByte);
    const int end = columns.Column(endByte);
    return Json{{"start", MakePosition(line, start)}, {"end", MakePosition(line, end)}};
}

Position ReadPosition(const Json& position) {
    if (!position.is_object() || !position.contains("line") || !position.contains("character") ||
        !position["line"].is_number_integer() || !position["character"].is_number_integer()) {
        throw RequestError{error_code::kInvalidParams, "a position needs a line and a character"};
    }
    Position result;
    result.line = position["line"].get<long>();
    result.character = position["character"].get<long>();
    return result;
}

std::string Dump(const Json& message) {
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace cexpr_lsp
