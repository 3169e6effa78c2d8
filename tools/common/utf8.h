// Recognises well-formed UTF-8 in byte strings that need not be UTF-8: the tool shows texts on a
// terminal and writes them into JSON with it, and the language server counts columns with it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_COMMON_UTF8_H
#define CEXPR_COMMON_UTF8_H

#include <cstddef>
#include <string_view>

namespace cexpr_common {

// The length of the well-formed UTF-8 sequence that starts at bytes[i] (1 for ASCII), or 0 when
// the byte there does not start one: a stray continuation byte, a truncated or overlong sequence,
// a surrogate, or a code point above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i);

} // namespace cexpr_common

#endif
