// cexpr.Interpreter: a C++ interpreter whose evaluator is a Python cexpr.Semanter.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_INTERPRETER_BINDING_H
#define CEXPR_PY_INTERPRETER_BINDING_H

#include <pybind11/pybind11.h>

namespace cexpr_py {

void AddInterpreter(pybind11::module_& module);

// The Python class that evaluators handed to an Interpreter must derive from.
void RegisterSemanterClass(pybind11::object semanterClass);

} // namespace cexpr_py

#endif
