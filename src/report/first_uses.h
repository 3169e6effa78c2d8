// The variables of a parse report, each name once in order of first use, from the list of every
// variable token that the run noted. Names are compared by their length and their bytes, loaded
// eight at a time from the lexer's copy of the text, whose zero padding makes eight bytes at any
// name's start readable. A few uses are compared in a scan; more go through a small table on the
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

// Whether two names are the same: the same length and bytes, compared eight at a time (the first
// and last eight decide up to sixteen bytes).
inline bool SameName(const char* text, C_Expr_Span a, C_Expr_Span b) {
    const int length = a.end - a.start;
    if (length != b.end - b.start) {
        return false;
    }
    using cexpr_lexer_detail::LoadLittle8;
    if (length < 8) {
        const std::uint64_t mask = (std::uint64_t{1} << (8 * length)) - 1;
        return ((LoadLittle8(text + a.start) ^ LoadLittle8(text + b.start)) & mask) == 0;
    }
    return LoadLittle8(text + a.start) == LoadLittle8(text + b.start) &&
           LoadLittle8(text + a.end - 8) == LoadLittle8(text + b.end - 8) &&
           (length <= 16 || std::memcmp(text + a.start + 8, text + b.start + 8,
                                        static_cast<std::size_t>(length - 16)) == 0);
}

// A hash of a name's length and its first and last eight bytes. Equal names have equal hashes;
// names of up to sixteen bytes with equal hashes are very likely equal, and SameName decides.
inline std::uint64_t HashOf(const char* text, C_Expr_Span name) {
    using cexpr_lexer_detail::LoadLittle8;
    const int length = name.end - name.start;
    std::uint64_t head = LoadLittle8(text + name.start);
    std::uint64_t tail = 0;
    if (length < 8) {
        head &= (std::uint64_t{1} << (8 * length)) - 1;
    } else {
        tail = LoadLittle8(text + name.end - 8);
    }
    return ((head ^ static_cast<std::uint64_t>(length)) * 0x9E3779B97F4A7C15ull ^ tail) *
           0xD6E8FEB86659FD93ull;
}

inline std::string_view View(const char* text, C_Expr_Span name) {
    return std::string_view(text + name.start, static_cast<std::size_t>(name.end - name.start));
}

// The same for very few uses: each is compared with the names kept so far, most of them by their
// lengths alone, which costs less than hashing each.
inline std::size_t KeepFirstOfVeryFew(C_Expr_ReportedVariable* v, std::size_t uses,
                                      const char* text) {
    std::size_t kept = 1;
    for (std::size_t i = 1; i < uses; ++i) {
        std::size_t j = 0;
        while (j < kept && !SameName(text, v[j].name, v[i].name)) {
            ++j;
        }
        if (j == kept) {
            v[kept++] = v[i];
        }
    }
    return kept;
}

// The same for a few uses: the hashes of the names kept so far are scanned.
inline std::size_t KeepFirstOfFew(C_Expr_ReportedVariable* v, std::size_t uses, const char* text) {
    constexpr std::size_t kFew = 8;
    std::uint64_t hashes[kFew];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < uses; ++i) {
        const std::uint64_t hash = HashOf(text, v[i].name);
        std::size_t j = 0;
        while (j < kept && !(hashes[j] == hash && SameName(text, v[j].name, v[i].name))) {
            ++j;
        }
        if (j == kept) {
            hashes[kept] = hash;
            v[kept++] = v[i];
        }
    }
    return kept;
}

// The same for more uses, through a table on the stack of up to kTabled distinct names, then a set
// on the heap for the rest.
inline std::size_t KeepFirstOfMany(C_Expr_ReportedVariable* v, std::size_t uses, const char* text) {
    constexpr std::size_t kTabled = 128;
    std::uint64_t hashes[kTabled];
    unsigned bits = 4;
    while (bits < 8 && (std::size_t{1} << bits) < 2 * uses) {
        ++bits;
    }
    const unsigned mask = (1u << bits) - 1;
    // Each slot holds a kept name's index plus one; 0 is empty.
    std::uint8_t slots[2 * kTabled];
    std::memset(slots, 0, std::size_t{1} << bits);
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i < uses && kept < kTabled; ++i) {
        const std::uint64_t hash = HashOf(text, v[i].name);
        unsigned slot = static_cast<unsigned>(hash >> (64 - bits));
        bool seen = false;
        for (; slots[slot] != 0; slot = (slot + 1) & mask) {
            const std::size_t j = slots[slot] - 1u;
            if (hashes[j] == hash && SameName(text, v[j].name, v[i].name)) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            hashes[kept] = hash;
            v[kept++] = v[i];
            slots[slot] = static_cast<std::uint8_t>(kept);
        }
    }
    if (i < uses) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t j = 0; j < kept; ++j) {
            seen.insert(View(text, v[j].name));
        }
        for (; i < uses; ++i) {
            if (seen.insert(View(text, v[i].name)).second) {
                v[kept++] = v[i];
            }
        }
    }
    return kept;
}

// Keeps, in order, the first use of each name among the variable tokens.
inline void KeepFirstUses(std::vector<C_Expr_ReportedVariable>& variables, const char* text) {
    const std::size_t uses = variables.size();
    if (uses > 1) {
        variables.resize(uses <= 4   ? KeepFirstOfVeryFew(variables.data(), uses, text)
                         : uses <= 8 ? KeepFirstOfFew(variables.data(), uses, text)
                                     : KeepFirstOfMany(variables.data(), uses, text));
    }
}

} // namespace cexpr_first_uses

#endif
