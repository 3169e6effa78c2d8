// Struct sequence types for the module's records, and the caches of enum members, names and
// messages that keep a check from building the same Python objects again. The tables are sized by
// the report's counts of the library's enumerations, and every name and message is the report's.
//
// SPDX-License-Identifier: MIT
#include "records.h"

#include "report/names.h"
#include "text_arg.h"

#include <cstring>
#include <string>

namespace cexpr_py {

namespace {

// The order here is the order of the items arrays in MakeCheckResult and MakeRunResult. FillRecord
// stores by index, so moving a field means moving it in both.
PyStructSequence_Field g_ResultFields[] = {
    {"code", "the library's error code, an ErrorType (ERR_NONE when well formed)"},
    {"name", "the code's name, such as 'ERR_CBRA_EXPECTED'"},
    {"position", "byte offset of the error in the text's UTF-8 bytes, -1 when well formed"},
    {"message", "what the code means here, in the cexpr tool's words"},
    {"ok", "True when the code is ERR_NONE"},
    {"offending", "(start, end) bytes of the offending token, or None when well formed"},
    {"ended_at", ("byte offset of the token at which a complete expression ended before the "
                  "text did, or None")},
    // Not part of the tuple, so that a result still unpacks into the seven fields above.
    {"findings", ("what the declared variables find in the text, a tuple of Finding (empty when "
                  "it was not checked against declarations)")},
    {nullptr, nullptr}};
// Counts the hidden findings field too. Its slot must be filled like the others, so FillRecord
// gets 8 where the descriptor below says 7.
constexpr int kResultFields = 8;
// The 7 is the length Python sees: len() and unpacking stop after ended_at, and findings is
// reached by attribute only.
PyStructSequence_Desc g_ResultDesc = {"cexpr.CheckResult",
                                      "The result of checking or running one expression text.",
                                      g_ResultFields, 7};

// start and end cover the token as written while text comes from a narrower span, so for a
// delimited word end - start is more than the length of text.
PyStructSequence_Field g_TokenFields[] = {
    {"text", ("what the evaluator receives: a word without its %% delimiters, a variable's "
              "name without its prefix; str or bytes like the text checked")},
    {"kind", "the token's kind, a TokenKind"},
    {"var_type", "the variable kind the token carries, a VarType"},
    {"start", "byte offset of the token as written (a word with its delimiters)"},
    {"end", "byte offset just past the token"},
    {nullptr, nullptr}};
PyStructSequence_Desc g_TokenDesc = {"cexpr.Token", "A token as an evaluator receives it.",
                                     g_TokenFields, 5};

// Here name, start and end come from one span, so the text's bytes from start to end are exactly
// name.
PyStructSequence_Field g_VariableFields[] = {
    {"name", "the full name, prefix included, such as 'LVF_speed'"},
    {"kind", "TokenKind.TOKEN_NUMVAR or TokenKind.TOKEN_TEXTVAR"},
    {"var_type", "the prefix's VarType"},
    {"start", "byte offset of the name (after the opening %%)"},
    {"end", "byte offset just past the name"},
    {nullptr, nullptr}};
PyStructSequence_Desc g_VariableDesc = {"cexpr.Variable", "A variable that an expression uses.",
                                        g_VariableFields, 5};

// Null until AddRecordTypes has run, which must come before any record is made. Each pointer holds
// its own reference, apart from the module's.
PyTypeObject* g_ResultType = nullptr;
PyTypeObject* g_TokenType = nullptr;
PyTypeObject* g_VariableType = nullptr;

// Members of the Python enums by value, and strs made once and kept.
PyObject* g_Codes[C_Expr_CodeCount] = {};
// A null entry means that no member is known for the value, and Member then gives a plain int.
PyObject* g_TokenKinds[C_Expr_TokenValueCount] = {};
PyObject* g_VarTypes[C_Expr_VarTypeCount] = {};
// Filled one by one on first use through Cached, unlike the member tables, which RegisterEnums
// fills in one go.
PyObject* g_CodeNames[C_Expr_CodeCount] = {};
// The words of a message are the report's choice, made from the code and its detail.
PyObject* g_Messages[C_Expr_CodeCount][C_Expr_MessageDetailCount] = {};
// Most texts are well formed and end where the text does; their results are all alike, and a
// record is immutable, so they share one.
PyObject* g_WellFormed = nullptr;
PyObject* g_NoFindings = nullptr;

// Guards the tables indexed by code: a value outside them must take the uncached path.
bool IsCode(int code) {
    return code >= 0 && code < C_Expr_CodeCount;
}

// Both ways out give a new reference, so callers can pass the result to FillRecord without asking
// whether it was a member or an int.
PyObject* Member(PyObject* const* table, int size, int value) {
    if (value >= 0 && value < size && table[value] != nullptr) {
        Py_INCREF(table[value]);
        return table[value];
    }
    return PyLong_FromLong(value);
}

// Calls the enum class with each value from 0 to size - 1, which is Python's lookup of a member by
// value. Members stored before a failure stay in the table.
bool FillMembers(PyObject* enumClass, PyObject** table, int size) {
    for (int value = 0; value < size; ++value) {
        PyObject* member = PyObject_CallFunction(enumClass, "i", value);
        if (member == nullptr) {
            // A value the enum does not name (23 among the token kinds) stays a plain int.
            if (!PyErr_ExceptionMatches(PyExc_ValueError)) {
                // Only ValueError means "no such member"; other exceptions stay set for the caller
                // to pass on.
                return false;
            }
            // The error must go before the next call into Python, which may not start with an
            // exception set.
            PyErr_Clear();
            continue;
        }
        // The slot takes over the new reference and is updated before the old member is released,
        // so code run by that release never finds a dead pointer there.
        Py_XSETREF(table[value], member);
    }
    return true;
}

// A borrowed reference to the cached str, made on first use.
PyObject* Cached(PyObject*& slot, const std::string& text) {
    // A failed decode leaves the slot null: the caller gets NULL with the exception set, and the
    // next call tries again.
    if (slot == nullptr) {
        slot = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    }
    return slot;
}

// Cached lends its str, so a reference is added for the caller. Py_XINCREF lets a NULL from a
// failed decode pass through.
PyObject* CodeNameStr(C_Expr_Error::C_Expr_ErrorType code) {
    if (IsCode(code)) {
        PyObject* s = Cached(g_CodeNames[code], cexpr_names::CodeName(code));
        Py_XINCREF(s);
        return s;
    }
    return PyUnicode_FromString(cexpr_names::CodeName(code));
}

// The same code can have different words for different details, so the cache needs both indexes,
// and both are checked before it is used.
PyObject* MessageStr(C_Expr_Error::C_Expr_ErrorType code, C_Expr_MessageDetail detail) {
    const auto d = static_cast<int>(detail);
    if (IsCode(code) && d >= 0 && d < C_Expr_MessageDetailCount) {
        PyObject* s = Cached(g_Messages[code][d], cexpr_names::Message(code, detail));
        Py_XINCREF(s);
        return s;
    }
    return PyUnicode_FromString(cexpr_names::Message(code, detail));
}

PyObject* Pair(int a, int b) {
    return Py_BuildValue("(ii)", a, b);
}

// report.endedAt serves only as a flag here; the offset given is the start of the last token. With
// a last token spanning 6 to 7, ended_at is 6. A report with an error gives None.
PyObject* EndedAt(const C_Expr_ParseReport& report) {
    if (report.code == C_Expr_Error::ERR_NONE && report.endedAt >= 0) {
        // The expression always ends at the last delivered token.
        return PyLong_FromLong(report.lastToken.span.start);
    }
    Py_RETURN_NONE;
}

} // namespace

// Callers build all their items without checking them, and the check happens here. With items {A,
// NULL, C}, no record is made and A and C are released. The items are also released when creating
// the record fails, so a caller never has to clean up.
PyObject* FillRecord(PyTypeObject* type, PyObject* const* items, int count) {
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        failed = failed || items[i] == nullptr;
    }
    PyObject* record = failed ? nullptr : PyStructSequence_New(type);
    if (record == nullptr) {
        for (int i = 0; i < count; ++i) {
            Py_XDECREF(items[i]);
        }
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        // Stores the reference without adding one, so the record now owns the item.
        PyStructSequence_SET_ITEM(record, i, items[i]);
    }
    return record;
}

// The attribute name is the part of the type's name after the dot: "cexpr.CheckResult" is added as
// CheckResult.
bool AddRecordTypes(PyObject* module) {
    g_ResultType = PyStructSequence_NewType(&g_ResultDesc);
    g_TokenType = PyStructSequence_NewType(&g_TokenDesc);
    g_VariableType = PyStructSequence_NewType(&g_VariableDesc);
    if (g_ResultType == nullptr || g_TokenType == nullptr || g_VariableType == nullptr) {
        return false;
    }
    for (PyTypeObject* type : {g_ResultType, g_TokenType, g_VariableType}) {
        const char* dot = std::strrchr(type->tp_name, '.');
        // PyModule_AddObject takes a reference only when it succeeds. This one is for the module,
        // so the global keeps its own, and the failure path must give it back.
        Py_INCREF(type);
        if (PyModule_AddObject(module, dot + 1, reinterpret_cast<PyObject*>(type)) < 0) {
            Py_DECREF(type);
            return false;
        }
    }
    return true;
}

// The shared well-formed result holds the code object of its time, perhaps a plain int, so it is
// dropped and rebuilt with the new member. Filling stops at the first table that fails.
bool RegisterEnums(PyObject* errorType, PyObject* tokenKind, PyObject* varType) {
    Py_CLEAR(g_WellFormed);
    return FillMembers(errorType, g_Codes, C_Expr_CodeCount) &&
           FillMembers(tokenKind, g_TokenKinds, C_Expr_TokenValueCount) &&
           FillMembers(varType, g_VarTypes, C_Expr_VarTypeCount);
}

PyObject* ErrorTypeMember(int value) {
    return Member(g_Codes, C_Expr_CodeCount, value);
}

PyObject* TokenKindMember(int value) {
    return Member(g_TokenKinds, C_Expr_TokenValueCount, value);
}

PyObject* VarTypeMember(int value) {
    return Member(g_VarTypes, C_Expr_VarTypeCount, value);
}

// Gives a new reference on each call, since FillRecord takes one; the cache keeps its own.
PyObject* NoFindings() {
    if (g_NoFindings == nullptr) {
        g_NoFindings = PyTuple_New(0);
    }
    Py_XINCREF(g_NoFindings);
    return g_NoFindings;
}

PyObject* MakeCheckResult(const C_Expr_ParseReport& report) {
    // The shared record has code ERR_NONE, position -1 and ended_at None, so a report may use it
    // only if all three agree. A well-formed expression that ended before its text gets a record
    // of its own.
    const bool plain =
        report.code == C_Expr_Error::ERR_NONE && report.endedAt < 0 && report.position == -1;
    if (plain && g_WellFormed != nullptr) {
        Py_INCREF(g_WellFormed);
        return g_WellFormed;
    }
    PyObject* result = MakeCheckResult(report, NoFindings());
    // The second reference belongs to the cache; the first goes to the caller.
    if (plain && result != nullptr) {
        Py_INCREF(result);
        g_WellFormed = result;
    }
    return result;
}

// A NULL for findings needs no check here: FillRecord sees it among the items and releases the
// rest.
PyObject* MakeCheckResult(const C_Expr_ParseReport& report, PyObject* findings) {
    const bool ok = report.code == C_Expr_Error::ERR_NONE;
    PyObject* offending = nullptr;
    if (ok) {
        Py_INCREF(Py_None);
        offending = Py_None;
    } else {
        offending = Pair(report.offending.start, report.offending.end);
    }
    PyObject* const items[] = {ErrorTypeMember(report.code),
                               CodeNameStr(report.code),
                               PyLong_FromLong(report.position),
                               MessageStr(report.code, report.detail),
                               PyBool_FromLong(ok),
                               offending,
                               EndedAt(report),
                               findings};
    return FillRecord(g_ResultType, items, kResultFields);
}

// When code and position agree, the parse's result is used, with its detailed message and
// offending span. Otherwise the record's code and position win: after a clean parse, an evaluator
// error at position 4 gives position 4, offending None and the message without detail.
PyObject* MakeRunResult(const C_Expr_ParseReport& parse, const C_Expr_Error& record) {
    if (record.GetErrorType() == parse.code && record.GetErrorPos() == parse.position) {
        return MakeCheckResult(parse);
    }
    // The evaluator's own verdict on a text that parsed: no token of the text is known to it.
    const C_Expr_Error::C_Expr_ErrorType code = record.GetErrorType();
    const bool ok = code == C_Expr_Error::ERR_NONE;
    // Pays for the Py_None in the array below, since FillRecord takes over a reference to each
    // item.
    Py_INCREF(Py_None);
    PyObject* const items[] = {ErrorTypeMember(code),
                               CodeNameStr(code),
                               PyLong_FromLong(record.GetErrorPos()),
                               MessageStr(code, C_Expr_MessageDetail::None),
                               PyBool_FromLong(ok),
                               Py_None,
                               EndedAt(parse),
                               NoFindings()};
    return FillRecord(g_ResultType, items, kResultFields);
}

// Two spans are at work: token.text selects what the evaluator receives, token.span gives the
// offsets.
PyObject* MakeToken(std::string_view text, const C_Expr_ReportedToken& token, bool isStr) {
    PyObject* const items[] = {Piece(C_Expr_ParseReport::Slice(text, token.text), isStr),
                               TokenKindMember(token.token), VarTypeMember(token.varType),
                               PyLong_FromLong(token.span.start), PyLong_FromLong(token.span.end)};
    return FillRecord(g_TokenType, items, 5);
}

PyObject* MakeVariable(std::string_view text, const C_Expr_ReportedVariable& variable, bool isStr) {
    PyObject* const items[] = {Piece(C_Expr_ParseReport::Slice(text, variable.name), isStr),
                               TokenKindMember(variable.token), VarTypeMember(variable.varType),
                               PyLong_FromLong(variable.name.start),
                               PyLong_FromLong(variable.name.end)};
    // The 5 must match both the items above and the field count in g_VariableDesc.
    return FillRecord(g_VariableType, items, 5);
}

} // namespace cexpr_py
