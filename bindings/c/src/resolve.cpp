// Evaluating a program handle with a resolver callback: the callback is asked once for each of
// the program's variables, in the program's order, and its answers set the bindings that the
// result keeps for the program, which are then evaluated. A text it gives is copied into the
// result, whose copies the bindings view until the next evaluation.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "bound.h"
#include "boundary.h"
#include "evaluation.h"
#include "handles.h"

namespace {

// Sets the program's variables from the resolver's answers.
void BindResolved(const cexpr_program& program, cexpr_eval::Bindings& bindings,
                  cexpr_resolver resolver, void* user, cexpr_result& result) {
    const std::vector<cexpr_eval::Variable>& variables = program.variables;
    const std::size_t m = variables.size();
    std::vector<std::string>& texts = result.texts;
    if (texts.size() < m) {
        texts.resize(m);
    }
    for (std::size_t i = 0; i < m; ++i) {
        const std::string& name = variables[i].name;
        cexpr_value value{};
        value.size = sizeof value;
        value.kind = -1;
        const int answer = resolver(user, name.data(), name.size(), &value);
        if (answer < 0) {
            throw cexpr_c::Stopped();
        }
        if (answer == 0) {
            bindings.Unset(i);
        } else if (value.kind == CEXPR_KIND_TEXT) {
            std::string_view text;
            if (!cexpr_c::ReadText(value.text, value.text_length, text)) {
                throw cexpr_c::InvalidArgument();
            }
            texts[i].assign(text.data(), text.size());
            bindings.SetText(i, texts[i]);
        } else {
            cexpr_c::Bind(bindings, i, value.kind, value.number, nullptr, 0);
        }
    }
}

} // namespace

extern "C" {

int cexpr_evaluate_with(const cexpr_program* program, cexpr_resolver resolver, void* user,
                        cexpr_result* result) {
    if (program == nullptr || resolver == nullptr || result == nullptr) {
        return CEXPR_E_INVALID;
    }
    // The result is replaced once the answers are copied (a resolver may answer with the text of
    // the result it replaces); a throw, a stop included, leaves it empty.
    return cexpr_c::Guarded(
        [&] {
            cexpr_eval::Bindings& bindings = result->bound.Of(program->program, program->serial);
            BindResolved(*program, bindings, resolver, user, *result);
            return cexpr_c::EvaluateInto(*result, *program, bindings);
        },
        [&] { result->slot.Clear(); });
}

} // extern "C"
