// Evaluating a program handle: with an array of named values, or with a resolver callback.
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
#include <unordered_map>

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

// Finds the first entry of the array with a name: a scan for the few variables of most calls,
// a hash table over the array when scans would add up to many comparisons.
class NameIndex {
public:
    NameIndex(const cexpr_named_value* values, std::size_t count, std::size_t lookups)
        : m_pValues(values), m_Count(count) {
        if (lookups != 0 && count > kScanned / lookups) {
            m_Table.emplace();
            m_Table->reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                m_Table->emplace(NameOf(values[i]), i); // the first of a name stays
            }
        }
    }
    const cexpr_named_value* Find(std::string_view name) const {
        if (m_Table) {
            const auto found = m_Table->find(name);
            return found == m_Table->end() ? nullptr : &m_pValues[found->second];
        }
        for (std::size_t i = 0; i < m_Count; ++i) {
            if (NameOf(m_pValues[i]) == name) {
                return &m_pValues[i];
            }
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kScanned = 256;
    const cexpr_named_value* m_pValues;
    std::size_t m_Count;
    std::optional<std::unordered_map<std::string_view, std::size_t>> m_Table;
};

// The status of a result just filled.
int StatusOf(const cexpr_result& result) {
    return result.slot.Get()->has_value() ? CEXPR_OK : CEXPR_FAILED;
}

int EvaluateNamed(const cexpr_eval::Program& program, const cexpr_named_value* values,
                  std::size_t count, cexpr_result& result) {
    const std::vector<cexpr_eval::Variable>& variables = program.Variables();
    const NameIndex index(values, count, variables.size());
    std::vector<Value>& list = result.values;
    list.resize(variables.size());
    bool complete = true;
    for (std::size_t i = 0; i < variables.size() && complete; ++i) {
        const cexpr_named_value* given = index.Find(variables[i].name);
        if (given == nullptr) {
            complete = false;
        } else {
            list[i] = ValueOf(*given);
        }
    }
    if (complete) {
        result.slot.Fill([&] { return program.Evaluate(list); });
    } else {
        const cexpr_eval::Resolver resolver = [&](std::string_view name) -> std::optional<Value> {
            const cexpr_named_value* given = index.Find(name);
            if (given == nullptr) {
                return std::nullopt;
            }
            return ValueOf(*given);
        };
        result.slot.Fill([&] { return program.Evaluate(resolver); });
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
    return cexpr_c::Guarded(
        [&] { return EvaluateNamed(program->program, values, count, *result); });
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
