// cexpr.compile, cexpr.evaluate and cexpr.Program: values through the evaluator component.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_EVAL_BINDING_H
#define CEXPR_PY_EVAL_BINDING_H

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace cexpr_py {

void AddEvaluator(pybind11::module_& module);

} // namespace cexpr_py

#endif
