// The records of declared variables handed to Python, struct sequences as the module's others:
// Finding (what the declarations find in a text), FileDiagnostic (a problem of a declarations
// file or dict) and DeclaredVariable (one variable a set declares).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_DECLARATION_RECORDS_H
#define CEXPR_PY_DECLARATION_RECORDS_H

#include <Python.h>

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"

#include <vector>

namespace cexpr_py {

// Creates the record types and adds them to the module. False with an exception set.
bool AddDeclarationRecordTypes(PyObject* module);

// New references, NULL with an exception set.

// Findings as a tuple; a suggestion is a str when `isStr`, bytes otherwise.
PyObject* MakeFindings(const std::vector<cexpr_declarations::Diagnostic>& findings, bool isStr);
PyObject* MakeFileDiagnostic(const cexpr_declarations::FileDiagnostic& diagnostic);
PyObject* MakeDeclaredVariable(const cexpr_declarations::Variable& variable);

} // namespace cexpr_py

#endif
