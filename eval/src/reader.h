// What the component's own code reads inside the public classes: a value's members without the
// kind test of its accessors, the bindings' arrays, a program's data.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_READER_H
#define CEXPR_EVAL_READER_H

#include "program_data.h"

#include <cexpr_eval.h>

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
    // The value of the name with that hash in the table, or null.
    static const Value* Find(const Variables& v, std::string_view name, std::uint64_t hash) {
        const std::size_t at = v.Probe(name, hash);
        return at == Variables::kNotFound ? nullptr : &v.m_Entries[at]->second;
    }
    // A table's arrays, read once for many lookups.
    struct Table {
        const Variables::Slot* slots;
        std::size_t mask;
        const std::unique_ptr<Variables::value_type>* entries;
    };
    static Table TableOf(const Variables& v) {
        return {v.m_Slots.data(), v.m_Slots.empty() ? 0 : v.m_Slots.size() - 1, v.m_Entries.data()};
    }
    static const Value* Find(const Table& table, std::string_view name, std::uint64_t hash) {
        if (table.slots == nullptr) {
            return nullptr;
        }
        const auto high = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = static_cast<std::size_t>(hash) & table.mask;;
             i = (i + 1) & table.mask) {
            const Variables::Slot slot = table.slots[i];
            if (slot.entry == 0) {
                return nullptr;
            }
            if (slot.hash == high) {
                const Variables::value_type& entry = *table.entries[slot.entry - 1];
                if (Variables::Same(entry.first, name)) {
                    return &entry.second;
                }
            }
        }
    }
};

} // namespace cexpr_eval::detail

#endif
