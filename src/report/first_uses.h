// The variables of a parse report, each name once in order of first use, from the list of every
// variable token that the run noted. Names are compared by their length and their bytes, loaded
// eight at a time from the lexer's copy of the text, whose zero padding makes eight bytes at any
// name's start readable. A few names are compared in a scan; more go through a small table on the
// stack; past the table's size, a set on the heap takes the rest, so that thousands of distinct
// names stay linear.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_REPORT_FIRST_USES_H
#define CEXPR_REPORT_FIRST_USES_H

#include "lexer/word_classes.h"
#include "syntaxer/token_log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cexpr_first_uses {

// A name's first and last eight bytes (the first masked to the name when it is shorter), which
// with the length decide names of up to sixteen bytes.
struct NameKey {
    std::uint64_t head;
    std::uint64_t tail;
    int length;
};

inline NameKey KeyOf(const char* text, C_Expr_Span name) {
    const int length = name.end - name.start;
    std::uint64_t head = cexpr_lexer_detail::LoadLittle8(text + name.start);
    std::uint64_t tail = 0;
    if (length < 8) {
        head &= (std::uint64_t{1} << (8 * length)) - 1;
    } else {
        tail = cexpr_lexer_detail::LoadLittle8(text + name.end - 8);
    }
    return {head, tail, length};
}

inline bool SameName(const char* text, const NameKey& a, C_Expr_Span aName, const NameKey& b,
                     C_Expr_Span bName) {
    return a.head == b.head && a.tail == b.tail && a.length == b.length &&
           (a.length <= 16 || std::memcmp(text + aName.start + 8, text + bName.start + 8,
                                          static_cast<std::size_t>(a.length - 16)) == 0);
}

inline unsigned Slot(const NameKey& k, unsigned bits) {
    const std::uint64_t mixed =
        (k.head ^ (k.tail * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(k.length)) *
        0xD6E8FEB86659FD93ull;
    return static_cast<unsigned>(mixed >> (64 - bits));
}

inline std::string_view View(const char* text, C_Expr_Span name) {
    return std::string_view(text + name.start, static_cast<std::size_t>(name.end - name.start));
}

// Keeps, in order, the first use of each name among the variable tokens.
inline void KeepFirstUses(std::vector<C_Expr_ReportedVariable>& variables, const char* text) {
    const std::size_t uses = variables.size();
    // Distinct names that the table holds at most, in slots of twice as many.
    constexpr std::size_t kTabled = 128;
    constexpr std::size_t kScanned = 8;
    NameKey keys[kTabled];
    std::size_t kept = 0;
    std::size_t i = 0;
    if (uses <= kScanned) {
        for (; i < uses; ++i) {
            const C_Expr_ReportedVariable v = variables[i];
            const NameKey key = KeyOf(text, v.name);
            bool seen = false;
            for (std::size_t j = 0; j < kept && !seen; ++j) {
                seen = SameName(text, keys[j], variables[j].name, key, v.name);
            }
            if (!seen) {
                keys[kept] = key;
                variables[kept++] = v;
            }
        }
    } else {
        unsigned bits = 4;
        while (bits < 8 && (std::size_t{1} << bits) < 2 * uses) {
            ++bits;
        }
        const unsigned mask = (1u << bits) - 1;
        // Each slot holds a kept name's index plus one; 0 is empty.
        std::uint8_t slots[2 * kTabled];
        std::memset(slots, 0, std::size_t{1} << bits);
        for (; i < uses && kept < kTabled; ++i) {
            const C_Expr_ReportedVariable v = variables[i];
            const NameKey key = KeyOf(text, v.name);
            unsigned slot = Slot(key, bits);
            bool seen = false;
            for (; slots[slot] != 0; slot = (slot + 1) & mask) {
                const std::size_t j = slots[slot] - 1u;
                if (SameName(text, keys[j], variables[j].name, key, v.name)) {
                    seen = true;
                    break;
                }
            }
            if (!seen) {
                keys[kept] = key;
                variables[kept++] = v;
                slots[slot] = static_cast<std::uint8_t>(kept);
            }
        }
    }
    if (i < uses) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t j = 0; j < kept; ++j) {
            seen.insert(View(text, variables[j].name));
        }
        for (; i < uses; ++i) {
            if (seen.insert(View(text, variables[i].name)).second) {
                variables[kept++] = variables[i];
            }
        }
    }
    variables.resize(kept);
}

} // namespace cexpr_first_uses

#endif
