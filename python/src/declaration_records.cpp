// Struct sequence types for findings, file diagnostics and declared variables. Severities and
// codes are the component's stable names, as the tool's JSON writes them.
//
// SPDX-License-Identifier: MIT
#include "declaration_records.h"

#include "records.h"
#include "text_arg.h"

#include <cstring>
#include <string>

namespace cexpr_py {

namespace decl = cexpr_declarations;

namespace {

// MakeFinding fills the fields by position, so its items must keep this order; the compiler checks
// neither the order nor the count.
PyStructSequence_Field g_FindingFields[] = {
    {"severity", "'warning', or 'error' when the declarations or the check are strict"},
    {"code", "'unknown_variable' or 'unknown_value'"},
    {"message", ("what is wrong, in the cexpr tool's words; where it quotes bytes of the text "
                 "that are not UTF-8, each such byte is one U+FFFD")},
    {"span", "(start, end) bytes of the variable or text literal as written, delimiters included"},
    {"suggestion", ("the whole word to write in place of the span, delimiters included "
                    "('%%LVF_speed%%'), or None; str or bytes like the text checked")},
    // Not part of the tuple: the message's exact bytes, for a text that is not UTF-8.
    {"message_bytes", "the message as bytes, the text's own bytes where it quotes them"},
    {nullptr, nullptr}};
// Of the six fields, five make up the tuple: len() of a finding is 5, and message_bytes is reached
// by attribute only. A new visible field goes before message_bytes and raises this number and the
// 6 in MakeFinding.
PyStructSequence_Desc g_FindingDesc = {
    "cexpr.Finding", "What the declared variables find in a text: an unknown variable or value.",
    g_FindingFields, 5};

// The order here is that of the items in MakeFileDiagnostic.
PyStructSequence_Field g_FileDiagnosticFields[] = {
    {"severity", "'error' or 'warning'"},
    {"code", "a stable name: 'not_json', 'bad_name', 'unknown_key', ..."},
    {"message", "what is wrong, in the cexpr tool's words"},
    {"file", "the file's path as given, or the name given for JSON text or a dict"},
    {"pointer", ("the offending member as a JSON Pointer ('/variables/speed'); '' for the whole "
                 "source")},
    {"line", "line of the offending key, value or byte, from 1; 0 when there is no place"},
    {"column", "its column from 1, counting bytes; 0 when there is no place"},
    {"end_line", "line of its end; 0 when there is no place"},
    {"end_column", "column just past its end; 0 when there is no place"},
    {"span", "(start, end) byte offsets in the file, or None when there is no place"},
    {nullptr, nullptr}};
// All ten fields are part of the tuple, so this number equals the count passed to FillRecord.
PyStructSequence_Desc g_FileDiagnosticDesc = {
    "cexpr.FileDiagnostic", "A problem of a declarations file, JSON text or dict.",
    g_FileDiagnosticFields, 10};

// MakeDeclaredVariable gives its five items in this order.
PyStructSequence_Field g_DeclaredVariableFields[] = {
    {"name", "the full name, prefix included, such as 'LVF_speed'"},
    {"kind", "TokenKind.TOKEN_NUMVAR or TokenKind.TOKEN_TEXTVAR, from the prefix"},
    {"var_type", "the prefix's VarType"},
    {"doc", "its documentation, '' when it has none"},
    {"values", "the texts a text variable may take, a tuple of str, or None for any text"},
    {nullptr, nullptr}};
PyStructSequence_Desc g_DeclaredVariableDesc = {"cexpr.DeclaredVariable",
                                                "A variable that a set of declarations declares.",
                                                g_DeclaredVariableFields, 5};

// AddDeclarationRecordTypes sets these three, and the makers below use them unchecked, so it must
// have succeeded before a record is made.
PyTypeObject* g_FindingType = nullptr;
PyTypeObject* g_FileDiagnosticType = nullptr;
PyTypeObject* g_DeclaredVariableType = nullptr;

// Interning lets records with the same severity or code share one string object.
PyObject* Name(const char* name) {
    return PyUnicode_InternFromString(name);
}

// Text the component wrote, which is UTF-8; any other byte is kept as a surrogate escape.
PyObject* Text(std::string_view text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                "surrogateescape");
}

// The items are made without checks in between and handed to FillRecord as they are, a null one
// included.
PyObject* MakeFinding(const decl::Diagnostic& f, bool isStr) {
    PyObject* suggestion = nullptr;
    // An empty replacement means that there is nothing to suggest, and becomes None rather than an
    // empty string.
    if (f.replacement.empty()) {
        Py_INCREF(Py_None);
        suggestion = Py_None;
    } else {
        suggestion = Piece(f.replacement, isStr);
    }
    // The message goes in twice: as text for reading, and as its exact bytes, which the text form
    // cannot give back once a byte has been replaced.
    PyObject* const items[] = {
        Name(decl::SeverityName(f.severity)),
        Name(decl::CodeName(f.code)),
        LossyText(f.message),
        Py_BuildValue("(ii)", f.span.start, f.span.end),
        suggestion,
        PyBytes_FromStringAndSize(f.message.data(), static_cast<Py_ssize_t>(f.message.size()))};
    return FillRecord(g_FindingType, items, 6);
}

} // namespace

bool AddDeclarationRecordTypes(PyObject* module) {
    g_FindingType = PyStructSequence_NewType(&g_FindingDesc);
    g_FileDiagnosticType = PyStructSequence_NewType(&g_FileDiagnosticDesc);
    g_DeclaredVariableType = PyStructSequence_NewType(&g_DeclaredVariableDesc);
    if (g_FindingType == nullptr || g_FileDiagnosticType == nullptr ||
        g_DeclaredVariableType == nullptr) {
        return false;
    }
    for (PyTypeObject* type : {g_FindingType, g_FileDiagnosticType, g_DeclaredVariableType}) {
        // The attribute name is what follows the last dot: "cexpr.Finding" is added as "Finding".
        // Each description's name therefore needs a dot, or strrchr gives null.
        const char* dot = std::strrchr(type->tp_name, '.');
        // PyModule_AddObject takes over a reference only when it succeeds. The extra one is for
        // the module, so the global keeps its own, and on failure it is given back.
        Py_INCREF(type);
        if (PyModule_AddObject(module, dot + 1, reinterpret_cast<PyObject*>(type)) < 0) {
            Py_DECREF(type);
            return false;
        }
    }
    return true;
}

// The tuple keeps the order of the findings, and no findings give an empty tuple. If one item
// fails, the whole tuple is dropped and null is returned.
PyObject* MakeFindings(const std::vector<decl::Diagnostic>& findings, bool isStr) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(findings.size()));
    for (std::size_t i = 0; tuple != nullptr && i < findings.size(); ++i) {
        PyObject* item = MakeFinding(findings[i], isStr);
        if (item == nullptr) {
            Py_CLEAR(tuple);
            break;
        }
        // The tuple takes over the reference to item.
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), item);
    }
    return tuple;
}

PyObject* MakeFileDiagnostic(const decl::FileDiagnostic& d) {
    PyObject* span = nullptr;
    // Lines count from 1, so a start line of 0 means that there is no place. The span is then
    // None, while the line and column fields still hold numbers.
    if (d.start.line > 0) {
        // Each "n" reads a Py_ssize_t from the variable arguments, where nothing is converted, so
        // the offsets are cast first.
        span = Py_BuildValue("(nn)", static_cast<Py_ssize_t>(d.start.offset),
                             static_cast<Py_ssize_t>(d.end.offset));
    } else {
        Py_INCREF(Py_None);
        span = Py_None;
    }
    // The component's key becomes the record's pointer field. The file is decoded apart from the
    // other texts because a path need not be UTF-8.
    PyObject* const items[] = {
        Name(decl::SeverityName(d.severity)), Name(decl::CodeName(d.code)), Text(d.message),
        // A path is the file system's bytes, as os.fsdecode gives them.
        PyUnicode_DecodeFSDefaultAndSize(d.file.data(), static_cast<Py_ssize_t>(d.file.size())),
        Text(d.key), PyLong_FromLong(d.start.line), PyLong_FromLong(d.start.column),
        PyLong_FromLong(d.end.line), PyLong_FromLong(d.end.column), span};
    return FillRecord(g_FileDiagnosticType, items, 10);
}

PyObject* MakeDeclaredVariable(const decl::Variable& variable) {
    PyObject* values = nullptr;
    // HasValues() decides between a tuple and None, not a count of zero: None tells Python that
    // any text is allowed.
    if (variable.HasValues()) {
        values = PyTuple_New(static_cast<Py_ssize_t>(variable.ValueCount()));
        for (std::size_t i = 0; values != nullptr && i < variable.ValueCount(); ++i) {
            PyObject* value = Text(variable.Value(i));
            if (value == nullptr) {
                // Clearing values releases the texts made so far and passes a null item on to
                // FillRecord.
                Py_CLEAR(values);
                break;
            }
            PyTuple_SET_ITEM(values, static_cast<Py_ssize_t>(i), value);
        }
    } else {
        Py_INCREF(Py_None);
        values = Py_None;
    }
    // There are two outcomes only: any kind other than Text is given as TOKEN_NUMVAR.
    const bool text = variable.GetKind() == decl::Kind::Text;
    PyObject* const items[] = {Text(variable.Name()),
                               TokenKindMember(text ? TOKEN_TEXTVAR : TOKEN_NUMVAR),
                               VarTypeMember(variable.VarType()), Text(variable.Doc()), values};
    return FillRecord(g_DeclaredVariableType, items, 5);
}

} // namespace cexpr_py
