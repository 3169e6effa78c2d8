// What the component's own code reads inside the public classes: a value's members without the
// kind test of its accessors, the bindings' arrays, a program's data.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_READER_H
#define CEXPR_EVAL_READER_H

#include "text_ref.h"

#include <cexpr_eval.h>

#include <cstring>
#include <utility>
#include <vector>

#if defined(__GNUC__)
#define CEXPR_EVAL_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define CEXPR_EVAL_LIKELY(x) (x)
#endif

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CEXPR_EVAL_SSE2 1
#endif

namespace cexpr_eval::detail {

struct Reader {
    using TextView = Bindings::TextView;
    static Kind KindOf(const Value& v) { return v.m_Kind; }
    static double NumberOf(const Value& v) { return v.m_Number; }
    static TextRef TextOf(const Value& v) { return {v.m_Text.data(), v.m_Text.size()}; }
    static const double* Numbers(const Bindings& b) { return b.m_Numbers; }
    static const TextView* Texts(const Bindings& b) { return b.m_Texts; }
    static const std::uint8_t* Held(const Bindings& b) { return b.m_Held; }
    static const Program::Data& DataOf(const Program& p) { return *p.m_Data; }
    static Program MakeProgram(const Program::Data* data) { return Program(data); }
    static const Declarations::Data* DataOf(const Declarations& d) { return d.m_Data.get(); }
    static Explanation MakeExplanation(Result<Value> result, std::vector<Part> parts,
                                       std::vector<char> bytes, int root, int failed) {
        return Explanation(std::move(result), std::move(parts), std::move(bytes), root, failed);
    }
    using Key = Variables::Key;
    using Slot = Variables::Slot;
    static Key KeyOf(std::string_view name) { return Variables::KeyOf(name); }
    // A table's slots, read once for many lookups. An empty table reads as one free slot, so
    // that a probe needs no test of emptiness.
    struct Table {
        const Variables::Slot* slots;
        std::size_t mask;
    };
    static Table TableOf(const Variables& v) {
        static const Variables::Slot kFree{{0, 0, {0, 0}}, nullptr, 0};
        return v.m_Slots.empty() ? Table{&kFree, 0} : Table{v.m_Slots.data(), v.m_Slots.size() - 1};
    }
    // The first slot whose key is that key, or null. A free slot's key is all zeros, which no
    // name's key is (the empty name's hash is not zero), so a free slot never matches and is only
    // tested on a mismatch. For a name of up to sixteen bytes the key decides, and the slot is
    // the name's; a longer name's slot is the first whose key matches and whose tail is the
    // name's (Find).
    static const Variables::Slot* FindKey(const Table& table, const Key& key) {
        for (std::size_t i = static_cast<std::size_t>(key.hash) & table.mask;;
             i = (i + 1) & table.mask) {
            const Variables::Slot& slot = table.slots[i];
            if (SameKey(slot, key)) {
                return &slot;
            }
            if (slot.entry == nullptr) {
                return nullptr;
            }
        }
    }
    // The value of the name with that key in the table, or null.
    static const Value* Find(const Table& table, std::string_view name, const Key& key) {
        for (std::size_t i = static_cast<std::size_t>(key.hash) & table.mask;;
             i = (i + 1) & table.mask) {
            const Variables::Slot& slot = table.slots[i];
            if (SameKey(slot, key) && SameTail(slot, name)) {
                return &slot.entry->second;
            }
            if (slot.entry == nullptr) {
                return nullptr;
            }
        }
    }
    // The slot's key and the name's compared at once, with one branch: in two 16-byte compares
    // where the machine has them (a slot's key starts its cache line; a program's may lie
    // anywhere).
    static bool SameKey(const Variables::Slot& slot, const Key& key) {
#if defined(CEXPR_EVAL_SSE2)
        const auto* x = reinterpret_cast<const __m128i*>(&slot.key);
        const auto* y = reinterpret_cast<const __m128i*>(&key);
        const __m128i low = _mm_cmpeq_epi8(_mm_load_si128(x), _mm_loadu_si128(y));
        const __m128i high = _mm_cmpeq_epi8(_mm_load_si128(x + 1), _mm_loadu_si128(y + 1));
        return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xffff;
#else
        const Key& a = slot.key;
        return ((a.hash ^ key.hash) | (a.size ^ key.size) | (a.head[0] ^ key.head[0]) |
                (a.head[1] ^ key.head[1])) == 0;
#endif
    }
    // The bytes past the sixteen of the key, of a slot whose key is the name's.
    static bool SameTail(const Variables::Slot& slot, std::string_view name) {
        return name.size() <= 16 ||
               std::memcmp(slot.entry->first.data() + 16, name.data() + 16, name.size() - 16) == 0;
    }
};

} // namespace cexpr_eval::detail

#endif
