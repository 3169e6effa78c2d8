// Where a result handle keeps its cexpr_eval::Result<Value>: the result of an evaluation is built
// in place there, with no move of the 128-byte result and its strings on every evaluation, in the
// place beside the last result, which lives until the new one is made.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_RESULT_SLOT_H
#define CEXPR_C_RESULT_SLOT_H

#include <cexpr_eval.h>

#include <new>
#include <utility>

namespace cexpr_c {

class ResultSlot {
public:
    using Held = cexpr_eval::Result<cexpr_eval::Value>;

    ResultSlot() = default;
    ResultSlot(const ResultSlot&) = delete;
    ResultSlot& operator=(const ResultSlot&) = delete;
    ~ResultSlot() { Clear(); }

    // Replaces what the slot holds with make()'s result. If make throws, the slot holds nothing.
    // The new result is built in the other of two places before the old one is destroyed: a
    // caller may hand the old one's text or message back as an input of the evaluation that
    // replaces it.
    template <class Make>
    void Fill(Make&& make) {
        Held* const next = m_pHeld == &m_Storage[0].held ? &m_Storage[1].held : &m_Storage[0].held;
        try {
            // A prvalue initialises the slot's object directly: no temporary, no move.
            ::new (static_cast<void*>(next)) Held(make());
        } catch (...) {
            Clear();
            throw;
        }
        Clear();
        m_pHeld = next;
    }
    void Clear() noexcept {
        if (m_pHeld != nullptr) {
            Held* const held = std::exchange(m_pHeld, nullptr);
            held->~Held();
        }
    }
    const Held* Get() const noexcept { return m_pHeld; }

private:
    // A union member is neither built nor destroyed by the union: the slot does both.
    union Storage {
        Storage() noexcept {}
        ~Storage() {}
        Held held;
    } m_Storage[2];
    // The place that holds the result, or null.
    Held* m_pHeld = nullptr;
};

} // namespace cexpr_c

#endif
