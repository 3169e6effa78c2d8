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
// cexpr.EvaluationError (eval_error.h). Program.explain binds its variables the same way and
// gives a cexpr.Explanation (explain_binding.h); compile(text, declarations=...) compiles against
// the names a cexpr.Declarations declares.
//
// SPDX-License-Identifier: MIT
#include "eval_binding.h"

#include "check_binding.h"
#if defined(CEXPR_PY_WITH_DECLARATIONS)
#include "declarations_binding.h"
#endif
#include "eval_error.h"
#include "eval_frames.h"
#include "eval_values.h"
#include "explain_binding.h"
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
    Program(cexpr_eval::Program program, py::object text, bool isStr, std::size_t textBytes)
        : m_Program(std::move(program)), m_Text(std::move(text)), m_bStr(isStr),
          m_TextBytes(textBytes) {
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
        Lease lease(m_Frames, m_Program, m_Keys.size());
        std::size_t bytes = m_TextBytes;
        if (!Bind(mapping, lease, bytes)) {
            return nullptr;
        }
        if (bytes < kGilFreeBytes) {
            return Answer(m_Program.Evaluate(lease.Bindings()));
        }
        std::optional<cexpr_eval::Result<cexpr_eval::Value>> result;
        if (!WithoutGil([&] { result.emplace(m_Program.Evaluate(lease.Bindings())); })) {
            return nullptr;
        }
        return Answer(*result);
    }

    // The cexpr.Explanation for the variables in `mapping`, bound as Evaluate binds them.
    PyObject* Explain(PyObject* mapping) const {
        std::optional<cexpr_eval::Explanation> explained;
        {
            Lease lease(m_Frames, m_Program, m_Keys.size());
            std::size_t bytes = m_TextBytes;
            if (!Bind(mapping, lease, bytes)) {
                return nullptr;
            }
            // The explanation copies the texts it holds: the values viewed may go.
            if (bytes < kGilFreeBytes) {
                explained.emplace(m_Program.Explain(lease.Bindings()));
            } else if (!WithoutGil(
                           [&] { explained.emplace(m_Program.Explain(lease.Bindings())); })) {
                return nullptr;
            }
        }
        return MakeExplanation(std::move(*explained), m_bStr, m_Text.ptr());
    }

    py::list Variables() const {
        py::list names;
        for (const py::object& key : m_Keys) {
            names.append(key);
        }
        return names;
    }

private:
    // Reads the variables' values from `mapping` into the lease's bindings, adding the bytes of
    // the texts it views to `bytes`. False with an exception set.
    bool Bind(PyObject* mapping, Lease& lease, std::size_t& bytes) const {
        const std::size_t count = m_Keys.size();
        cexpr_eval::Bindings& bindings = lease.Bindings();
        if (mapping == Py_None) {
            for (std::size_t i = 0; i < count; ++i) {
                bindings.Unset(i);
            }
            return true;
        }
        if (PyDict_CheckExact(mapping)) {
            for (std::size_t i = 0; i < count; ++i) {
                // Borrowed: it is read before the next lookup, which may run Python code (a
                // key's __eq__), or kept.
                PyObject* value = PyDict_GetItemWithError(mapping, m_Keys[i].ptr());
                if (value == nullptr) {
                    if (PyErr_Occurred() != nullptr) {
                        return false;
                    }
                    bindings.Unset(i);
                    continue;
                }
                const Bound bound = BindValue(bindings, i, value, m_Program, bytes);
                if (bound == Bound::Failed) {
                    return false;
                }
                if (bound == Bound::Viewed) {
                    Py_INCREF(value);
                    lease.Keep(value);
                }
            }
            return true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            PyObject* value = PyObject_GetItem(mapping, m_Keys[i].ptr());
            if (value == nullptr) {
                if (!PyErr_ExceptionMatches(PyExc_KeyError)) {
                    return false;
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
                return false;
            }
        }
        return true;
    }

    PyObject* Answer(const cexpr_eval::Result<cexpr_eval::Value>& result) const {
        if (!result) {
            RaiseEvaluationError(result.error());
        }
        return ValueObject(*result, m_bStr);
    }

    cexpr_eval::Program m_Program;
    py::object m_Text; // the str or bytes compiled, which an explanation's view shows
    bool m_bStr;
    std::size_t m_TextBytes;
    std::vector<py::object> m_Keys; // in the order of m_Program.Variables()
    mutable EvalFramePool m_Frames;
};

// evaluate(self, variables=None) and explain(self, variables=None), their arguments read by hand.
bool ReadVariablesArgument(const char* method, PyObject* const* args, Py_ssize_t count,
                           PyObject* names, PyObject*& mapping) {
    const Py_ssize_t keywords = names == nullptr ? 0 : PyTuple_GET_SIZE(names);
    if (count + keywords > 1) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most 1 argument (%zd given)", method,
                     count + keywords);
        return false;
    }
    if (count == 1) {
        mapping = args[0];
    } else if (keywords == 1) {
        PyObject* name = PyTuple_GET_ITEM(names, 0);
        if (PyUnicode_CompareWithASCIIString(name, "variables") != 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", method,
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

template <PyObject* (Program::*Run)(PyObject*) const>
PyObject* RunMethod(const char* method, PyObject* self, PyObject* const* args, Py_ssize_t count,
                    PyObject* names) {
    PyObject* mapping = Py_None;
    if (!ReadVariablesArgument(method, args, count, names, mapping)) {
        return nullptr;
    }
    const Program* program = ProgramOf(self);
    if (program == nullptr) {
        return nullptr;
    }
    try {
        return (program->*Run)(mapping);
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::length_error& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return nullptr;
}

PyObject* EvaluateMethod(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    return RunMethod<&Program::Evaluate>("evaluate", self, args, count, names);
}

PyObject* ExplainMethod(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    return RunMethod<&Program::Explain>("explain", self, args, count, names);
}

PyMethodDef g_Methods[] = {
    {"evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(EvaluateMethod)),
     METH_FASTCALL | METH_KEYWORDS,
     "evaluate($self, /, variables=None)\n--\n\n"
     "The value of the expression: a float, a str (bytes for a program compiled from bytes) or\n"
     "a bool. Variables are looked up by full name, prefix included (\"LVF_speed\"), in a dict\n"
     "or any mapping; a numeric prefix needs a number, a text prefix a str or bytes. Raises\n"
     "EvaluationError when the evaluation fails."},
    {"explain", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ExplainMethod)),
     METH_FASTCALL | METH_KEYWORDS,
     "explain($self, /, variables=None)\n--\n\n"
     "Evaluates as evaluate does, with the same variables, and gives an Explanation: the result\n"
     "(its value, or the EvaluationError that evaluate raises, which explain does not raise) and\n"
     "the value of every sub-expression, with the operands that decided each AND, OR and XOR."},
    {nullptr, nullptr, 0, nullptr}};

Program Compile(const py::object& textObject, const py::object& declarations) {
    TextArg text;
    if (!ReadText(textObject.ptr(), text)) {
        throw py::error_already_set();
    }
    std::optional<cexpr_eval::Result<cexpr_eval::Program>> compiled;
    if (declarations.is_none()) {
        if (!WithoutGil([&] { compiled.emplace(cexpr_eval::Compile(text.bytes)); })) {
            throw py::error_already_set();
        }
    } else {
#if defined(CEXPR_PY_WITH_DECLARATIONS)
        const cexpr_eval::Declarations* names = EvalDeclarationsOf(declarations.ptr());
        if (names == nullptr) {
            throw py::error_already_set();
        }
        if (!WithoutGil([&] { compiled.emplace(cexpr_eval::Compile(text.bytes, *names)); })) {
            throw py::error_already_set();
        }
#else
        throw py::type_error("this build has no declarations loader: declarations must be None");
#endif
    }
    if (!*compiled) {
        RaiseEvaluationError(compiled->error());
    }
    return Program(std::move(compiled->value()), textObject, text.isStr, text.bytes.size());
}

} // namespace

void AddEvaluator(py::module_& module) {
    module.attr("HAS_EVALUATOR") = true;
    module.def("failure_names",
               [] { return UpperNames(cexpr_eval::FailureCount, &cexpr_eval::FailureName); });
    module.def("_register_evaluator", [](py::object error, py::object failure) {
        std::vector<py::object> members;
        std::vector<PyObject*> pointers;
        for (int i = 0; i < cexpr_eval::FailureCount; ++i) {
            members.push_back(failure(i));
            pointers.push_back(members.back().ptr());
        }
        RegisterEvaluationError(error.ptr(), pointers.data(), static_cast<int>(pointers.size()));
    });
    AddExplanation(module);
    py::class_<Program> program(module, "Program", R"doc(
A compiled expression: evaluate it against many sets of variables. Programs are immutable and may
be evaluated from several threads at once.)doc");
    program.def_property_readonly(
        "variables", Checked(&Program::Variables),
        "The full names of the variables it uses, in order of first use.");
    g_ProgramInfo = py::detail::get_type_info(typeid(Program));
    // The methods on the hot path are methods of the C API, without pybind11's dispatch.
    for (PyMethodDef* method = g_Methods; method->ml_name != nullptr; ++method) {
        PyObject* descriptor =
            PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(program.ptr()), method);
        if (descriptor == nullptr ||
            PyObject_SetAttrString(program.ptr(), method->ml_name, descriptor) != 0) {
            Py_XDECREF(descriptor);
            throw py::error_already_set();
        }
        Py_DECREF(descriptor);
    }
    module.def("compile", &Compile, py::arg("text"), py::kw_only(),
               py::arg("declarations") = py::none(), R"doc(
Compiles an expression text (str or bytes) into a Program. Raises EvaluationError with failure
SYNTAX, and the library's code, position and message, when the text is malformed. With
declarations (a Declarations), a text that uses a variable they do not declare fails once, here,
with failure UNKNOWN_VARIABLE at the first use of such a variable (its token and span), the
closest declared name of its kind in the message when one is close; the token read past a
complete expression is not checked.)doc");
}

} // namespace cexpr_py
