// Where a result handle keeps its cexpr_eval::Result<Value>: the result of an evaluation is built
// in place there, with no move of the 128-byte result and its strings on every evaluation.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_RESULT_SLOT_H
#define CEXPR_C_RESULT_SLOT_H

#include <cexpr_eval.h>

#include <new>

namespace cexpr_c {

class ResultSlot {
public:
    using Held = cexpr_eval::Result<cexpr_eval::Value>;

    ResultSlot() = default;
    ResultSlot(const ResultSlot&) = delete;
    ResultSlot& operator=(const ResultSlot&) = delete;
    ~ResultSlot() { Clear(); }

    // Replaces what the slot holds with make()'s result. If make throws, the slot holds nothing.
    template <class Make>
    void Fill(Make&& make) {
        Clear();
        // A prvalue initialises the slot's object directly: no temporary, no move.
        ::new (static_cast<void*>(&m_Storage.held)) Held(make());
        m_bFull = true;
    }
    void Clear() noexcept {
        if (m_bFull) {
            m_bFull = false;
            m_Storage.held.~Held();
        }
    }
    const Held* Get() const noexcept { return m_bFull ? &m_Storage.held : nullptr; }

private:
    // A union member is neither built nor destroyed by the union: the slot does both.
    union Storage {
        Storage() noexcept {}
        ~Storage() {}
        Held held;
    } m_Storage;
    bool m_bFull = false;
};

} // namespace cexpr_c

#endif
