// check, tokens and variables, written against the C API directly: a check of a short text costs
// little more than the parse, with no argument conversion layer in between.
//
// SPDX-License-Identifier: MIT
#include "check_binding.h"

#include "records.h"
#include "text_arg.h"

#include "report/parse_report.h"

namespace cexpr_py {

namespace {

PyObject* Check(PyObject*, PyObject* argument) {
    TextArg text;
    if (!ReadText(argument, text)) {
        return nullptr;
    }
    C_Expr_ParseReport report;
    if (!WithoutGil(
            [&] { C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::LastOnly); })) {
        return nullptr;
    }
    return MakeCheckResult(report);
}

// A list of one object per item, or null with the error set when an object cannot be made.
template <class Items, class Make>
PyObject* ListOf(const Items& items, Make make) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
    for (std::size_t i = 0; list != nullptr && i < items.size(); ++i) {
        PyObject* item = make(items[i]);
        if (item == nullptr) {
            Py_CLEAR(list);
            break;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

PyObject* Tokens(PyObject*, PyObject* argument) {
    TextArg text;
    if (!ReadText(argument, text)) {
        return nullptr;
    }
    C_Expr_ParseReport report;
    if (!WithoutGil([&] { C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::Keep); })) {
        return nullptr;
    }
    return ListOf(report.tokens, [&](const C_Expr_ReportedToken& token) {
        return MakeToken(text.bytes, token, text.isStr);
    });
}

PyObject* Variables(PyObject*, PyObject* argument) {
    TextArg text;
    if (!ReadText(argument, text)) {
        return nullptr;
    }
    C_Expr_ParseReport report;
    if (!WithoutGil(
            [&] { C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::LastOnly); })) {
        return nullptr;
    }
    return ListOf(report.variables, [&](const C_Expr_ReportedVariable& variable) {
        return MakeVariable(text.bytes, variable, text.isStr);
    });
}

PyMethodDef g_Functions[] = {
    {"check", Check, METH_O,
     "check($module, text, /)\n--\n\n"
     "Checks one expression text (str, checked as its UTF-8 bytes, or bytes) and returns a\n"
     "CheckResult. Errors in the text are results, never exceptions."},
    {"tokens", Tokens, METH_O,
     "tokens($module, text, /)\n--\n\n"
     "The tokens of the text in order, as an evaluator receives them: a list of Token. A\n"
     "malformed word or number is not a token; the token at which a syntax error is found and\n"
     "the one read past a complete expression are."},
    {"variables", Variables, METH_O,
     "variables($module, text, /)\n--\n\n"
     "The variables of the tokens the parse read, each once, in order of first use: a list\n"
     "of Variable. For a text with an error they run up to and including the offending token;\n"
     "a token read past a complete expression does not count."},
    {nullptr, nullptr, 0, nullptr}};

} // namespace

bool AddCheckFunctions(PyObject* module) {
    return PyModule_AddFunctions(module, g_Functions) == 0;
}

} // namespace cexpr_py
