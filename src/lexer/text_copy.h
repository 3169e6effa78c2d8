// The lexer's own copy of an expression text. Texts up to a small size are held inside the
// object itself, so that checking a short text needs no heap block for the copy; longer ones in a
// heap block that grows by doubling up to the capacity kept between runs, and to the exact size
// beyond it. A block beyond that bound is given back when a shorter text follows, so that memory
// stays proportional to the current text.
//
// Sixteen zero bytes always follow the copy inside its buffer, so that the scan may load a few
// bytes at once near the end of the text without a bounds test per byte; the bytes it loads there
// are defined, and are never taken for part of the text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LEXER_TEXT_COPY_H
#define CEXPR_LEXER_TEXT_COPY_H

#include "always_inline.h"
#include "buffer_policy.h"

#include <cstddef>
#include <cstring>
#include <memory>

class C_Expr_TextCopy {
public:
    C_Expr_TextCopy() : m_pData(m_Inline), m_Size(0), m_Capacity(g_InlineBytes) {
        std::memset(m_Inline, 0, g_PaddingBytes);
    }
    C_Expr_TextCopy(const C_Expr_TextCopy&) = delete;
    C_Expr_TextCopy& operator=(const C_Expr_TextCopy&) = delete;

    // Readable bytes beyond Size(), all zero.
    static constexpr std::size_t g_PaddingBytes = 16;

    const char* Data() const { return m_pData; }
    std::size_t Size() const { return m_Size; }
    // Replaces the copy with the given bytes. May throw std::bad_alloc; the copy is then empty or
    // unchanged.
    CEXPR_ALWAYS_INLINE void Assign(const char* text, std::size_t size) {
        // Inline for a short text while no heap block is held: the copy stays in the object.
        if (m_Heap == nullptr && size <= g_InlineBytes) {
            CopyFew(m_Inline, text, size);
            std::memset(m_Inline + size, 0, g_PaddingBytes);
            m_Size = size;
            return;
        }
        AssignBeyondInline(text, size);
    }

private:
    void AssignBeyondInline(const char* text, std::size_t size);

    static constexpr std::size_t g_InlineBytes = 128;

    char* m_pData;
    std::size_t m_Size;
    std::size_t m_Capacity;
    std::unique_ptr<char[]> m_Heap;
    char m_Inline[g_InlineBytes + g_PaddingBytes];
};

#endif
