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
};

} // namespace cexpr_eval::detail

#endif
