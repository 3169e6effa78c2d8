// EvaluationError objects from the component's errors.
//
// SPDX-License-Identifier: MIT
#include "eval_error.h"

#include "records.h"
#include "text_arg.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace cexpr_py {

namespace {

constexpr int kFailures = cexpr_eval::FailureCount;

// Kept for the life of the process, never released at exit.
PyObject* g_EvaluationError = nullptr;
PyObject* g_Failures[kFailures] = {};

} // namespace

void RegisterEvaluationError(PyObject* error, PyObject* const* failures, int count) {
    Py_INCREF(error);
    Py_XSETREF(g_EvaluationError, error);
    for (int i = 0; i < kFailures && i < count; ++i) {
        Py_INCREF(failures[i]);
        Py_XSETREF(g_Failures[i], failures[i]);
    }
}

PyObject* FailureMember(cexpr_eval::Failure failure) {
    const int value = static_cast<int>(failure);
    if (value >= 0 && value < kFailures && g_Failures[value] != nullptr) {
        Py_INCREF(g_Failures[value]);
        return g_Failures[value];
    }
    return PyLong_FromLong(value);
}

PyObject* MakeEvaluationError(const cexpr_eval::Error& e) {
    if (g_EvaluationError == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "cexpr.EvaluationError is not registered");
        return nullptr;
    }
    try {
        py::object failure = py::reinterpret_steal<py::object>(FailureMember(e.failure));
        py::object span = e.span.start < 0 ? py::object(py::none())
                                           : py::object(py::make_tuple(e.span.start, e.span.end));
        py::object code = py::reinterpret_steal<py::object>(ErrorTypeMember(e.code));
        // The message quotes the text, whose bytes need not be UTF-8: it is given as the tool's
        // JSON words it, and as its exact bytes.
        py::object message = py::reinterpret_steal<py::object>(LossyText(e.message));
        if (!failure || !code || !message) {
            return nullptr;
        }
        py::object error = py::reinterpret_borrow<py::object>(g_EvaluationError)(
            message, failure, code, e.position, e.token, span, py::bytes(e.message));
        return error.release().ptr();
    } catch (py::error_already_set& raised) {
        raised.restore();
    }
    return nullptr;
}

void RaiseEvaluationError(const cexpr_eval::Error& e) {
    PyObject* error = MakeEvaluationError(e);
    if (error != nullptr) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        Py_DECREF(error);
    }
    throw py::error_already_set();
}

} // namespace cexpr_py
