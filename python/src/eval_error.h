// The evaluator's failures as Python sees them: cexpr.EvaluationError, which cexpr/__init__.py
// defines and registers here with the members of its Failure enum, made from an Error of the
// component. Its message is text even where the expression's bytes are not UTF-8.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_EVAL_ERROR_H
#define CEXPR_PY_EVAL_ERROR_H

#include <Python.h>

#include "cexpr_eval.h"

#include <cctype>
#include <string>
#include <vector>

namespace cexpr_py {

// The component's snake-case names of an enumeration in upper case: the members of the Python
// enum made from it (Failure, Role, Outcome).
template <class Enum>
std::vector<std::string> UpperNames(int count, const char* (*name)(Enum)) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string n = name(static_cast<Enum>(i));
        for (char& c : n) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        names.push_back(std::move(n));
    }
    return names;
}

// Keeps the exception class and the Failure members by value (references it takes).
void RegisterEvaluationError(PyObject* error, PyObject* const* failures, int count);

// New references, NULL with an exception set. A failure without a registered member is an int.
PyObject* FailureMember(cexpr_eval::Failure failure);
PyObject* MakeEvaluationError(const cexpr_eval::Error& error);

// Sets the EvaluationError of `error` as the current exception and throws
// pybind11::error_already_set.
[[noreturn]] void RaiseEvaluationError(const cexpr_eval::Error& error);

} // namespace cexpr_py

#endif
