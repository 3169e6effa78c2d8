// The evaluator component from Python. A program remembers whether it was compiled from a str or
// from bytes and gives text values back as the same kind. Before an evaluation the values of the
// program's own variables are read from the mapping (any object with __getitem__; a missing key
// is an unknown variable) into bindings of the program, by index: numbers as doubles, texts as
// views of the str's UTF-8 form or the bytes, with no C++ map and no copy. The objects stay
// referenced until the evaluation, which runs with the GIL released, is over. Failures raise
// cexpr.EvaluationError, which cexpr/__init__.py defines and registers here; its message is text
// even where the expression's bytes are not UTF-8.
//
// SPDX-License-Identifier: MIT
#include "eval_binding.h"

#include "check_binding.h"
#include "initialised.h"
#include "records.h"
#include "text_arg.h"

#include "cexpr_eval.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace cexpr_py {

namespace {

// Kept for the life of the process, never released at exit.
PyObject* g_EvaluationError = nullptr;
PyObject* g_Failures[6] = {};

[[noreturn]] void Raise(const cexpr_eval::Error& e) {
    const int failure = static_cast<int>(e.failure);
    py::object failureMember = g_Failures[failure] != nullptr
                                   ? py::reinterpret_borrow<py::object>(g_Failures[failure])
                                   : py::reinterpret_steal<py::object>(PyLong_FromLong(failure));
    py::object span = e.span.start < 0 ? py::object(py::none())
                                       : py::object(py::make_tuple(e.span.start, e.span.end));
    py::object code = py::reinterpret_steal<py::object>(ErrorTypeMember(e.code));
    // The message quotes the text, whose bytes need not be UTF-8: it is given as the tool's JSON
    // words it, and as its exact bytes.
    py::object message = py::reinterpret_steal<py::object>(LossyText(e.message));
    if (!message) {
        throw py::error_already_set();
    }
    py::object error = py::reinterpret_borrow<py::object>(g_EvaluationError)(
        message, failureMember, code, e.position, e.token, span, py::bytes(e.message));
    PyErr_SetObject(g_EvaluationError, error.ptr());
    throw py::error_already_set();
}

// Raises `type` for the value of variable `name`, chained to the error that Python raised.
[[noreturn]] void RaiseFor(PyObject* type, const std::string& name, const std::string& what) {
    py::raise_from(type, ("the value of " + LossyUtf8(name) + " " + what).c_str());
    throw py::error_already_set();
}

// Sets variable `index` of the bindings from a Python value; a text is a view of the object.
void Bind(cexpr_eval::Bindings& bindings, std::size_t index, const py::handle& value,
          const std::string& name) {
    if (py::isinstance<py::bool_>(value)) {
        bindings.SetTruth(index, value.cast<bool>());
        return;
    }
    if (py::isinstance<py::float_>(value)) {
        bindings.SetNumber(index, PyFloat_AS_DOUBLE(value.ptr()));
        return;
    }
    if (py::isinstance<py::int_>(value)) {
        const double number = PyLong_AsDouble(value.ptr());
        if (number == -1.0 && PyErr_Occurred() != nullptr) {
            RaiseFor(PyExc_OverflowError, name, "is an int too large for a float");
        }
        bindings.SetNumber(index, number);
        return;
    }
    TextArg text;
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
        if (!ReadText(value.ptr(), text)) {
            RaiseFor(PyExc_ValueError, name, "is a str without a UTF-8 form");
        }
        bindings.SetText(index, text.bytes);
        return;
    }
    throw py::type_error("the value of " + LossyUtf8(name) +
                         " must be a number, a str, bytes or a bool, not " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
}

class Program {
public:
    Program(cexpr_eval::Program program, bool isStr)
        : m_Program(std::move(program)), m_bStr(isStr) {}

    py::object Evaluate(const py::object& mapping) const {
        cexpr_eval::Bindings bindings(m_Program);
        // The values whose texts the bindings view, referenced until the evaluation is over.
        std::vector<py::object> kept;
        if (!mapping.is_none()) {
            const std::vector<cexpr_eval::Variable>& variables = m_Program.Variables();
            kept.reserve(variables.size());
            for (std::size_t i = 0; i < variables.size(); ++i) {
                const std::string& name = variables[i].name;
                py::object key = py::reinterpret_steal<py::object>(Piece(name, m_bStr));
                if (!key) {
                    throw py::error_already_set();
                }
                PyObject* found = PyObject_GetItem(mapping.ptr(), key.ptr());
                if (found == nullptr) {
                    if (!PyErr_ExceptionMatches(PyExc_KeyError)) {
                        throw py::error_already_set();
                    }
                    PyErr_Clear();
                    continue;
                }
                kept.push_back(py::reinterpret_steal<py::object>(found));
                Bind(bindings, i, kept.back(), name);
            }
        }
        std::optional<cexpr_eval::Result<cexpr_eval::Value>> result;
        if (!WithoutGil([&] { result.emplace(m_Program.Evaluate(bindings)); })) {
            throw py::error_already_set();
        }
        if (!*result) {
            Raise(result->error());
        }
        return FromValue(result->value());
    }

    py::list Variables() const {
        py::list names;
        for (const cexpr_eval::Variable& v : m_Program.Variables()) {
            names.append(py::reinterpret_steal<py::object>(Piece(v.name, m_bStr)));
        }
        return names;
    }

private:
    py::object FromValue(const cexpr_eval::Value& value) const {
        switch (value.kind()) {
        case cexpr_eval::Kind::Number:
            return py::float_(value.number());
        case cexpr_eval::Kind::Truth:
            return py::bool_(value.truth());
        case cexpr_eval::Kind::Text:
            break;
        }
        const std::string& text = value.text();
        if (!m_bStr) {
            return py::bytes(text);
        }
        // A bytes value given for a text variable may not be UTF-8; its bytes are kept.
        PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                           "surrogateescape");
        if (s == nullptr) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::object>(s);
    }

    cexpr_eval::Program m_Program;
    bool m_bStr;
};

Program Compile(const py::object& textObject) {
    TextArg text;
    if (!ReadText(textObject.ptr(), text)) {
        throw py::error_already_set();
    }
    std::optional<cexpr_eval::Result<cexpr_eval::Program>> compiled;
    if (!WithoutGil([&] { compiled.emplace(cexpr_eval::Compile(text.bytes)); })) {
        throw py::error_already_set();
    }
    if (!*compiled) {
        Raise(compiled->error());
    }
    return Program(std::move(compiled->value()), text.isStr);
}

} // namespace

void AddEvaluator(py::module_& module) {
    module.attr("HAS_EVALUATOR") = true;
    module.def("failure_names", [] {
        return std::vector<std::string>{"SYNTAX",     "UNKNOWN_VARIABLE", "DIVISION_BY_ZERO",
                                        "WRONG_KIND", "LEFTOVER_TOKENS",  "NOT_A_NUMBER"};
    });
    module.def("_register_evaluator", [](py::object error, py::object failure) {
        Py_XSETREF(g_EvaluationError, error.release().ptr());
        for (int i = 0; i < 6; ++i) {
            Py_XSETREF(g_Failures[i], failure(i).release().ptr());
        }
    });
    py::class_<Program>(module, "Program", R"doc(
A compiled expression: evaluate it against many sets of variables. Programs are immutable and may
be evaluated from several threads at once.)doc")
        .def("evaluate", Checked(&Program::Evaluate), py::arg("variables") = py::none(), R"doc(
The value of the expression: a float, a str (bytes for a program compiled from bytes) or a bool.
Variables are looked up by full name, prefix included ("LVF_speed"); a numeric prefix needs a
number, a text prefix a str or bytes. Raises EvaluationError when the evaluation fails.)doc")
        .def_property_readonly("variables", Checked(&Program::Variables),
                               "The full names of the variables it uses, in order of first use.");
    module.def("compile", &Compile, py::arg("text"), R"doc(
Compiles an expression text (str or bytes) into a Program. Raises EvaluationError with failure
SYNTAX, and the library's code, position and message, when the text is malformed.)doc");
}

} // namespace cexpr_py
