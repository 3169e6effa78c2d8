// Placing offsets, going on from the last one.
//
// SPDX-License-Identifier: MIT
#include "file_places.h"

#include <algorithm>
#include <climits>

namespace cexpr_declarations::detail {

FilePlace FilePlaces::At(std::size_t offset) {
    offset = std::min(offset, m_Text.size());
    if (offset < m_Offset) {
        // Out of order: count again from the start.
        m_Offset = 0;
        m_LineStart = 0;
        m_Line = 1;
    }
    for (; m_Offset < offset; ++m_Offset) {
        if (m_Text[m_Offset] == '\n') {
            m_LineStart = m_Offset + 1;
            if (m_Line < INT_MAX) {
                ++m_Line;
            }
        }
    }
    const std::size_t column = offset - m_LineStart + 1;
    return {offset, m_Line, column < INT_MAX ? static_cast<int>(column) : INT_MAX};
}

} // namespace cexpr_declarations::detail
