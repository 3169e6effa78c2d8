// What the component's own code reads inside the public classes: a value's members without the
// kind test of its accessors, the bindings' arrays, a program's data.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_READER_H
#define CEXPR_EVAL_READER_H

#include "text_ref.h"

#include <cexpr_eval.h>

#include <utility>
#include <vector>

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
    static Key KeyOf(std::string_view name) { return Variables::KeyOf(name); }
    // A table's slots, read once for many lookups.
    struct Table {
        const Variables::Slot* slots;
        std::size_t mask;
    };
    static Table TableOf(const Variables& v) {
        return {v.m_Slots.data(), v.m_Slots.empty() ? 0 : v.m_Slots.size() - 1};
    }
    // The value of the name with that key in the table, or null.
    static const Value* Find(const Table& table, std::string_view name, const Key& key) {
        if (table.slots == nullptr) {
            return nullptr;
        }
        for (std::size_t i = static_cast<std::size_t>(key.hash) & table.mask;;
             i = (i + 1) & table.mask) {
            const Variables::Slot& slot = table.slots[i];
            if (slot.entry == nullptr) {
                return nullptr;
            }
            if (Variables::Same(slot, name, key)) {
                return &slot.entry->second;
            }
        }
    }
};

} // namespace cexpr_eval::detail

#endif
