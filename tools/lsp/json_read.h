// Reads a message body as JSON. The protocol's messages are read here rather than by the JSON
// library's own parser because a didOpen carries a whole document in one string: this reader
// scans strings a word at a time and makes each string once, at its final size, so that a large
// document is read quickly and held once. It is strict JSON (RFC 8259: UTF-8, no comments, no
// trailing commas), keeps no recursion on the depth of the text, and gives numbers the types
// the JSON library gives them: an integer as a signed or unsigned 64-bit value when it fits, any
// other number as a double (out of range: an infinity).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_JSON_READ_H
#define CEXPR_LSP_JSON_READ_H

#include <nlohmann/json.hpp>

#include <string>

namespace cexpr_lsp {

// Parses `text` into `value`; false (and `value` unspecified) when it is not one JSON value. The
// first long string that is a member of an object (a document's text) is decoded in the text's
// own buffer and takes it, so that a message and its document are not held at once: move the
// message in.
bool ReadJson(std::string text, nlohmann::json& value);

} // namespace cexpr_lsp

#endif
