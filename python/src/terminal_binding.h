// How the cexpr tool shows a text on a terminal (tools/common/terminal_text.h, compiled into the
// module), for `python3 -m cexpr`, so that its diagnostics are the tool's to the byte: which bytes
// are shown as \xNN and how many columns each character takes.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_TERMINAL_BINDING_H
#define CEXPR_PY_TERMINAL_BINDING_H

#include <Python.h>

namespace cexpr_py {

// Adds the functions to the module. False with an exception set.
bool AddTerminalFunctions(PyObject* module);

} // namespace cexpr_py

#endif
