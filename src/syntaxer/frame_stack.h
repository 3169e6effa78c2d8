// The explicit stack on which the grammar's rules run: small frames, the first ones inside the
// syntaxer itself so that ordinary texts need no heap at all, the rest in a heap block that grows
// by doubling. Clearing it at the end of a run keeps a heap block only up to a bound, so memory
// stays proportional to the current text.
#ifndef CEXPR_SYNTAXER_FRAME_STACK_H
#define CEXPR_SYNTAXER_FRAME_STACK_H

#include <cstddef>
#include <cstdint>
#include <memory>

// One pending rule call: the rule, the step at which it resumes when the rule it called returns
// (0 on entry), and its argument (a context, or whether a number may start a text chain).
struct C_Expr_ParseFrame {
    std::uint8_t rule;
    std::uint8_t step;
    std::uint8_t arg;
};

class C_Expr_FrameStack {
public:
    C_Expr_FrameStack() : m_pBase(m_Inline), m_Size(0), m_Capacity(g_InlineFrames) {}
    C_Expr_FrameStack(const C_Expr_FrameStack&) = delete;
    C_Expr_FrameStack& operator=(const C_Expr_FrameStack&) = delete;

    bool Empty() const { return m_Size == 0; }
    C_Expr_ParseFrame& Top() { return m_pBase[m_Size - 1]; }
    // May throw std::bad_alloc when the stack must grow; the stack is then unchanged.
    void Push(const C_Expr_ParseFrame& frame) {
        if (m_Size == m_Capacity) {
            Grow();
        }
        m_pBase[m_Size++] = frame;
    }
    void Pop() { --m_Size; }
    // Empties the stack, giving back a heap block beyond the kept bound.
    void Clear() {
        m_Size = 0;
        if (m_Heap != nullptr) {
            ReleaseBeyondBound();
        }
    }

private:
    static constexpr std::size_t g_InlineFrames = 64;

    void Grow();
    void ReleaseBeyondBound();

    C_Expr_ParseFrame* m_pBase;
    std::size_t m_Size;
    std::size_t m_Capacity;
    std::unique_ptr<C_Expr_ParseFrame[]> m_Heap;
    C_Expr_ParseFrame m_Inline[g_InlineFrames];
};

#endif
