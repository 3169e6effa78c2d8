// Where a result handle keeps its cexpr_eval::Result<Value>: the result of an evaluation is built
// in place there, with no move of the 128-byte result and its strings on every evaluation.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_RESULT_SLOT_H
#define CEXPR_C_RESULT_SLOT_H

#include <cexpr_eval.h>

#include <new>
#include <optional>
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
    template <class Make>
    void Fill(Make&& make) {
        if (HoldsBytes()) {
            // A caller may hand this result's text or message back as an input of the evaluation
            // that replaces it: they stay alive until the new result is made.
            std::optional<Held> made;
            try {
                made.emplace(make());
            } catch (...) {
                Clear();
                throw;
            }
            Clear();
            ::new (static_cast<void*>(&m_Storage.held)) Held(std::move(*made));
        } else {
            Clear();
            // A prvalue initialises the slot's object directly: no temporary, no move.
            ::new (static_cast<void*>(&m_Storage.held)) Held(make());
        }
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
    // Whether a caller may have been given bytes of what the slot holds: a text, or a failure's.
    bool HoldsBytes() const noexcept {
        return m_bFull && !(m_Storage.held.has_value() && !m_Storage.held->is_text());
    }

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
