// Growth and trimming of the grammar's frame stack.
//
// SPDX-License-Identifier: MIT
#include "syntaxer/frame_stack.h"

#include "buffer_policy.h"

#include <algorithm>

// Doubles the block when a push finds the stack full, first from the 64 inline entries to 128 on
// the heap, and falls back to the inline array when a cleared stack's block exceeds the kept
// bound.
void C_Expr_FrameStack::Grow() {
    const std::size_t capacity = m_Capacity * 2;
    std::unique_ptr<Entry[]> block(new Entry[capacity]);
    std::copy(m_pBase, m_pBase + m_Size, block.get());
    // Frees any previous heap block, so the copy must come first.
    m_Heap = std::move(block);
    m_pBase = m_Heap.get();
    m_Capacity = capacity;
}

void C_Expr_FrameStack::ReleaseBeyondBound() {
    if (m_Capacity * sizeof(Entry) > g_KeptCapacityBytes) {
        // Clear has already set the size to 0, so no entries need copying back.
        m_Heap.reset();
        m_pBase = m_Inline;
        m_Capacity = InlineEntries;
    }
}
