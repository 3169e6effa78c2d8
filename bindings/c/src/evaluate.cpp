// Evaluating a program handle with C arrays: named values, or values in the order of the
// program's variables. Both set the bindings that the result handle keeps for the program
// (cexpr_eval::Bindings: numbers, and texts as views of the caller's bytes, which live for the
// call) and evaluate them; a variable that the array does not give is unset, so unknown.
//
// Named values are matched by index while their names are the program's variables in its order,
// and by name from the first that is not: a scan of the array for each remaining variable when
// that is short, otherwise one pass over the array through the program's index of names.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "bound.h"
#include "boundary.h"
#include "evaluation.h"
#include "handles.h"

#include <cstdint>
#include <cstring>

namespace {

using cexpr_c::Bind;
using cexpr_eval::Bindings;

void BindNamed(Bindings& bindings, std::size_t index, const cexpr_named_value& v) {
    Bind(bindings, index, v.kind, v.number, v.text, v.text_length);
}

std::string_view NameOf(const cexpr_named_value& v) {
    std::string_view name;
    if (!cexpr_c::ReadText(v.name, v.name_length, name)) {
        throw cexpr_c::InvalidArgument();
    }
    return name;
}

// Whether n bytes are the same. Names are short: words compared inline cost less than a call of
// memcmp, and the last word, which tells most names apart, is compared first.
bool SameBytes(const char* a, const char* b, std::size_t n) {
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        if (word(a + n - 8) != word(b + n - 8)) {
            return false;
        }
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(a + i) != word(b + i)) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A program's variable names are never empty (each has its prefix), so equal lengths leave bytes
// to compare.
bool Named(const cexpr_named_value& v, const std::string& name) {
    return v.name_length == name.size() && v.name != nullptr &&
           SameBytes(v.name, name.data(), name.size());
}

// The first entry of the array with the name, or null. Most names differ in length or in their
// last bytes: those are compared before the whole name.
const cexpr_named_value* FindFirst(const cexpr_named_value* values, std::size_t count,
                                   std::string_view name) {
    const std::size_t size = name.size();
    for (std::size_t i = 0; i < count; ++i) {
        const cexpr_named_value& v = values[i];
        if (v.name_length != size) {
            continue;
        }
        if (size == 0) {
            return &v;
        }
        if (v.name == nullptr) {
            throw cexpr_c::InvalidArgument();
        }
        if (SameBytes(v.name, name.data(), size)) {
            return &v;
        }
    }
    return nullptr;
}

// Scans beyond this many name comparisons give way to the program's index. Most comparisons
// stop at the length, a few instructions, where a lookup in the index costs some fifty.
constexpr std::size_t kScanned = 1024;

// Sets the variables from `first` on, none of which the entries before `first` name.
void BindByName(const cexpr_program& program, Bindings& bindings, std::size_t first,
                const cexpr_named_value* values, std::size_t count, cexpr_result& result) {
    const std::vector<cexpr_eval::Variable>& variables = program.variables;
    const std::size_t m = variables.size();
    const std::size_t left = m - first;
    if (count <= kScanned / left) {
        for (std::size_t i = first; i < m; ++i) {
            const cexpr_named_value* given = FindFirst(values, count, variables[i].name);
            if (given != nullptr) {
                BindNamed(bindings, i, *given);
            } else {
                bindings.Unset(i);
            }
        }
        return;
    }
    // One pass over the array, each entry looked up in the program's index; the first entry of
    // a name is the one taken.
    std::vector<unsigned char>& given = result.given;
    given.assign(m, 0);
    std::fill(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(first), 1);
    std::size_t found = first;
    for (std::size_t j = 0; j < count && found < m; ++j) {
        const std::size_t i = program.index.Find(NameOf(values[j]));
        if (i != cexpr_c::VariableIndex::kNone && given[i] == 0) {
            given[i] = 1;
            BindNamed(bindings, i, values[j]);
            ++found;
        }
    }
    for (std::size_t i = first; found < m && i < m; ++i) {
        if (given[i] == 0) {
            bindings.Unset(i);
        }
    }
}

// Sets the program's variables from named values.
void BindNamed(const cexpr_program& program, Bindings& bindings, const cexpr_named_value* values,
               std::size_t count, cexpr_result& result) {
    const std::vector<cexpr_eval::Variable>& variables = program.variables;
    const std::size_t m = variables.size();
    const std::size_t inOrder = count < m ? count : m;
    std::size_t i = 0;
    while (i < inOrder && Named(values[i], variables[i].name)) {
        BindNamed(bindings, i, values[i]);
        ++i;
    }
    if (i < m) {
        BindByName(program, bindings, i, values + i, count - i, result);
    }
}

// Sets the program's variables from values in its order.
void BindPositional(Bindings& bindings, const cexpr_value* values, std::size_t count) {
    const std::size_t m = bindings.size();
    const std::size_t n = count < m ? count : m;
    // Later versions' elements are longer: step by the caller's size.
    const std::size_t stride = count != 0 ? values->size : sizeof(cexpr_value);
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (std::size_t i = 0; i < n; ++i) {
        const auto* v = reinterpret_cast<const cexpr_value*>(bytes + i * stride);
        Bind(bindings, i, v->kind, v->number, v->text, v->text_length);
    }
    for (std::size_t i = n; i < m; ++i) {
        bindings.Unset(i);
    }
}

} // namespace

extern "C" {

int cexpr_evaluate(const cexpr_program* program, const cexpr_named_value* values, size_t count,
                   cexpr_result* result) {
    if (program == nullptr || result == nullptr || (values == nullptr && count != 0)) {
        return CEXPR_E_INVALID;
    }
    // The evaluation clears the result as it replaces it; a throw before it clears it here.
    return cexpr_c::Guarded(
        [&] {
            Bindings& bindings = result->bound.Of(program->program, program->serial);
            BindNamed(*program, bindings, values, count, *result);
            return cexpr_c::EvaluateInto(*result, *program, bindings);
        },
        [&] { result->slot.Clear(); });
}

int cexpr_evaluate_values(const cexpr_program* program, const cexpr_value* values, size_t count,
                          cexpr_result* result) {
    if (program == nullptr || result == nullptr || (values == nullptr && count != 0) ||
        (count != 0 && values->size < sizeof(cexpr_value))) {
        return CEXPR_E_INVALID;
    }
    // The evaluation clears the result as it replaces it; a throw before it clears it here.
    return cexpr_c::Guarded(
        [&] {
            Bindings& bindings = result->bound.Of(program->program, program->serial);
            BindPositional(bindings, values, count);
            return cexpr_c::EvaluateInto(*result, *program, bindings);
        },
        [&] { result->slot.Clear(); });
}

} // extern "C"
