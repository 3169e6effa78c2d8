// is_skipped_line and line_expression over str or bytes, the line given without its LF.
//
// SPDX-License-Identifier: MIT
#include "line_binding.h"

#include "text_arg.h"

#include "report/lines.h"

namespace cexpr_py {

namespace {

// The 1 or 0 only picks which Python bool comes back, as a new reference. When ReadText refuses
// the argument, NULL goes back to Python.
PyObject* IsSkippedLine(PyObject*, PyObject* argument) {
    TextArg line;
    if (!ReadText(argument, line)) {
        return nullptr;
    }
    return PyBool_FromLong(C_Expr_IsSkippedLine(line.bytes) ? 1 : 0);
}

// The result follows the argument's type: line.isStr makes Piece build a str for a str argument
// and bytes otherwise.
PyObject* LineExpression(PyObject*, PyObject* argument) {
    TextArg line;
    if (!ReadText(argument, line)) {
        return nullptr;
    }
    return Piece(C_Expr_LineExpression(line.bytes), line.isStr);
}

// METH_O hands each function its one argument directly, not in a tuple. The table has static
// storage because Python's function objects keep pointing into it.
PyMethodDef g_Functions[] = {
    {"is_skipped_line", IsSkippedLine, METH_O,
     "is_skipped_line($module, expression, /)\n--\n\n"
     "Whether a line of a file holds no expression: nothing but blanks and tabs, or '#' as its\n"
     "first other character. Give it line_expression(line)."},
    {"line_expression", LineExpression, METH_O,
     "line_expression($module, line, /)\n--\n\n"
     "The expression on a line of a file, the line given without its LF: the line without the\n"
     "CR of a CRLF ending."},
    {nullptr, nullptr, 0, nullptr}};

} // namespace

bool AddLineFunctions(PyObject* module) {
    return PyModule_AddFunctions(module, g_Functions) == 0;
}

} // namespace cexpr_py
