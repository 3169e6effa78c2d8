// Evaluating a program handle: with an array of named values, with values in the order of the
// program's variables (an array, or a values handle kept between evaluations), or with a
// resolver callback.
//
// Named values are put in the order of the program's variables and passed as a list, which looks
// no name up during the run; the list lives in the result handle, so that its room is kept from
// one evaluation to the next. When a variable is not given, the list cannot say so (it marks only
// those past its end as unknown), and the evaluation goes through a resolver over the same array.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"
#include "handles.h"

#include <optional>

namespace {

using cexpr_eval::Value;

// A value as the C struct gives it; throws InvalidArgument for an unknown kind or a text pointer
// that is null with a length.
Value ValueOf(int32_t kind, double number, const char* text, std::size_t textLength) {
    switch (kind) {
    case CEXPR_KIND_NUMBER:
        return Value(number);
    case CEXPR_KIND_TRUTH:
        return Value(number != 0);
    case CEXPR_KIND_TEXT: {
        std::string_view view;
        if (!cexpr_c::ReadText(text, textLength, view)) {
            throw cexpr_c::InvalidArgument();
        }
        return Value(view);
    }
    default:
        throw cexpr_c::InvalidArgument();
    }
}

Value ValueOf(const cexpr_named_value& v) {
    return ValueOf(v.kind, v.number, v.text, v.text_length);
}

std::string_view NameOf(const cexpr_named_value& v) {
    std::string_view name;
    if (!cexpr_c::ReadText(v.name, v.name_length, name)) {
        throw cexpr_c::InvalidArgument();
    }
    return name;
}

// The first entry of the array with the name, or null. Most names differ in length, in their
// first byte (the prefix) or their last: those are compared before the whole name.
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
        if (v.name[0] == name[0] && v.name[size - 1] == name[size - 1] &&
            std::memcmp(v.name, name.data(), size) == 0) {
            return &v;
        }
    }
    return nullptr;
}

// Scans beyond this many name comparisons give way to the program's index.
constexpr std::size_t kScanned = 256;

// Fills the list with the values of the program's variables; false when one is not given.
bool FillNamed(const cexpr_program& program, const cexpr_named_value* values, std::size_t count,
               cexpr_result& result) {
    const std::vector<cexpr_eval::Variable>& variables = program.program.Variables();
    const std::size_t m = variables.size();
    std::vector<Value>& list = result.values;
    list.resize(m);
    if (m == 0 || count <= kScanned / m) {
        // A scan of the array for each variable.
        for (std::size_t i = 0; i < m; ++i) {
            const cexpr_named_value* given = FindFirst(values, count, variables[i].name);
            if (given == nullptr) {
                return false;
            }
            list[i] = ValueOf(*given);
        }
        return true;
    }
    // One pass over the array, each entry looked up in the program's index; the first entry of
    // a name is the one taken.
    std::vector<unsigned char>& given = result.given;
    given.assign(m, 0);
    std::size_t found = 0;
    for (std::size_t j = 0; j < count && found < m; ++j) {
        const std::size_t i = program.index.Find(NameOf(values[j]));
        if (i != cexpr_c::VariableIndex::kNone && given[i] == 0) {
            given[i] = 1;
            list[i] = ValueOf(values[j]);
            ++found;
        }
    }
    return found == m;
}

// The status of a result just filled.
int StatusOf(const cexpr_result& result) {
    return result.slot.Get()->has_value() ? CEXPR_OK : CEXPR_FAILED;
}

int EvaluateNamed(const cexpr_program& program, const cexpr_named_value* values, std::size_t count,
                  cexpr_result& result) {
    if (FillNamed(program, values, count, result)) {
        result.slot.Fill([&] { return program.program.Evaluate(result.values); });
    } else {
        // A variable is not given: the evaluation looks each up by name, as with a map.
        const cexpr_eval::Resolver resolver = [&](std::string_view name) -> std::optional<Value> {
            const cexpr_named_value* given = FindFirst(values, count, name);
            if (given == nullptr) {
                return std::nullopt;
            }
            return ValueOf(*given);
        };
        result.slot.Fill([&] { return program.program.Evaluate(resolver); });
    }
    return StatusOf(result);
}

} // namespace

extern "C" {

int cexpr_evaluate(const cexpr_program* program, const cexpr_named_value* values, size_t count,
                   cexpr_result* result) {
    if (program == nullptr || result == nullptr || (values == nullptr && count != 0)) {
        return CEXPR_E_INVALID;
    }
    result->slot.Clear();
    return cexpr_c::Guarded([&] { return EvaluateNamed(*program, values, count, *result); });
}

int cexpr_evaluate_values(const cexpr_program* program, const cexpr_value* values, size_t count,
                          cexpr_result* result) {
    if (program == nullptr || result == nullptr || (values == nullptr && count != 0) ||
        (count != 0 && values->size < sizeof(cexpr_value))) {
        return CEXPR_E_INVALID;
    }
    result->slot.Clear();
    return cexpr_c::Guarded([&] {
        // Later versions' elements are longer: step by the caller's size.
        const std::size_t stride = count != 0 ? values->size : sizeof(cexpr_value);
        const auto* bytes = reinterpret_cast<const unsigned char*>(values);
        std::vector<Value>& list = result->values;
        list.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto* v = reinterpret_cast<const cexpr_value*>(bytes + i * stride);
            list[i] = ValueOf(v->kind, v->number, v->text, v->text_length);
        }
        result->slot.Fill([&] { return program->program.Evaluate(list); });
        return StatusOf(*result);
    });
}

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
    return cexpr_c::Guarded([&] {
        values->list.resize(count);
        return CEXPR_OK;
    });
}

size_t cexpr_values_count(const cexpr_values* values) {
    return values != nullptr ? values->list.size() : 0;
}

int cexpr_values_set(cexpr_values* values, size_t index, const cexpr_value* value) {
    if (values == nullptr || index >= values->list.size() || !cexpr_c::SizeFits(value)) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded([&] {
        values->list[index] = ValueOf(value->kind, value->number, value->text, value->text_length);
        return CEXPR_OK;
    });
}

int cexpr_evaluate_prepared(const cexpr_program* program, const cexpr_values* values,
                            cexpr_result* result) {
    if (program == nullptr || values == nullptr || result == nullptr) {
        return CEXPR_E_INVALID;
    }
    result->slot.Clear();
    return cexpr_c::Guarded([&] {
        result->slot.Fill([&] { return program->program.Evaluate(values->list); });
        return StatusOf(*result);
    });
}

int cexpr_evaluate_with(const cexpr_program* program, cexpr_resolver resolver, void* user,
                        cexpr_result* result) {
    if (program == nullptr || resolver == nullptr || result == nullptr) {
        return CEXPR_E_INVALID;
    }
    result->slot.Clear();
    return cexpr_c::Guarded([&] {
        const cexpr_eval::Resolver callback = [&](std::string_view name) -> std::optional<Value> {
            cexpr_value value{};
            value.size = sizeof value;
            value.kind = -1;
            const int answer = resolver(user, name.data(), name.size(), &value);
            if (answer < 0) {
                throw cexpr_c::Stopped();
            }
            if (answer == 0) {
                return std::nullopt;
            }
            return ValueOf(value.kind, value.number, value.text, value.text_length);
        };
        result->slot.Fill([&] { return program->program.Evaluate(callback); });
        return StatusOf(*result);
    });
}

} // extern "C"
