// Declared variables from Python: cexpr.Declarations (loaded from a file, JSON text or a dict,
// with the source's own diagnostics), find_declarations_file, and the declarations that check()
// reads a text against. Declarations that cannot be used raise cexpr.DeclarationsError, which
// cexpr/__init__.py defines and registers here.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_DECLARATIONS_BINDING_H
#define CEXPR_PY_DECLARATIONS_BINDING_H

#include <pybind11/pybind11.h>

#include "cexpr_declarations/model.h"
#if defined(CEXPR_PY_WITH_EVALUATOR)
#include "cexpr_eval.h"
#endif

namespace cexpr_py {

void AddDeclarations(pybind11::module_& module);

// The declarations a cexpr.Declarations holds, valid while the object lives; null with TypeError
// set for any other object, or one made without __init__.
const cexpr_declarations::Declarations* DeclarationsOf(PyObject* object);

#if defined(CEXPR_PY_WITH_EVALUATOR)
// The names a cexpr.Declarations declares, as the evaluator's compile takes them: made on first
// use and kept by the object, valid while it lives; null with TypeError set as above.
const cexpr_eval::Declarations* EvalDeclarationsOf(PyObject* object);
#endif

} // namespace cexpr_py

#endif
