// check, tokens and variables, written against the C API directly: a check of a short text costs
// little more than the parse, with no argument conversion layer in between. A check against
// declarations keeps every token for the checker and runs both without the GIL.
//
// SPDX-License-Identifier: MIT
#include "check_binding.h"

#include "records.h"
#include "text_arg.h"

#include "report/parse_report.h"

#if defined(CEXPR_PY_WITH_DECLARATIONS)
#include "declaration_records.h"
#include "declarations_binding.h"

#include "cexpr_declarations/check.h"

#include <vector>
#endif

namespace cexpr_py {

namespace {

// check(text, /, *, declarations=None, strict=False), its arguments read by hand: the plain call
// stays as cheap as a call with one argument.
bool ReadCheckArguments(PyObject* const* args, Py_ssize_t count, PyObject* names,
                        PyObject*& declarations, bool& strict) {
    // With vectorcall, count covers positional arguments only, so a text that is left out or
    // passed by keyword is refused here. Once this passes, args[0] exists.
    if (count != 1) {
        PyErr_Format(PyExc_TypeError, "check() takes exactly one positional argument (%zd given)",
                     count);
        return false;
    }
    // names is null when the call has no keywords, so the plain call skips the loop.
    const Py_ssize_t keywords = names == nullptr ? 0 : PyTuple_GET_SIZE(names);
    for (Py_ssize_t i = 0; i < keywords; ++i) {
        PyObject* name = PyTuple_GET_ITEM(names, i);
        // Keyword values follow the positional ones in the order of names: with count 1, the value
        // of names[0] is args[1]. The references are borrowed from the caller.
        PyObject* value = args[count + i];
        if (PyUnicode_CompareWithASCIIString(name, "declarations") == 0) {
            declarations = value;
        } else if (PyUnicode_CompareWithASCIIString(name, "strict") == 0) {
            // Any object is taken for its truth value. A negative answer means that working it out
            // raised, and that exception is left set for the caller.
            const int truth = PyObject_IsTrue(value);
            if (truth < 0) {
                return false;
            }
            strict = truth != 0;
        } else {
            PyErr_Format(PyExc_TypeError, "check() got an unexpected keyword argument '%U'", name);
            return false;
        }
    }
    return true;
}

// The two paths differ in what they ask of the parse and in whether the declarations' checker runs
// after it. Without declarations, strict is still read, and can still raise, but changes nothing
// in the result.
PyObject* Check(PyObject*, PyObject* const* args, Py_ssize_t count, PyObject* names) {
    PyObject* declarations = Py_None;
    bool strict = false;
    if (!ReadCheckArguments(args, count, names, declarations, strict)) {
        return nullptr;
    }
    TextArg text;
    if (!ReadText(args[0], text)) {
        return nullptr;
    }
    C_Expr_ParseReport report;
    if (declarations == Py_None) {
        if (!WithoutGil(
                [&] { C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::LastOnly); })) {
            return nullptr;
        }
        return MakeCheckResult(report);
    }
#if defined(CEXPR_PY_WITH_DECLARATIONS)
    // The model lies inside the Python object, which the caller's arguments keep alive during the
    // run below. Null comes with the exception already set.
    const cexpr_declarations::Declarations* model = DeclarationsOf(declarations);
    if (model == nullptr) {
        return nullptr;
    }
    std::vector<cexpr_declarations::Diagnostic> findings;
    // Both steps run under one release of the GIL, so the lambda may touch only C++ data: the
    // report, the text's bytes, the model and the findings.
    if (!WithoutGil([&] {
            C_Expr_ReportCheck(text.bytes, report, C_Expr_ReportTokens::Keep);
            findings = cexpr_declarations::Check(report, text.bytes, *model, strict);
        })) {
        return nullptr;
    }
    // A text without findings gets the same result call as a plain check, so no tuple is built for
    // it.
    if (findings.empty()) {
        return MakeCheckResult(report);
    }
    return MakeCheckResult(report, MakeFindings(findings, text.isStr));
#else
    PyErr_SetString(PyExc_TypeError,
                    "this build of cexpr has no declared variables (HAS_DECLARATIONS is False)");
    return nullptr;
#endif
}

// A list of one object per item, or null with the error set when an object cannot be made.
template <class Items, class Make>
PyObject* ListOf(const Items& items, Make make) {
    // A failed PyList_New skips the loop through its condition, and the null is returned with the
    // error set.
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
    for (std::size_t i = 0; list != nullptr && i < items.size(); ++i) {
        PyObject* item = make(items[i]);
        if (item == nullptr) {
            // Releasing the list also releases the items stored so far; its unfilled slots are
            // null, which a list allows. Clearing the variable makes the return below report the
            // failure.
            Py_CLEAR(list);
            break;
        }
        // This takes over the reference to item, so item is not released here.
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
    // Records are made after the run, with the GIL held again, and from text.bytes, so text has to
    // outlive the list's making.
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
    // The report has its own list of variables, so this function does not ask for every token to
    // be kept as tokens does.
    return ListOf(report.variables, [&](const C_Expr_ReportedVariable& variable) {
        return MakeVariable(text.bytes, variable, text.isStr);
    });
}

// Python keeps pointers into this table, so it must live as long as the functions do. The method
// flags have to match each signature, because the casts on Check hide a mismatch from the
// compiler.
PyMethodDef g_Functions[] = {
    {"check", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Check)),
     METH_FASTCALL | METH_KEYWORDS,
     "check($module, text, /, *, declarations=None, strict=False)\n--\n\n"
     "Checks one expression text (str, checked as its UTF-8 bytes, or bytes) and returns a\n"
     "CheckResult. Errors in the text are results, never exceptions. With declarations (a\n"
     "Declarations), the result's findings are what they find in the text: unknown variables\n"
     "and values, warnings, or errors when the declarations or `strict` are strict."},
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
