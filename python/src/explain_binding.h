// cexpr.Explanation and cexpr.Part: an explained evaluation from Program.explain, its result as
// evaluate gives it and the value of every sub-expression, and its view as `cexpr eval
// --explain` prints it, made by the tool's own code (tools/cli/explain_view.h).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_EXPLAIN_BINDING_H
#define CEXPR_PY_EXPLAIN_BINDING_H

#include <pybind11/pybind11.h>

#include "cexpr_eval.h"

namespace cexpr_py {

void AddExplanation(pybind11::module_& module);

// A new cexpr.Explanation of a program compiled from `text` (a str when `isStr`, else bytes);
// NULL with an exception set.
PyObject* MakeExplanation(cexpr_eval::Explanation explanation, bool isStr, PyObject* text);

} // namespace cexpr_py

#endif
