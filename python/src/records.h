// The records the module hands to Python: CheckResult, Token and Variable, as struct sequences
// (immutable named tuples made in C, cheap to create), and the members of the Python enums
// ErrorType, TokenKind and VarType, which cexpr/__init__.py builds from the library's names and
// registers here.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_RECORDS_H
#define CEXPR_PY_RECORDS_H

#include <Python.h>

#include "report/parse_report.h"

#include <string_view>

namespace cexpr_py {

// Creates the record types and adds them to the module. False with an exception set.
bool AddRecordTypes(PyObject* module);

// A new record of a struct sequence type, filled from owned references, which it takes; NULL
// among them means an exception is set, and then the others are released.
PyObject* FillRecord(PyTypeObject* type, PyObject* const* items, int count);

// Keeps the enum classes' members by value. False with an exception set.
bool RegisterEnums(PyObject* errorType, PyObject* tokenKind, PyObject* varType);

// New references, NULL with an exception set. A value without an enum member (or before the enums
// are registered) is given as a plain int.
PyObject* ErrorTypeMember(int value);
PyObject* TokenKindMember(int value);
PyObject* VarTypeMember(int value);

// The result of a parse, as the report holds it, with no findings.
PyObject* MakeCheckResult(const C_Expr_ParseReport& report);
// The same with the findings of declared variables: a tuple, whose reference it steals (NULL
// when making it failed, with an exception set).
PyObject* MakeCheckResult(const C_Expr_ParseReport& report, PyObject* findings);
// The result of a run whose record may be the evaluator's verdict rather than the parse's.
PyObject* MakeRunResult(const C_Expr_ParseReport& parse, const C_Expr_Error& record);
// A delivered token of `text`; its text is a str when `isStr`, bytes otherwise.
PyObject* MakeToken(std::string_view text, const C_Expr_ReportedToken& token, bool isStr);
PyObject* MakeVariable(std::string_view text, const C_Expr_ReportedVariable& variable, bool isStr);

} // namespace cexpr_py

#endif
