// Byte offsets and client columns of a line, with a cursor that moves forward.
//
// SPDX-License-Identifier: MIT
#include "positions.h"

#include "common/utf8.h"

namespace cexpr_lsp {

// Walks a line one character at a time, with m_Byte and m_Column always naming the same character
// boundary, so both must be reset or advanced together. Column and Offset rewind only when asked
// for a place behind the cursor; with UTF-8 they only clamp, as bytes are the columns.
void ColumnMap::Rewind() {
    m_Byte = 0;
    m_Column = 0;
}

bool ColumnMap::Step(int byteLimit, int columnLimit) {
    const std::string_view rest = m_Line.substr(static_cast<std::size_t>(m_Byte));
    const int length = static_cast<int>(cexpr_common::Utf8SequenceLength(rest, 0));
    // A length of 0 marks a byte outside any well-formed sequence: it advances one byte and one
    // column.
    const int bytes = length == 0 ? 1 : length;
    const int columns = length == 4 ? 2 : 1;
    if (m_Byte + bytes > byteLimit || m_Column + columns > columnLimit) {
        return false;
    }
    m_Byte += bytes;
    m_Column += columns;
    return true;
}

int ColumnMap::Column(int byteOffset) {
    const int lineSize = static_cast<int>(m_Line.size());
    const int target = byteOffset < 0 ? 0 : (byteOffset > lineSize ? lineSize : byteOffset);
    if (m_Encoding == Encoding::Utf8) {
        return target;
    }
    if (target < m_Byte) {
        Rewind();
    }
    // No character takes more than two columns, so only the byte limit can stop this walk.
    while (m_Byte < target && Step(target, m_Column + 2)) {
    }
    return m_Column;
}

int ColumnMap::Offset(int column) {
    const int lineSize = static_cast<int>(m_Line.size());
    if (m_Encoding == Encoding::Utf8) {
        return column < 0 ? 0 : (column > lineSize ? lineSize : column);
    }
    const int target = column < 0 ? 0 : column;
    if (target < m_Column) {
        Rewind();
    }
    while (m_Byte < lineSize && m_Column < target && Step(lineSize, target)) {
    }
    return m_Byte;
}

} // namespace cexpr_lsp
