// Byte offsets and client columns of a line, with a cursor that moves forward.
//
// SPDX-License-Identifier: MIT
#include "positions.h"

namespace cexpr_lsp {

int Utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < static_cast<std::size_t>(length)) {
        return 0;
    }
    if (at(1) < low || at(1) > high) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (at(static_cast<std::size_t>(i)) < 0x80 || at(static_cast<std::size_t>(i)) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void ColumnMap::Rewind() {
    m_Byte = 0;
    m_Column = 0;
}

bool ColumnMap::Step(int byteLimit, int columnLimit) {
    const std::string_view rest = m_Line.substr(static_cast<std::size_t>(m_Byte));
    const int length = Utf8SequenceLength(rest);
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
