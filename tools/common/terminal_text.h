// How a text of bytes, which need not be UTF-8, shows on a terminal: which bytes are escaped as
// \xNN (control bytes C0 and DEL, the C1 controls and the bidirectional embeddings, overrides and
// isolates written in UTF-8, and every byte that is not part of well-formed UTF-8), and how many
// columns each character takes (two for East Asian wide and fullwidth characters and most emoji,
// none for combining marks and other zero-width characters, one otherwise).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_COMMON_TERMINAL_TEXT_H
#define CEXPR_COMMON_TERMINAL_TEXT_H

#include "common/byte_buffer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cexpr_common {

// One character of a text as the terminal shows it.
struct Glyph {
    std::size_t length = 0; // bytes of the text it stands for
    int columns = 0;
    bool escaped = false; // shown as \xNN for each of its bytes
};

// A byte that shows as itself in one column.
inline bool IsPlainAscii(char c) {
    return c >= 0x20 && c < 0x7F;
}

// The character that starts at bytes[i] (i < size).
Glyph GlyphAt(std::string_view bytes, std::size_t i);

// Appends the glyph's shown form.
void AppendShown(ByteBuffer& out, std::string_view bytes, std::size_t i, const Glyph& g);

// The text with every byte that a terminal would not show plainly escaped as \xNN.
std::string ShowText(std::string_view text);
// The same, appended to `out`.
void AppendShownText(ByteBuffer& out, std::string_view text);

// The columns a code point takes on a terminal: 0, 1 or 2.
int CodePointColumns(char32_t c);

} // namespace cexpr_common

#endif
