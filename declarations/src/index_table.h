// An open-addressing hash table of entry numbers: the entries themselves (names, values) live in
// the model's arrays, and the table only finds which one matches a key. It never allocates on a
// lookup, and a lookup compares bytes only where 32 bits of the hash agree.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_INDEX_TABLE_H
#define CEXPR_DECLARATIONS_INDEX_TABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace cexpr_declarations::detail {

inline std::uint64_t Load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline std::uint32_t Load4(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// The bytes of a string shorter than 8 as one word, with no call: two loads of four bytes that
// overlap, or for fewer than four bytes the first, middle and last byte, which are all of them.
// Two strings of the same length have the same word exactly when their bytes are the same.
inline std::uint64_t LoadShort(const char* p, std::size_t n) {
    if (n >= 4) {
        return Load4(p) | (std::uint64_t{Load4(p + n - 4)} << 32);
    }
    if (n == 0) {
        return 0;
    }
    return static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[n / 2]) << 8) |
           (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
}

// A 64-bit hash of bytes. Names are short: up to 16 bytes take two loads (overlapping when
// shorter) and two independent multiplications; longer ones go sixteen bytes a round. The value
// differs between byte orders, which is fine for a table that lives in memory only.
inline std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0) {
    constexpr std::uint64_t kA = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t kB = 0xC2B2AE3D27D4EB4Full;
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::uint64_t h = seed ^ (n * kA);
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 16 < n; i += 16) {
            h = (h ^ (Load8(p + i) * kA)) * kB ^ (Load8(p + i + 8) * kB);
            h ^= h >> 31;
        }
        // The last (up to) sixteen bytes, as two words that may overlap each other or the round
        // before.
        const std::uint64_t first = n - i > 8 ? Load8(p + i) : Load8(p + n - 8);
        h ^= (first ^ kB) * kA;
        h ^= ((Load8(p + n - 8) ^ kA) * kB) >> 7;
    } else {
        h ^= (LoadShort(p, n) ^ kB) * kA;
    }
    h ^= h >> 32;
    h *= kB;
    return h ^ (h >> 29);
}

// Whether two byte strings are equal; inline for the short names that lookups compare.
inline bool SameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    if (n < 8) {
        return LoadShort(a.data(), n) == LoadShort(b.data(), n);
    }
    if (n <= 16) {
        return Load8(a.data()) == Load8(b.data()) &&
               Load8(a.data() + n - 8) == Load8(b.data() + n - 8);
    }
    return std::memcmp(a.data(), b.data(), n) == 0;
}

class IndexTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // The entry for which `matches(entry)` holds among those inserted with this hash, or kNone.
    template <class Matches>
    std::uint32_t Find(std::uint64_t hash, Matches matches) const {
        if (m_Slots.empty()) {
            return kNone;
        }
        const std::size_t mask = m_Slots.size() - 1;
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_Slots[i];
            if (slot.entry == 0) {
                return kNone;
            }
            if (slot.tag == tag && matches(slot.entry - 1)) {
                return slot.entry - 1;
            }
        }
    }

    // Adds an entry; `hashOf(entry)` gives the hash of any entry inserted before, for a resize.
    template <class HashOf>
    void Insert(std::uint64_t hash, std::uint32_t entry, HashOf hashOf) {
        if (entry >= kNone - 1) {
            throw std::length_error("cexpr declarations: too many entries");
        }
        // At most half full, so that probes stay short.
        if ((m_Count + 1) * 2 > m_Slots.size()) {
            std::vector<Slot> old;
            old.swap(m_Slots);
            m_Slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
            for (const Slot& slot : old) {
                if (slot.entry != 0) {
                    Place(hashOf(slot.entry - 1), slot.entry - 1);
                }
            }
        }
        Place(hash, entry);
        ++m_Count;
    }

private:
    struct Slot {
        std::uint32_t entry = 0; // the entry's number plus one; 0 in an empty slot
        std::uint32_t tag = 0;
    };
    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    void Place(std::uint64_t hash, std::uint32_t entry) {
        const std::size_t mask = m_Slots.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        while (m_Slots[i].entry != 0) {
            i = (i + 1) & mask;
        }
        m_Slots[i] = {entry + 1, Tag(hash)};
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Count = 0;
};

} // namespace cexpr_declarations::detail

#endif
