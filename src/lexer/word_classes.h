// How the lexer classifies a word's content: the operator keyword it equals, else the variable
// prefix it begins with, else a text. Each is one table lookup keyed on the content's first bytes,
// with tables built at compile time from the keyword and prefix tables. No two keywords and no two
// prefixes are equal, so at most one entry can match, and the result is that of comparing with
// every keyword and then every prefix in index order.
#ifndef CEXPR_LEXER_WORD_CLASSES_H
#define CEXPR_LEXER_WORD_CLASSES_H

#include "cexpr.h"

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
inline std::uint64_t LoadLittle8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// The key of a word of 2 to 7 bytes: its bytes in the low bytes, its length in the top byte, so
// that words of different lengths never share a key (a word may hold NUL bytes).
constexpr std::uint64_t WordKey(std::uint64_t first8, std::size_t length) {
    return (first8 & ((std::uint64_t{1} << (8 * length)) - 1)) | (std::uint64_t{length} << 56);
}

constexpr std::uint64_t BytesOf(const char* s) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; s[i] != '\0'; ++i) {
        v |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    }
    return v;
}

constexpr unsigned KeywordSlot(std::uint64_t key) {
    // The length and the first two bytes tell the nineteen keywords apart.
    const unsigned length = static_cast<unsigned>(key >> 56);
    const unsigned b0 = static_cast<unsigned>(key & 0xFF);
    const unsigned b1 = static_cast<unsigned>((key >> 8) & 0xFF);
    return (length * 2u + b0 * 4u + b1) & 31u;
}

struct C_Expr_KeywordEntry {
    std::uint64_t key; // 0 in an empty slot, which no word's key equals
    int token;
};

struct C_Expr_KeywordTable {
    C_Expr_KeywordEntry slot[32];
    std::size_t shortest;
    std::size_t longest;
    bool distinct; // no two keywords share a slot
};

constexpr C_Expr_KeywordTable MakeKeywordTable() {
    C_Expr_KeywordTable table{};
    table.shortest = 8;
    table.distinct = true;
    for (std::size_t i = 0; i < g_OperatorKeywordCount; ++i) {
        const char* keyword = g_OperatorKeywords[i];
        const std::size_t length = Length(keyword);
        table.shortest = length < table.shortest ? length : table.shortest;
        table.longest = length > table.longest ? length : table.longest;
        const std::uint64_t key = WordKey(BytesOf(keyword), length);
        C_Expr_KeywordEntry& entry = table.slot[KeywordSlot(key)];
        table.distinct = table.distinct && entry.key == 0;
        entry = {key, static_cast<int>(i)};
    }
    return table;
}

inline constexpr C_Expr_KeywordTable g_KeywordTable = MakeKeywordTable();
static_assert(g_KeywordTable.distinct, "every keyword needs a slot of its own");
static_assert(g_KeywordTable.shortest >= 1 && g_KeywordTable.longest <= 7,
              "keywords are keyed on at most seven bytes");

// The keyword that the word of this length, beginning with these bytes, equals; or -1.
inline int FindKeyword(std::uint64_t first8, std::size_t length) {
    if (length - g_KeywordTable.shortest > g_KeywordTable.longest - g_KeywordTable.shortest) {
        return -1;
    }
    const std::uint64_t key = WordKey(first8, length);
    const C_Expr_KeywordEntry& entry = g_KeywordTable.slot[KeywordSlot(key)];
    return entry.key == key ? entry.token : -1;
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
        // The prefix's third letter tells text variables ("LBT_", "GBT_") from numeric ones.
        const C_Expr_Tokens token =
            prefix[g_VarPrefixLength - 2] == 'T' ? TOKEN_TEXTVAR : TOKEN_NUMVAR;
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
inline const C_Expr_PrefixEntry* FindPrefix(std::uint64_t first8) {
    const std::uint32_t bytes = static_cast<std::uint32_t>(first8);
    const C_Expr_PrefixEntry& entry =
        g_PrefixTable.slot[PrefixSlot(bytes, g_PrefixTable.multiplier)];
    return entry.key == (bytes | (std::uint64_t{1} << 32)) ? &entry : nullptr;
}

} // namespace cexpr_lexer_detail

#endif
