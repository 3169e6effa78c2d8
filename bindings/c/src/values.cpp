// The values handle: copies of values in the order of a program's variables, kept between
// evaluations, and the bindings made from them for the last program evaluated with the handle.
// Setting a value sets it in those bindings too, so that an evaluation of the same program
// converts and copies nothing; another program gets bindings of its own, made from the copies.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "bound.h"
#include "boundary.h"
#include "evaluation.h"
#include "handles.h"

#include "always_inline.h"

#include <algorithm>

namespace {

void BindEntry(cexpr_eval::Bindings& bindings, std::size_t index, const cexpr_values::Entry& e) {
    cexpr_c::Bind(bindings, index, e.kind, e.number, e.text.data(), e.text.size());
}

// The program's bindings made from the list, which held another program's or none.
CEXPR_NEVER_INLINE const cexpr_eval::Bindings& Rebind(const cexpr_program& program,
                                                      const cexpr_values& values) {
    cexpr_eval::Bindings& bindings = values.bound.Make(program.program, program.serial);
    const std::size_t n = std::min(values.list.size(), bindings.size());
    for (std::size_t i = 0; i < n; ++i) {
        BindEntry(bindings, i, values.list[i]);
    }
    return bindings;
}

// The evaluation of a list whose bindings are for another program, or none: made first.
CEXPR_NEVER_INLINE int EvaluateRebound(const cexpr_program& program, const cexpr_values& values,
                                       cexpr_result& result) noexcept {
    result.slot.Clear();
    return cexpr_c::Guarded(
        [&] { return cexpr_c::EvaluateInto(result, program, Rebind(program, values)); });
}

bool KnownKind(int32_t kind) {
    return kind == CEXPR_KIND_NUMBER || kind == CEXPR_KIND_TEXT || kind == CEXPR_KIND_TRUTH;
}

} // namespace

extern "C" {

int cexpr_values_new(cexpr_values** values) {
    if (values == nullptr) {
        return CEXPR_E_INVALID;
    }
    *values = nullptr;
    return cexpr_c::Guarded([&] {
        *values = new cexpr_values;
        return CEXPR_OK;
    });
}

void cexpr_values_free(cexpr_values* values) {
    delete values;
}

int cexpr_values_resize(cexpr_values* values, size_t count) {
    if (values == nullptr) {
        return CEXPR_E_INVALID;
    }
    // Moving the entries moves the texts that the bindings view: they are made again.
    values->bound.Clear();
    return cexpr_c::Guarded([&] {
        values->list.resize(count);
        return CEXPR_OK;
    });
}

size_t cexpr_values_count(const cexpr_values* values) {
    return values != nullptr ? values->list.size() : 0;
}

int cexpr_values_set(cexpr_values* values, size_t index, const cexpr_value* value) {
    std::string_view text;
    if (values == nullptr || index >= values->list.size() || !cexpr_c::SizeFits(value) ||
        !KnownKind(value->kind) ||
        (value->kind == CEXPR_KIND_TEXT &&
         !cexpr_c::ReadText(value->text, value->text_length, text))) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded([&] {
        cexpr_values::Entry& entry = values->list[index];
        if (value->kind == CEXPR_KIND_TEXT) {
            // If the copy throws, the entry keeps its text, which the bindings still view.
            entry.text.assign(text.data(), text.size());
        }
        entry.kind = value->kind;
        entry.number = value->number;
        cexpr_eval::Bindings* bindings = values->bound.Peek();
        if (bindings != nullptr && index < bindings->size()) {
            BindEntry(*bindings, index, entry);
        }
        return CEXPR_OK;
    });
}

int cexpr_evaluate_prepared(const cexpr_program* program, const cexpr_values* values,
                            cexpr_result* result) {
    if (program == nullptr || values == nullptr || result == nullptr) {
        return CEXPR_E_INVALID;
    }
    const cexpr_eval::Bindings* bindings = values->bound.For(program->serial);
    if (bindings == nullptr) {
        return EvaluateRebound(*program, *values, *result);
    }
    // The result is cleared once, by the evaluation that replaces it; one that throws leaves it
    // holding nothing.
    return cexpr_c::Guarded([&] { return cexpr_c::EvaluateInto(*result, *program, *bindings); });
}

} // extern "C"
