// The evaluator component from Python. A program remembers whether it was compiled from a str or
// from bytes and gives text values back as the same kind. It keeps its variables' names as
// interned key objects, made once at compile time. Before an evaluation the values of those
// variables are read from the mapping into bindings of the program, by index: from an exact dict
// with one hash lookup each, as CPython looks up a name, from any other object with __getitem__
// (a missing key is an unknown variable); numbers as doubles, texts as views of the str's UTF-8
// form or the bytes, with no C++ map and no copy. The objects viewed stay referenced until the
// evaluation is over. The bindings come from the program's frames, so that an evaluation with a
// number or a truth value for its result allocates nothing. The GIL is released only for a
// long text or long text values, where an evaluation costs more than releasing it. Failures raise
// cexpr.EvaluationError, which cexpr/__init__.py defines and registers here; its message is text
// even where the expression's bytes are not UTF-8.
//
// SPDX-License-Identifier: MIT
#include "eval_binding.h"

#include "check_binding.h"
#include "eval_frames.h"
#include "eval_values.h"
#include "initialised.h"
#include "records.h"
#include "text_arg.h"

#include "cexpr_eval.h"

#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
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

// From this many bytes, the expression's text and the text values an evaluation views together,
// an evaluation takes a microsecond or more (about 0.03 ns a byte), and the GIL is released for
// it so that other threads run meanwhile; for shorter ones releasing it and taking it back would
// cost more than the evaluation (bench/python_eval.py measures both).
constexpr std::size_t kGilFreeBytes = 65536;

class Program;
const py::detail::type_info* g_ProgramInfo = nullptr;

// A frame of the program for one evaluation: given back, with the references it took released,
// however the evaluation ends.
class Lease {
public:
    Lease(EvalFramePool& pool, const cexpr_eval::Program& program, std::size_t count)
        : m_Pool(pool), m_Frame(pool.Take(program, count)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        // Releasing a value may run Python code, which may evaluate this program again: the frame
        // is not in the pool until it holds nothing.
        while (m_Frame->keptCount > 0) {
            Py_DECREF(m_Frame->kept[--m_Frame->keptCount]);
        }
        m_Pool.Give(m_Frame);
    }

    cexpr_eval::Bindings& Bindings() { return m_Frame->bindings; }
    // Takes a reference to a value that the bindings view.
    void Keep(PyObject* value) { m_Frame->kept[m_Frame->keptCount++] = value; }

private:
    EvalFramePool& m_Pool;
    EvalFrame* m_Frame;
};

class Program {
public:
    Program(cexpr_eval::Program program, bool isStr, std::size_t textBytes)
        : m_Program(std::move(program)), m_bStr(isStr), m_TextBytes(textBytes) {
        for (const cexpr_eval::Variable& v : m_Program.Variables()) {
            PyObject* key = Piece(v.name, m_bStr);
            if (key == nullptr) {
                throw py::error_already_set();
            }
            // An interned str is the very object of the names Python code writes, so that a
            // dict's lookup compares it by identity; a bytes key keeps its hash.
            if (m_bStr) {
                PyUnicode_InternInPlace(&key);
            }
            m_Keys.push_back(py::reinterpret_steal<py::object>(key));
            if (PyObject_Hash(key) == -1) {
                throw py::error_already_set();
            }
        }
    }

    // The value for the variables in `mapping` (None: no variables); NULL with an exception set.
    PyObject* Evaluate(PyObject* mapping) const {
        const std::size_t count = m_Keys.size();
        Lease lease(m_Frames, m_Program, count);
        cexpr_eval::Bindings& bindings = lease.Bindings();
        // What the evaluation reads: the text and the text values.
        std::size_t bytes = m_TextBytes;
        if (mapping == Py_None) {
            for (std::size_t i = 0; i < count; ++i) {
                bindings.Unset(i);
            }
        } else if (PyDict_CheckExact(mapping)) {
            for (std::size_t i = 0; i < count; ++i) {
                // Borrowed: it is read before the next lookup, which may run Python code (a
                // key's __eq__), or kept.
                PyObject* value = PyDict_GetItemWithError(mapping, m_Keys[i].ptr());
                if (value == nullptr) {
                    if (PyErr_Occurred() != nullptr) {
                        return nullptr;
                    }
                    bindings.Unset(i);
                    continue;
                }
                const Bound bound = BindValue(bindings, i, value, m_Program, bytes);
                if (bound == Bound::Failed) {
                    return nullptr;
                }
                if (bound == Bound::Viewed) {
                    Py_INCREF(value);
                    lease.Keep(value);
                }
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                PyObject* value = PyObject_GetItem(mapping, m_Keys[i].ptr());
                if (value == nullptr) {
                    if (!PyErr_ExceptionMatches(PyExc_KeyError)) {
                        return nullptr;
                    }
                    PyErr_Clear();
                    bindings.Unset(i);
                    continue;
                }
                const Bound bound = BindValue(bindings, i, value, m_Program, bytes);
                if (bound == Bound::Viewed) {
                    lease.Keep(value);
                    continue;
                }
                Py_DECREF(value);
                if (bound == Bound::Failed) {
                    return nullptr;
                }
            }
        }
        if (bytes < kGilFreeBytes) {
            return Answer(m_Program.Evaluate(bindings));
        }
        std::optional<cexpr_eval::Result<cexpr_eval::Value>> result;
        if (!WithoutGil([&] { result.emplace(m_Program.Evaluate(bindings)); })) {
            return nullptr;
        }
        return Answer(*result);
    }

    py::list Variables() const {
        py::list names;
        for (const py::object& key : m_Keys) {
            names.append(key);
        }
        return names;
    }

private:
    PyObject* Answer(const cexpr_eval::Result<cexpr_eval::Value>& result) const {
        if (!result) {
            Raise(result.error());
        }
        return ValueObject(*result, m_bStr);
    }

    cexpr_eval::Program m_Program;
    bool m_bStr;
    std::size_t m_TextBytes;
    std::vector<py::object> m_Keys; // in the order of m_Program.Variables()
    mutable EvalFramePool m_Frames;
};

// evaluate(self, variables=None), its arguments read by hand.
bool ReadEvaluateArguments(PyObject* const* args, Py_ssize_t count, PyObject* names,
                           PyObject*& mapping) {
    const Py_ssize_t keywords = names == nullptr ? 0 : PyTuple_GET_SIZE(names);
    if (count + keywords > 1) {
        PyErr_Format(PyExc_TypeError, "evaluate() takes at most 1 argument (%zd given)",
                     count + keywords);
        return false;
    }
    if (count == 1) {
        mapping = args[0];
    } else if (keywords == 1) {
        PyObject* name = PyTuple_GET_ITEM(names, 0);
        if (PyUnicode_CompareWithASCIIString(name, "variables") != 0) {
            PyErr_Format(PyExc_TypeError, "evaluate() got an unexpected keyword argument '%U'",
                         name);
            return false;
        }
        mapping = args[0];
    }
    return true;
}

// The C++ program of `self`, which the method's descriptor has found to be a cexpr.Program: the
// checks of Initialised(), with pybind11's record of the type found once.
const Program* ProgramOf(PyObject* self) {
    const py::detail::value_and_holder held =
        reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder(g_ProgramInfo, false);
    if (!held || !held.holder_constructed()) {
        PyErr_SetString(PyExc_TypeError,
                        "this cexpr.Program was made without __init__ and cannot be used");
        return nullptr;
    }
    return held.value_ptr<Program>();
}

PyObject* EvaluateMethod(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    PyObject* mapping = Py_None;
    if (!ReadEvaluateArguments(args, count, names, mapping)) {
        return nullptr;
    }
    const Program* program = ProgramOf(self);
    if (program == nullptr) {
        return nullptr;
    }
    try {
        return program->Evaluate(mapping);
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::length_error& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return nullptr;
}

PyMethodDef g_EvaluateMethod = {
    "evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(EvaluateMethod)),
    METH_FASTCALL | METH_KEYWORDS,
    "evaluate($self, /, variables=None)\n--\n\n"
    "The value of the expression: a float, a str (bytes for a program compiled from bytes) or a\n"
    "bool. Variables are looked up by full name, prefix included (\"LVF_speed\"), in a dict or\n"
    "any mapping; a numeric prefix needs a number, a text prefix a str or bytes. Raises\n"
    "EvaluationError when the evaluation fails."};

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
    return Program(std::move(compiled->value()), text.isStr, text.bytes.size());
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
    py::class_<Program> program(module, "Program", R"doc(
A compiled expression: evaluate it against many sets of variables. Programs are immutable and may
be evaluated from several threads at once.)doc");
    program.def_property_readonly(
        "variables", Checked(&Program::Variables),
        "The full names of the variables it uses, in order of first use.");
    g_ProgramInfo = py::detail::get_type_info(typeid(Program));
    // The one method on the hot path is a method of the C API, without pybind11's dispatch.
    PyObject* evaluate =
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(program.ptr()), &g_EvaluateMethod);
    if (evaluate == nullptr || PyObject_SetAttrString(program.ptr(), "evaluate", evaluate) != 0) {
        Py_XDECREF(evaluate);
        throw py::error_already_set();
    }
    Py_DECREF(evaluate);
    module.def("compile", &Compile, py::arg("text"), R"doc(
Compiles an expression text (str or bytes) into a Program. Raises EvaluationError with failure
SYNTAX, and the library's code, position and message, when the text is malformed.)doc");
}

} // namespace cexpr_py
