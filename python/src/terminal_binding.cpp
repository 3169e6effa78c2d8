// show_text and columns over bytes.
//
// SPDX-License-Identifier: MIT
#include "terminal_binding.h"

#include "common/terminal_text.h"

#include <string>
#include <string_view>

namespace cexpr_py {

namespace {

constexpr char kInside = '\xFF';

bool ReadBytes(PyObject* argument, std::string_view& bytes) {
    if (!PyBytes_Check(argument)) {
        PyErr_Format(PyExc_TypeError, "expected bytes, not %.200s", Py_TYPE(argument)->tp_name);
        return false;
    }
    bytes = std::string_view(PyBytes_AS_STRING(argument),
                             static_cast<std::size_t>(PyBytes_GET_SIZE(argument)));
    return true;
}

PyObject* ShowText(PyObject*, PyObject* argument) {
    std::string_view bytes;
    if (!ReadBytes(argument, bytes)) {
        return nullptr;
    }
    const std::string shown = cexpr_common::ShowText(bytes);
    return PyBytes_FromStringAndSize(shown.data(), static_cast<Py_ssize_t>(shown.size()));
}

// One byte for each byte of the text: at the first byte of a character the columns it takes, at
// its other bytes 0xFF: one byte for each byte keeps the table small and linear in the text.
PyObject* Columns(PyObject*, PyObject* argument) {
    std::string_view bytes;
    if (!ReadBytes(argument, bytes)) {
        return nullptr;
    }
    std::string columns(bytes.size(), kInside);
    for (std::size_t i = 0; i < bytes.size();) {
        const cexpr_common::Glyph g = cexpr_common::GlyphAt(bytes, i);
        columns[i] = static_cast<char>(g.columns);
        i += g.length;
    }
    return PyBytes_FromStringAndSize(columns.data(), static_cast<Py_ssize_t>(columns.size()));
}

PyMethodDef g_Functions[] = {
    {"show_text", ShowText, METH_O,
     "show_text($module, data, /)\n--\n\n"
     "The bytes as the cexpr tool shows them on a terminal: control bytes, bidirectional\n"
     "controls and bytes that are not well-formed UTF-8 as \\xNN."},
    {"columns", Columns, METH_O,
     "columns($module, data, /)\n--\n\n"
     "For each byte of data, the terminal columns of the character that starts there (as the\n"
     "cexpr tool counts them: 0, 1 or 2, 4 for each byte shown as \\xNN), or 255 for a byte\n"
     "inside a character."},
    {nullptr, nullptr, 0, nullptr}};

} // namespace

bool AddTerminalFunctions(PyObject* module) {
    return PyModule_AddFunctions(module, g_Functions) == 0;
}

} // namespace cexpr_py
