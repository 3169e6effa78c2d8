// Values between Python and the evaluator: the value of a variable, read from its Python object
// into the bindings, and an evaluation's result as a Python object.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PY_EVAL_VALUES_H
#define CEXPR_PY_EVAL_VALUES_H

#include <Python.h>

#include "cexpr_eval.h"

#include <cstddef>

namespace cexpr_py {

enum class Bound {
    Copied, // a number or a truth value: the object is no longer needed
    Viewed, // a text: the bindings view the object's bytes, which must outlive the evaluation
    Failed  // an exception is set, naming the variable
};

// Sets variable `index` of the bindings, a variable of `program`, from `value`: a float, an int
// (as float() rounds it), a bool, a str (its UTF-8 form) or bytes; any other object is a
// TypeError. Runs no Python code. A text adds its size to `viewedBytes`.
Bound BindValue(cexpr_eval::Bindings& bindings, std::size_t index, PyObject* value,
                const cexpr_eval::Program& program, std::size_t& viewedBytes);

// A new reference to the value as Python has it: a float, a bool (Py_True or Py_False), or a str
// (`isStr`, a text that is not UTF-8 keeping its bytes as surrogate escapes) or bytes. NULL with
// an exception set.
PyObject* ValueObject(const cexpr_eval::Value& value, bool isStr);

} // namespace cexpr_py

#endif
