// What every evaluation of the C interface does last: the program evaluated with the bindings
// that the call has set, its result built in the result handle, and the status it gives.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_EVALUATION_H
#define CEXPR_C_EVALUATION_H

#include "cexpr_c.h"

#include "handles.h"

#include <cexpr_eval.h>

namespace cexpr_c {

inline int EvaluateInto(cexpr_result& result, const cexpr_program& program,
                        const cexpr_eval::Bindings& bindings) {
    result.slot.Fill([&] { return program.program.Evaluate(bindings); });
    return result.slot.Get()->has_value() ? CEXPR_OK : CEXPR_FAILED;
}

} // namespace cexpr_c

#endif
