// Columns as the client counts them. The protocol counts characters in UTF-16 code units unless
// both sides agree on UTF-8 bytes; lines of a document are bytes and need not be UTF-8. Here a
// well-formed UTF-8 sequence is one unit (two outside the BMP) and every byte that is not part of
// one counts as one unit, as the U+FFFD that replaces it does.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_POSITIONS_H
#define CEXPR_LSP_POSITIONS_H

#include <cstdint>
#include <string_view>

namespace cexpr_lsp {

enum class Encoding { Utf8, Utf16 };

// A place in a document as the client gives it, in the negotiated encoding; both are in
// [0, 2^31) once read through ReadPosition.
struct Position {
    std::int64_t line = 0;
    std::int64_t character = 0;
};

// Converts byte offsets of one line to columns and back. Queries in increasing order cost the
// bytes between them, so a line's tokens convert in one pass; a query behind the last one starts
// again from the line's beginning.
class ColumnMap {
public:
    ColumnMap(std::string_view line, Encoding encoding) : m_Line(line), m_Encoding(encoding) {}

    // The column of a byte offset (clamped to the line); an offset inside a character gives the
    // column of that character.
    int Column(int byteOffset);
    // The byte offset of a column (clamped to the line); a column inside a character (the second
    // half of a surrogate pair) gives the offset of that character.
    int Offset(int column);

private:
    void Rewind();
    // Advances over one character when it fits below the byte limit and the column limit.
    bool Step(int byteLimit, int columnLimit);

    std::string_view m_Line;
    Encoding m_Encoding;
    int m_Byte = 0;
    int m_Column = 0;
};

} // namespace cexpr_lsp

#endif
