// How the lexer classifies a word's content: the operator keyword it equals, else the variable
// prefix it begins with, else a text. Each is one table lookup keyed on the content's first bytes,
// with tables built at compile time from the keyword and prefix tables. No two keywords and no two
// prefixes are equal, so at most one entry can match, and the result is that of comparing with
// every keyword and then every prefix in index order.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LEXER_WORD_CLASSES_H
#define CEXPR_LEXER_WORD_CLASSES_H

#include "cexpr.h"

#include "always_inline.h"
#include "lexer/vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cexpr_lexer_detail {

constexpr std::size_t Length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// The eight bytes at p, the first in the lowest bits whatever the machine's byte order.
CEXPR_ALWAYS_INLINE std::uint64_t LoadLittle8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

constexpr std::uint64_t BytesOf(const char* s) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; s[i] != '\0'; ++i) {
        v |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    }
    return v;
}

// Keys of words: the bytes of a word of up to seven bytes in the low bytes and its length in the
// top byte, so that words of different lengths never share a key (a word may hold NUL bytes).
// Longer words all get the key 0, which no keyword has, so they need no test of their own.
struct C_Expr_LengthMasks {
    std::uint64_t of[8];
};

constexpr C_Expr_LengthMasks MakeLengthMasks() {
    C_Expr_LengthMasks masks{};
    for (std::size_t length = 1; length < 8; ++length) {
        masks.of[length] = (std::uint64_t{1} << (8 * length)) - 1;
    }
    return masks;
}

inline constexpr C_Expr_LengthMasks g_LengthMasks = MakeLengthMasks();

CEXPR_ALWAYS_INLINE constexpr std::uint64_t WordKey(std::uint64_t first8, std::size_t length) {
    // A product, not a choice: the word's length is the least predictable thing about it.
    const std::size_t keyed = length * static_cast<std::size_t>(length < 8);
    return (first8 & g_LengthMasks.of[keyed]) | (std::uint64_t{keyed} << 56);
}

constexpr unsigned KeywordSlot(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<unsigned>((key * multiplier) >> 58);
}

// A key that no word has (its length byte would be 255): the key of an empty slot.
inline constexpr std::uint64_t g_NoKey = ~std::uint64_t{0};

struct C_Expr_KeywordTable {
    std::uint64_t multiplier; // spreads the nineteen keywords over 64 distinct slots
    std::uint64_t key[64];
    signed char token[64];
    std::size_t longest;
};

constexpr bool KeywordSlotsDistinct(std::uint64_t multiplier) {
    bool used[64] = {};
    for (const char* keyword : g_OperatorKeywords) {
        const unsigned s = KeywordSlot(WordKey(BytesOf(keyword), Length(keyword)), multiplier);
        if (used[s]) {
            return false;
        }
        used[s] = true;
    }
    return true;
}

constexpr C_Expr_KeywordTable MakeKeywordTable() {
    C_Expr_KeywordTable table{};
    std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    for (int tries = 0; tries < 20000 && !KeywordSlotsDistinct(multiplier); ++tries) {
        multiplier += 0x100000002ull;
    }
    table.multiplier = multiplier;
    for (std::uint64_t& key : table.key) {
        key = g_NoKey;
    }
    for (std::size_t i = 0; i < g_OperatorKeywordCount; ++i) {
        const char* keyword = g_OperatorKeywords[i];
        const std::size_t length = Length(keyword);
        table.longest = length > table.longest ? length : table.longest;
        const std::uint64_t key = WordKey(BytesOf(keyword), length);
        const unsigned s = KeywordSlot(key, multiplier);
        table.key[s] = key;
        table.token[s] = static_cast<signed char>(i);
    }
    return table;
}

inline constexpr C_Expr_KeywordTable g_KeywordTable = MakeKeywordTable();
static_assert(KeywordSlotsDistinct(g_KeywordTable.multiplier),
              "every keyword needs a slot of its own");
static_assert(g_KeywordTable.longest <= 7, "keywords are keyed on at most seven bytes");

// The keyword that the word of this length, beginning with these bytes, equals; or -1.
CEXPR_ALWAYS_INLINE int FindKeyword(std::uint64_t first8, std::size_t length) {
    const std::uint64_t key = WordKey(first8, length);
    const unsigned s = KeywordSlot(key, g_KeywordTable.multiplier);
    return g_KeywordTable.key[s] == key ? g_KeywordTable.token[s] : -1;
}

inline constexpr std::size_t g_VarPrefixLength = Length(g_VarPrefixes[0]);

constexpr bool AllPrefixesHaveLength(std::size_t length) {
    for (const char* prefix : g_VarPrefixes) {
        if (Length(prefix) != length) {
            return false;
        }
    }
    return true;
}
// A variable's name is its text after a prefix of this one length, which is one 4-byte load.
static_assert(AllPrefixesHaveLength(g_VarPrefixLength), "prefixes share one length");
static_assert(g_VarPrefixLength == 4, "prefixes are compared as one 4-byte value");

struct C_Expr_PrefixEntry {
    std::uint64_t key; // the prefix's bytes with bit 32 set; 0 in an empty slot
    C_Expr_TokensVarType varType;
    C_Expr_Tokens token;
};

struct C_Expr_PrefixTable {
    std::uint32_t multiplier; // spreads the six prefixes over sixteen distinct slots
    C_Expr_PrefixEntry slot[16];
};

constexpr unsigned PrefixSlot(std::uint32_t bytes, std::uint32_t multiplier) {
    return static_cast<unsigned>((bytes * multiplier) >> 28);
}

constexpr bool PrefixSlotsDistinct(std::uint32_t multiplier) {
    bool used[16] = {};
    for (const char* prefix : g_VarPrefixes) {
        const unsigned s = PrefixSlot(static_cast<std::uint32_t>(BytesOf(prefix)), multiplier);
        if (used[s]) {
            return false;
        }
        used[s] = true;
    }
    return true;
}

constexpr C_Expr_PrefixTable MakePrefixTable() {
    C_Expr_PrefixTable table{};
    std::uint32_t multiplier = 0x9E3779B1u;
    for (int tries = 0; tries < 4096 && !PrefixSlotsDistinct(multiplier); ++tries) {
        multiplier += 2;
    }
    table.multiplier = multiplier;
    for (std::size_t i = 0; i < g_VarPrefixCount; ++i) {
        const char* prefix = g_VarPrefixes[i];
        const std::uint32_t bytes = static_cast<std::uint32_t>(BytesOf(prefix));
        const C_Expr_Tokens token = VariableTokenOf(static_cast<C_Expr_TokensVarType>(i));
        table.slot[PrefixSlot(bytes, multiplier)] = {bytes | (std::uint64_t{1} << 32),
                                                     static_cast<C_Expr_TokensVarType>(i), token};
    }
    return table;
}

inline constexpr C_Expr_PrefixTable g_PrefixTable = MakePrefixTable();
static_assert(PrefixSlotsDistinct(g_PrefixTable.multiplier),
              "every prefix needs a slot of its own");

// The entry of the prefix that a word of at least four bytes, beginning with these bytes, begins
// with; or null.
CEXPR_ALWAYS_INLINE const C_Expr_PrefixEntry* FindPrefix(std::uint64_t first8) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(first8);
    const C_Expr_PrefixEntry& entry =
        g_PrefixTable.slot[PrefixSlot(bytes, g_PrefixTable.multiplier)];
    return entry.key == (bytes | (std::uint64_t{1} << 32)) ? &entry : nullptr;
}

} // namespace cexpr_lexer_detail

#endif
