// check, tokens and variables: one parse of a text each, with the GIL released during the parse.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_CHECK_BINDING_H
#define CEXPR_PY_CHECK_BINDING_H

#include <Python.h>

namespace cexpr_py {

// Adds the functions to the module. False with an exception set.
bool AddCheckFunctions(PyObject* module);

// Runs `run` with the GIL released; a C++ exception it throws becomes the matching Python
// exception. False with that exception set.
template <typename Run>
bool WithoutGil(Run&& run);

} // namespace cexpr_py

#include "check_binding_inl.h"

#endif
