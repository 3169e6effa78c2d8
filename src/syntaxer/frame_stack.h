// The explicit stack on which the grammar's rules run. Each frame is a continuation: what the rule
// that called ParseExpression still has to do once that expression has been parsed ("close the
// bracket, then the closing step in this context", "stamp the kind of a numeric comparison"). A run
// of equal frames pushed at once (the opening brackets of one context in a row) is one entry with
// a count, so that nested brackets cost one entry, and a pop of such an entry only counts down.
// The first entries lie inside the syntaxer itself, so that ordinary texts need no heap at all,
// the rest in a heap block that grows by doubling. Clearing the stack at the end of a run keeps a
// heap block only up to the bounded capacity, so memory stays proportional to the current text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_SYNTAXER_FRAME_STACK_H
#define CEXPR_SYNTAXER_FRAME_STACK_H

#include "always_inline.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// What a rule does when the expression it called returns without error.
enum class C_Expr_Continuation : std::uint8_t {
    // ParseExpression's bracket: Expect(TOKEN_CBRA), then the closing step in the frame's context.
    CloseBracket,
    // ParseOperator's comparison and logical operators: the kind becomes the operator's result,
    // and ParseOperator returns.
    StampNumComparison,
    StampTextComparison,
    StampLogical,
};

// One pending continuation and the context of the rule that pushed it (a C_Expr_Kind).
struct C_Expr_ParseFrame {
    C_Expr_Continuation then;
    std::uint8_t context;
};

class C_Expr_FrameStack {
public:
    C_Expr_FrameStack() : m_pBase(m_Inline), m_Size(0), m_Capacity(InlineEntries) {}
    C_Expr_FrameStack(const C_Expr_FrameStack&) = delete;
    C_Expr_FrameStack& operator=(const C_Expr_FrameStack&) = delete;

    bool Empty() const { return m_Size == 0; }
    // May throw std::bad_alloc when the stack must grow; the stack is then unchanged.
    CEXPR_ALWAYS_INLINE void Push(C_Expr_ParseFrame frame) {
        if (m_Size == m_Capacity) {
            Grow();
        }
        m_pBase[m_Size++] = {frame, 1};
    }
    // Pushes `count` equal frames (at least one), as few entries as the count's width allows.
    CEXPR_ALWAYS_INLINE void PushRun(C_Expr_ParseFrame frame, std::size_t count) {
        while (count > MaxRun) {
            PushEntry(frame, MaxRun);
            count -= MaxRun;
        }
        PushEntry(frame, static_cast<std::uint16_t>(count));
    }
    // Takes the top frame off; the stack is not empty.
    CEXPR_ALWAYS_INLINE C_Expr_ParseFrame Pop() {
        Entry& top = m_pBase[m_Size - 1];
        if (--top.count == 0) {
            --m_Size;
        }
        return top.frame;
    }
    // True where the stack is not empty and its top frame is the given one.
    CEXPR_ALWAYS_INLINE bool TopIs(C_Expr_ParseFrame frame) const {
        if (m_Size == 0) {
            return false;
        }
        const C_Expr_ParseFrame top = m_pBase[m_Size - 1].frame;
        return top.then == frame.then && top.context == frame.context;
    }
    // Empties the stack, giving back a heap block beyond the kept bound.
    void Clear() {
        m_Size = 0;
        if (m_Heap != nullptr) {
            ReleaseBeyondBound();
        }
    }

private:
    // A frame and how many times it is on the stack in a row.
    struct Entry {
        C_Expr_ParseFrame frame;
        std::uint16_t count;
    };
    static constexpr std::size_t InlineEntries = 64;
    static constexpr std::uint16_t MaxRun = 0xFFFF;

    CEXPR_ALWAYS_INLINE void PushEntry(C_Expr_ParseFrame frame, std::uint16_t count) {
        if (m_Size == m_Capacity) {
            Grow();
        }
        m_pBase[m_Size++] = {frame, count};
    }
    void Grow();
    void ReleaseBeyondBound();

    Entry* m_pBase;
    std::size_t m_Size;
    std::size_t m_Capacity;
    std::unique_ptr<Entry[]> m_Heap;
    Entry m_Inline[InlineEntries];
};

#endif
