// Python objects to the evaluator's values and back. The common kinds are tested first, exact
// types before subclasses, since a variable costs only a few instructions more than that test.
//
// SPDX-License-Identifier: MIT
#include "eval_values.h"

#include "text_arg.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace cexpr_py {

namespace {

const std::string& NameOf(const cexpr_eval::Program& program, std::size_t index) {
    return program.Variables()[index].name;
}

// Raises `type` for the value of the variable, chained to the error that Python raised.
Bound FailFor(PyObject* type, const cexpr_eval::Program& program, std::size_t index,
              const char* what) {
    py::raise_from(type,
                   ("the value of " + LossyUtf8(NameOf(program, index)) + " " + what).c_str());
    return Bound::Failed;
}

} // namespace

Bound BindValue(cexpr_eval::Bindings& bindings, std::size_t index, PyObject* value,
                const cexpr_eval::Program& program, std::size_t& viewedBytes) {
    if (PyFloat_CheckExact(value)) {
        bindings.SetNumber(index, PyFloat_AS_DOUBLE(value));
        return Bound::Copied;
    }
    // bool is a subclass of int, and a truth value for the evaluator.
    if (PyBool_Check(value)) {
        bindings.SetTruth(index, value == Py_True);
        return Bound::Copied;
    }
    if (PyLong_Check(value)) {
        const double number = PyLong_AsDouble(value);
        if (number == -1.0 && PyErr_Occurred() != nullptr) {
            return FailFor(PyExc_OverflowError, program, index, "is an int too large for a float");
        }
        bindings.SetNumber(index, number);
        return Bound::Copied;
    }
    if (PyFloat_Check(value)) {
        bindings.SetNumber(index, PyFloat_AS_DOUBLE(value));
        return Bound::Copied;
    }
    if (PyUnicode_Check(value) || PyBytes_Check(value)) {
        TextArg text;
        if (!ReadText(value, text)) {
            return FailFor(PyExc_ValueError, program, index, "is a str without a UTF-8 form");
        }
        bindings.SetText(index, text.bytes);
        viewedBytes += text.bytes.size();
        return Bound::Viewed;
    }
    const std::string message = "the value of " + LossyUtf8(NameOf(program, index)) +
                                " must be a number, a str, bytes or a bool, not " +
                                Py_TYPE(value)->tp_name;
    PyErr_SetString(PyExc_TypeError, message.c_str());
    return Bound::Failed;
}

PyObject* ValueObject(const cexpr_eval::Value& value, bool isStr) {
    switch (value.kind()) {
    case cexpr_eval::Kind::Number:
        return PyFloat_FromDouble(value.number());
    case cexpr_eval::Kind::Truth: {
        PyObject* truth = value.truth() ? Py_True : Py_False;
        Py_INCREF(truth);
        return truth;
    }
    case cexpr_eval::Kind::Text:
        break;
    }
    const std::string& text = value.text();
    const auto size = static_cast<Py_ssize_t>(text.size());
    if (!isStr) {
        return PyBytes_FromStringAndSize(text.data(), size);
    }
    // A bytes value given for a text variable may not be UTF-8; its bytes are kept.
    return PyUnicode_DecodeUTF8(text.data(), size, "surrogateescape");
}

} // namespace cexpr_py
