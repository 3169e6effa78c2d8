// The explanation keeps the component's Explanation, which owns the bytes of its parts' texts, and
// the text it explains, for its view. The parts become Python records on first use: a deep text
// has hundreds of thousands of them, which a caller that reads only the result never pays for.
// Every field is the component's; a text value is a str (its bytes kept as surrogate escapes where
// they are not UTF-8) or bytes, as evaluate gives it.
//
// SPDX-License-Identifier: MIT
#include "explain_binding.h"

#include "eval_error.h"
#include "eval_values.h"
#include "initialised.h"
#include "records.h"
#include "text_arg.h"

#include <pybind11/stl.h>

#include "cli/explain_view.h"
#include "common/byte_buffer.h"

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace cexpr_py {

namespace {

using cexpr_eval::Outcome;
using cexpr_eval::Part;
using cexpr_eval::Role;

PyStructSequence_Field g_PartFields[] = {
    {"token", "the index of its token among the text's tokens, counted from 0"},
    {"role", ("what the part is, a Role: a number, a text literal, a variable, an operator, NOT, "
              "a bracketed sub-expression or a token left over after a complete expression")},
    {"kind", "its token's kind, a TokenKind"},
    {"span", "(start, end) bytes of its token in the text's UTF-8 bytes"},
    {"extent", ("(start, end) bytes of the whole sub-expression: an operator's from its left "
                "operand to its right one, NOT's from NOT to its operand, a bracket's from "
                "OBRA to CBRA")},
    {"value_kind", ("the kind of its value, computed or not, a ValueKind; None for a left-over "
                    "token")},
    {"outcome", "an Outcome: COMPUTED, FAILED (the evaluation stopped here) or NOT_EVALUATED"},
    {"value", ("its value when computed (a float, a bool, a str or bytes as evaluate gives "
               "them), else None")},
    {"failure", "for the part where the evaluation failed, the Failure; else None"},
    {"decided", ("True for an operand of AND, OR or XOR that decided its result: for AND the "
                 "false ones, for OR the true ones, both when none is, both for XOR")},
    {"condition", "True for a comparison, an atomic condition"},
    {"left", "the index in parts of its left (or only) operand, -1 for none"},
    {"right", "the index in parts of its right operand, -1 for none"},
    {"parent", ("the index in parts of the part that takes its value, -1 for the whole "
                "expression, a left-over token and the operands of an operator never applied")},
    {nullptr, nullptr}};
constexpr int kPartFields = 14;
PyStructSequence_Desc g_PartDesc = {"cexpr.Part", "A sub-expression of an explained evaluation.",
                                    g_PartFields, kPartFields};
PyTypeObject* g_PartType = nullptr;

constexpr int kRoles = cexpr_eval::RoleCount;
constexpr int kOutcomes = cexpr_eval::OutcomeCount;
constexpr int kKinds = 3;
// Members of the Python enums Role, Outcome and ValueKind by value; kept for the process's life.
PyObject* g_Roles[kRoles] = {};
PyObject* g_Outcomes[kOutcomes] = {};
PyObject* g_Kinds[kKinds] = {};

PyObject* MemberOf(PyObject* const* table, int size, int value) {
    if (value >= 0 && value < size && table[value] != nullptr) {
        Py_INCREF(table[value]);
        return table[value];
    }
    return PyLong_FromLong(value);
}

void Fill(const py::object& enumClass, PyObject** table, int size) {
    for (int i = 0; i < size; ++i) {
        Py_XSETREF(table[i], enumClass(i).release().ptr());
    }
}

PyObject* Pair(cexpr_eval::Span span) {
    return Py_BuildValue("(ii)", span.start, span.end);
}

PyObject* Truth(bool truth) {
    PyObject* object = truth ? Py_True : Py_False;
    Py_INCREF(object);
    return object;
}

PyObject* PartValue(const Part& p, bool isStr) {
    if (p.outcome != Outcome::Computed) {
        Py_RETURN_NONE;
    }
    switch (p.kind) {
    case cexpr_eval::Kind::Number:
        return PyFloat_FromDouble(p.number);
    case cexpr_eval::Kind::Truth:
        return Truth(p.truth);
    case cexpr_eval::Kind::Text:
        break;
    }
    const auto size = static_cast<Py_ssize_t>(p.text.size());
    return isStr ? PyUnicode_DecodeUTF8(p.text.data(), size, "surrogateescape")
                 : PyBytes_FromStringAndSize(p.text.data(), size);
}

PyObject* MakePart(const cexpr_eval::Explanation& e, const Part& p, bool isStr) {
    PyObject* valueKind = nullptr;
    if (p.role == Role::Leftover) {
        valueKind = Py_None;
        Py_INCREF(valueKind);
    } else {
        valueKind = MemberOf(g_Kinds, kKinds, static_cast<int>(p.kind));
    }
    PyObject* failure = nullptr;
    if (p.outcome == Outcome::Failed) {
        failure = FailureMember(e.result().error().failure);
    } else {
        failure = Py_None;
        Py_INCREF(failure);
    }
    PyObject* const items[kPartFields] = {
        PyLong_FromLong(p.token),
        MemberOf(g_Roles, kRoles, static_cast<int>(p.role)),
        TokenKindMember(p.type),
        Pair(p.span),
        Pair(p.extent),
        valueKind,
        MemberOf(g_Outcomes, kOutcomes, static_cast<int>(p.outcome)),
        PartValue(p, isStr),
        failure,
        Truth(p.decided),
        Truth(p.condition),
        PyLong_FromLong(p.left),
        PyLong_FromLong(p.right),
        PyLong_FromLong(p.parent),
    };
    return FillRecord(g_PartType, items, kPartFields);
}

py::object Steal(PyObject* object) {
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(object);
}

// Bytes of the view as the program's kind of text: a str (bytes that are not UTF-8 kept as
// surrogate escapes) or bytes.
py::object Rendered(std::string_view bytes, bool isStr) {
    const auto size = static_cast<Py_ssize_t>(bytes.size());
    return Steal(isStr ? PyUnicode_DecodeUTF8(bytes.data(), size, "surrogateescape")
                       : PyBytes_FromStringAndSize(bytes.data(), size));
}

class Explanation {
public:
    Explanation(cexpr_eval::Explanation explanation, bool isStr, py::object text)
        : m_Explanation(std::move(explanation)), m_bStr(isStr), m_Text(std::move(text)) {
        const cexpr_eval::Result<cexpr_eval::Value>& result = m_Explanation.result();
        if (result) {
            m_Value = Steal(ValueObject(*result, m_bStr));
            m_Error = py::none();
        } else {
            m_Value = py::none();
            m_Error = Steal(MakeEvaluationError(result.error()));
        }
    }

    bool Ok() const { return m_Explanation.result().has_value(); }
    py::object Value() const { return m_Value; }
    py::object Error() const { return m_Error; }
    int Root() const { return m_Explanation.root(); }
    int Failed() const { return m_Explanation.failed(); }
    std::size_t Size() const { return m_Explanation.size(); }

    // The value, or the failure raised as evaluate raises it (a new exception each time).
    py::object Result() const {
        if (!Ok()) {
            RaiseEvaluationError(m_Explanation.result().error());
        }
        return m_Value;
    }

    py::object Parts() {
        if (m_Parts) {
            return m_Parts;
        }
        const std::size_t count = m_Explanation.size();
        py::object parts = Steal(PyTuple_New(static_cast<Py_ssize_t>(count)));
        for (std::size_t i = 0; i < count; ++i) {
            PyObject* part = MakePart(m_Explanation, m_Explanation[i], m_bStr);
            if (part == nullptr) {
                throw py::error_already_set();
            }
            PyTuple_SET_ITEM(parts.ptr(), static_cast<Py_ssize_t>(i), part);
        }
        // Making the records may have run a collection, and the code it ran may have asked for
        // the parts meanwhile: the first tuple made is the one kept.
        if (!m_Parts) {
            m_Parts = std::move(parts);
        }
        return m_Parts;
    }

    // What `cexpr eval --explain` writes to its standard output into a pipe: the text, the values
    // under it and, for a value, the verdict line. A failure is not part of it: the tool writes it
    // as a diagnostic to its standard error, and here it is the error.
    py::object Render() const {
        TextArg text;
        if (!ReadText(m_Text.ptr(), text)) {
            throw py::error_already_set();
        }
        cexpr_common::ByteBuffer out;
        cexpr_tool::AppendExplainedText(out, text.bytes, m_Explanation);
        const cexpr_eval::Result<cexpr_eval::Value>& result = m_Explanation.result();
        if (result) {
            out += cexpr_tool::Verdict(text.bytes, m_Explanation, cexpr_eval::to_string(*result));
            out += '\n';
        }
        return Rendered(out.view(), m_bStr);
    }

    py::str Repr() const {
        const std::size_t n = m_Explanation.size();
        const std::string parts = std::to_string(n) + (n == 1 ? " part" : " parts");
        if (Ok()) {
            return py::str("<cexpr.Explanation of {}: {!r}>").format(parts, m_Value);
        }
        return py::str("<cexpr.Explanation of {}: {} at part {}: {}>")
            .format(parts, m_Error.attr("failure").attr("name"), Failed(), m_Error.attr("message"));
    }

private:
    cexpr_eval::Explanation m_Explanation;
    bool m_bStr;
    py::object m_Text;
    py::object m_Value;
    py::object m_Error;
    py::object m_Parts;
};

} // namespace

void AddExplanation(py::module_& module) {
    g_PartType = PyStructSequence_NewType(&g_PartDesc);
    if (g_PartType == nullptr) {
        throw py::error_already_set();
    }
    module.attr("Part") =
        py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(g_PartType));
    // The type stays referenced by the module; the pointer is used for as long as it is loaded.
    module.def("explain_names", [] {
        return py::make_tuple(UpperNames(cexpr_eval::RoleCount, &cexpr_eval::RoleName),
                              UpperNames(cexpr_eval::OutcomeCount, &cexpr_eval::OutcomeName),
                              std::vector<std::string>{"NUMBER", "TEXT", "TRUTH"});
    });
    module.def("_register_explain", [](py::object role, py::object outcome, py::object kind) {
        Fill(role, g_Roles, kRoles);
        Fill(outcome, g_Outcomes, kOutcomes);
        Fill(kind, g_Kinds, kKinds);
    });
    py::class_<Explanation> explanation(module, "Explanation", R"doc(
An explained evaluation, from Program.explain: the result exactly as evaluate gives it (ok, value,
error, result()), and parts, a tuple of Part, one for every operand, operator, NOT, bracket and
left-over token of the text, in text order, with the value each had, or the failure that stopped
the evaluation there, or none for a part never evaluated.)doc");
    explanation.def_property_readonly("ok", Checked(&Explanation::Ok),
                                      "True when the evaluation gave a value.");
    explanation.def_property_readonly("value", Checked(&Explanation::Value),
                                      "The value evaluate gives, or None when it fails.");
    explanation.def_property_readonly(
        "error", Checked(&Explanation::Error),
        "The EvaluationError evaluate raises, or None when it gives a value.");
    explanation.def("result", Checked(&Explanation::Result),
                    "The value, or raises the EvaluationError, as evaluate does.");
    explanation.def_property_readonly("parts", Checked(&Explanation::Parts),
                                      "Every part of the text, in text order: a tuple of Part.");
    explanation.def_property_readonly(
        "root", Checked(&Explanation::Root),
        "The index in parts of the whole expression (its outermost bracket when it has one), "
        "-1 for a text of no parts.");
    explanation.def_property_readonly(
        "failed", Checked(&Explanation::Failed),
        "The index in parts of the part where the evaluation failed, -1 when it gave a value.");
    explanation.def("__len__", Checked(&Explanation::Size));
    explanation.def("render", Checked(&Explanation::Render), R"doc(
The explanation as `cexpr eval --explain` prints it, made by the tool's own code: the text, the
value of each variable, operator and NOT under it, and for a value the verdict line, which names
the clauses that decided a truth value; a str for a program compiled from a str, else bytes. A
failure is not part of it (the tool writes it to its standard error): see error.)doc");
    explanation.def("__repr__", Checked(&Explanation::Repr));
}

PyObject* MakeExplanation(cexpr_eval::Explanation explanation, bool isStr, PyObject* text) {
    try {
        return py::cast(Explanation(std::move(explanation), isStr,
                                    py::reinterpret_borrow<py::object>(text)))
            .release()
            .ptr();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    return nullptr;
}

} // namespace cexpr_py
