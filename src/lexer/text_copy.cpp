// Assignment of the lexer's text copy, with its bounded growth.
//
// SPDX-License-Identifier: MIT
#include "lexer/text_copy.h"

#include "lexer/lexer.h"

#include <algorithm>
#include <cstring>

void C_Expr_TextCopy::AssignBeyondInline(const char* text, std::size_t size) {
    if (m_Heap != nullptr && m_Capacity > size && m_Capacity > g_KeptCapacityBytes) {
        m_Size = 0;
        m_Heap.reset();
        m_pData = m_Inline;
        m_Capacity = g_InlineBytes;
    }
    if (size > m_Capacity) {
        // Doubling up to the kept bound: texts that grow a little from run to run do not
        // allocate every time; beyond it the exact size, which a repeated long text finds again.
        const std::size_t capacity = std::max(size, std::min(2 * m_Capacity, g_KeptCapacityBytes));
        std::unique_ptr<char[]> block(new char[capacity + g_PaddingBytes]);
        m_Heap = std::move(block);
        m_pData = m_Heap.get();
        m_Capacity = capacity;
    }
    if (size > 0) {
        std::memcpy(m_pData, text, size);
    }
    std::memset(m_pData + size, 0, g_PaddingBytes);
    m_Size = size;
}
