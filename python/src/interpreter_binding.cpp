// The interpreter owns and deletes its evaluator, so the Python semanter is never handed to it
// directly: the interpreter gets a Bridge, a C++ evaluator made for it that holds a reference to
// the Python object and forwards each call with the GIL taken. Python keeps the semanter alive
// through that reference; the interpreter frees only the Bridge.
//
// Runs release the GIL. A Python exception raised in a callback leaves the callback as
// error_already_set, passes through the library (which lets evaluator exceptions through and
// keeps its previous record) and is restored unchanged when the call returns to Python.
//
// SPDX-License-Identifier: MIT
#include "interpreter_binding.h"

#include "check_binding.h"
#include "initialised.h"
#include "records.h"
#include "text_arg.h"

#include "report/parse_report.h"

#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace cexpr_py {

namespace {

// Kept for the life of the process, never released at exit (when Python may be gone).
PyObject* g_SemanterClass = nullptr;

py::object Steal(PyObject* object) {
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(object);
}

// A Python int as the library's int, or nothing when it lies outside that range.
std::optional<int> AsInt(const py::handle& number) {
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(number.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (overflow != 0 || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

[[noreturn]] void RaiseNotACode(const py::handle& code) {
    throw py::value_error("Semanter.evaluate returned the code " +
                          py::str(code).cast<std::string>() + ", which is not an ErrorType");
}

class Bridge : public C_Expr_Semanter {
public:
    explicit Bridge(py::object target) : m_Target(std::move(target)) {}
    ~Bridge() override {
        py::gil_scoped_acquire gil;
        m_Target = py::object();
    }

    void Initialise() override {
        py::gil_scoped_acquire gil;
        Method("initialise")();
    }

    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        py::gil_scoped_acquire gil;
        Method("add_token")(Steal(Piece(text, m_bStrTokens)), Steal(TokenKindMember(token)),
                            Steal(VarTypeMember(varType)));
    }

    const C_Expr_Error& Evaluate() override {
        py::gil_scoped_acquire gil;
        const py::object verdict = Method("evaluate")();
        // Read into locals first, so that a bad verdict leaves the record untouched.
        int code = C_Expr_Error::ERR_NONE;
        int position = -1;
        const auto isInt = [](const py::handle& h) {
            return py::isinstance<py::int_>(h) && !py::isinstance<py::bool_>(h);
        };
        if (py::isinstance<py::tuple>(verdict) && py::len(verdict) == 2 &&
            isInt(py::tuple(verdict)[0]) && isInt(py::tuple(verdict)[1])) {
            const py::tuple pair = verdict;
            const std::optional<int> c = AsInt(pair[0]);
            const std::optional<int> p = AsInt(pair[1]);
            if (!c) {
                RaiseNotACode(pair[0]);
            }
            if (!p) {
                PyErr_Format(PyExc_OverflowError,
                             "Semanter.evaluate returned the position %S, outside the range of "
                             "a position (%d to %d)",
                             pair[1].ptr(), INT_MIN, INT_MAX);
                throw py::error_already_set();
            }
            code = *c;
            position = *p;
        } else if (isInt(verdict)) {
            const std::optional<int> c = AsInt(verdict);
            if (!c) {
                RaiseNotACode(verdict);
            }
            code = *c;
        } else if (!verdict.is_none()) {
            throw py::type_error("Semanter.evaluate must return None, an ErrorType or a (code, "
                                 "position) pair of ints, not " +
                                 std::string(Py_TYPE(verdict.ptr())->tp_name));
        }
        if (code < 0 || code >= C_Expr_CodeCount) {
            RaiseNotACode(py::int_(code));
        }
        m_Error.SetErrorType(static_cast<C_Expr_Error::C_Expr_ErrorType>(code));
        m_Error.SetErrorPos(position);
        return m_Error;
    }

    const py::object& Target() const { return m_Target; }
    // The garbage collector breaks a cycle through the semanter (one that holds its interpreter)
    // by dropping the reference; the interpreter is unreachable by then.
    void Release() { m_Target = py::object(); }
    // Token texts follow the kind of the text being run: str for a str, bytes for bytes.
    bool m_bStrTokens = false;

private:
    py::object Method(const char* name) const {
        if (!m_Target) {
            throw std::logic_error("cexpr: the interpreter's semanter was released");
        }
        return m_Target.attr(name);
    }

    py::object m_Target;
};

class Interpreter {
public:
    explicit Interpreter(const py::object& semanter) {
        std::unique_ptr<Bridge> bridge;
        if (!semanter.is_none()) {
            if (g_SemanterClass == nullptr ||
                PyObject_IsInstance(semanter.ptr(), g_SemanterClass) != 1) {
                if (PyErr_Occurred() != nullptr) {
                    throw py::error_already_set();
                }
                throw py::type_error("an Interpreter's evaluator must be a cexpr.Semanter or None");
            }
            bridge = std::make_unique<Bridge>(semanter);
        }
        m_pInterpreter = std::make_unique<C_Expr_Interpreter>(bridge.get());
        // Owned by the interpreter from here on.
        m_pBridge = bridge.release();
        m_Result = Steal(MakeRunResult(C_Expr_ParseReport(), C_Expr_Error()));
    }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    py::object Evaluate(const py::object& textObject) {
        TextArg text;
        if (!ReadText(textObject.ptr(), text)) {
            throw py::error_already_set();
        }
        const std::string bytes(text.bytes);
        C_Expr_ParseReport report;
        C_Expr_Error record;
        {
            py::gil_scoped_release nogil;
            // Other threads wait for the run in progress; a run started from one of this
            // interpreter's own callbacks gets through to the library, which refuses it.
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            const Depth depth(*this, text.isStr);
            record = C_Expr_ReportEvaluate(*m_pInterpreter, bytes, report,
                                           C_Expr_ReportTokens::LastOnly);
        }
        m_Result = Steal(MakeRunResult(report, record));
        return m_Result;
    }

    py::object CheckSyntax(const py::object& textObject) {
        TextArg text;
        if (!ReadText(textObject.ptr(), text)) {
            throw py::error_already_set();
        }
        C_Expr_ParseReport report;
        {
            py::gil_scoped_release nogil;
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            if (m_Depth > 0) {
                throw std::logic_error("cexpr: a run was started on an interpreter from inside "
                                       "one of its own evaluator's calls");
            }
            C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::LastOnly);
        }
        m_Result = Steal(MakeCheckResult(report));
        return m_Result;
    }

    py::object Semanter() const { return m_pBridge != nullptr ? m_pBridge->Target() : py::none(); }
    py::object Result() const { return m_Result; }

    // For the garbage collector: the objects this interpreter keeps alive.
    int Traverse(visitproc visit, void* arg) const {
        if (m_pBridge != nullptr) {
            Py_VISIT(m_pBridge->Target().ptr());
        }
        Py_VISIT(m_Result.ptr());
        return 0;
    }
    void Clear() {
        if (m_pBridge != nullptr) {
            m_pBridge->Release();
        }
    }

private:
    // Marks a run in progress (the lock is held) and sets the bridge's kind of token texts,
    // restoring both afterwards for the outer run of a refused inner one.
    class Depth {
    public:
        Depth(Interpreter& owner, bool strTokens)
            : m_Owner(owner),
              m_bSaved(owner.m_pBridge != nullptr && owner.m_pBridge->m_bStrTokens) {
            ++m_Owner.m_Depth;
            if (m_Owner.m_pBridge != nullptr) {
                m_Owner.m_pBridge->m_bStrTokens = strTokens;
            }
        }
        ~Depth() {
            --m_Owner.m_Depth;
            if (m_Owner.m_pBridge != nullptr) {
                m_Owner.m_pBridge->m_bStrTokens = m_bSaved;
            }
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        Interpreter& m_Owner;
        bool m_bSaved;
    };

    std::unique_ptr<C_Expr_Interpreter> m_pInterpreter;
    Bridge* m_pBridge = nullptr;
    std::recursive_mutex m_Mutex;
    int m_Depth = 0;
    py::object m_Result;
};

} // namespace

void RegisterSemanterClass(py::object semanterClass) {
    Py_XSETREF(g_SemanterClass, semanterClass.release().ptr());
}

void AddInterpreter(py::module_& module) {
    const auto gcSupport = py::custom_type_setup([](PyHeapTypeObject* heapType) {
        PyTypeObject* type = &heapType->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
            Py_VISIT(Py_TYPE(self));
            auto* instance = reinterpret_cast<py::detail::instance*>(self);
            // An object whose constructor has not run (or failed) holds nothing yet.
            if (!instance->get_value_and_holder().holder_constructed()) {
                return 0;
            }
            return py::cast<const Interpreter&>(py::handle(self)).Traverse(visit, arg);
        };
        type->tp_clear = [](PyObject* self) {
            auto* instance = reinterpret_cast<py::detail::instance*>(self);
            if (instance->get_value_and_holder().holder_constructed()) {
                py::cast<Interpreter&>(py::handle(self)).Clear();
            }
            return 0;
        };
    });
    py::class_<Interpreter>(module, "Interpreter", gcSupport, R"doc(
Checks and runs expression texts with an evaluator, a cexpr.Semanter (or None).

A run calls the semanter's initialise(), then add_token(text, kind, var_type) for every token as
it is read, then evaluate() when the text parsed without error; what evaluate() returns becomes
the run's result. An exception raised in a semanter's method leaves the run unchanged and the
interpreter keeps its previous result. One run at a time: other threads wait, and a run started
from inside one of the semanter's own calls raises RuntimeError.)doc")
        .def(py::init<const py::object&>(), py::arg("semanter") = py::none())
        .def("evaluate", Checked(&Interpreter::Evaluate), py::arg("text"),
             "Runs the text through the semanter and returns the run's CheckResult.")
        .def("check_syntax", Checked(&Interpreter::CheckSyntax), py::arg("text"),
             "Checks the text without calling the semanter; returns a CheckResult.")
        .def_property_readonly("semanter", Checked(&Interpreter::Semanter),
                               "The semanter handed to the constructor, or None.")
        .def_property_readonly("result", Checked(&Interpreter::Result),
                               "The result of the last completed run (ERR_NONE before any).");
}

} // namespace cexpr_py
