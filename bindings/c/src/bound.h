// The cexpr_eval::Bindings that a result handle or a values handle keeps for the last program it
// evaluated, and the setting of one C value into them. Bindings belong to one program, and
// making them takes a reference to it, so they are kept from one evaluation to the next and made
// again only when the program changes. Programs are told apart by their serial, which no other
// program has: an address may come back after a free.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_BOUND_H
#define CEXPR_C_BOUND_H

#include "cexpr_c.h"

#include "boundary.h"

#include "always_inline.h"

#include <cexpr_eval.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cexpr_c {

// A program's serial: a number given by cexpr_compile, never given twice.
std::uint64_t NextSerial() noexcept;

class BoundValues {
public:
    // The bindings kept for the program with that serial, or null. No program has the serial 0,
    // which is kept while there are none, so the serial alone tells.
    cexpr_eval::Bindings* For(std::uint64_t serial) noexcept {
        return m_Serial == serial ? &*m_Bindings : nullptr;
    }
    // The bindings kept, whichever program they are for, or null.
    cexpr_eval::Bindings* Peek() noexcept { return m_Bindings ? &*m_Bindings : nullptr; }
    // Bindings made anew for the program, every variable unset. If making them throws, nothing
    // is kept.
    CEXPR_NEVER_INLINE cexpr_eval::Bindings& Make(const cexpr_eval::Program& program,
                                                  std::uint64_t serial) {
        Clear();
        m_Bindings.emplace(program);
        m_Serial = serial;
        return *m_Bindings;
    }
    // The program's bindings, kept or made; their values are those of the last evaluation.
    cexpr_eval::Bindings& Of(const cexpr_eval::Program& program, std::uint64_t serial) {
        cexpr_eval::Bindings* kept = For(serial);
        return kept != nullptr ? *kept : Make(program, serial);
    }
    // Lets the program go.
    void Clear() noexcept {
        m_Bindings.reset();
        m_Serial = 0;
    }

private:
    std::optional<cexpr_eval::Bindings> m_Bindings;
    std::uint64_t m_Serial = 0;
};

// Sets a variable to a value as the C structs give it (a truth value is nonzero `number`). A text
// is held as a view of the caller's bytes. Throws InvalidArgument for an unknown kind or a text
// pointer that is null with a length.
inline void Bind(cexpr_eval::Bindings& bindings, std::size_t index, int32_t kind, double number,
                 const char* text, std::size_t textLength) {
    switch (kind) {
    case CEXPR_KIND_NUMBER:
        bindings.SetNumber(index, number);
        return;
    case CEXPR_KIND_TEXT: {
        std::string_view view;
        if (!ReadText(text, textLength, view)) {
            throw InvalidArgument();
        }
        bindings.SetText(index, view);
        return;
    }
    case CEXPR_KIND_TRUTH:
        bindings.SetTruth(index, number != 0);
        return;
    default:
        throw InvalidArgument();
    }
}

} // namespace cexpr_c

#endif
