// The rule for lines of a file of expressions, from the parse report's lines.h, for
// `python3 -m cexpr` and any Python program that reads such files: which lines hold no
// expression (is_skipped_line) and what the expression on a line is (line_expression).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_LINE_BINDING_H
#define CEXPR_PY_LINE_BINDING_H

#include <Python.h>

namespace cexpr_py {

// Adds the functions to the module. False with an exception set.
bool AddLineFunctions(PyObject* module);

} // namespace cexpr_py

#endif
