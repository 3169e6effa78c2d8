// Names of the library's codes, token kinds and variable kinds as a host developer writes them in
// code ("ERR_CBRA_EXPECTED", "TOKEN_NUMVAR", "VARTYPE_LVF"), the keywords and variable prefixes,
// and the messages for people who write expressions: one table for every front end of the
// project, so that the tool, the language server, the WebAssembly module and the Python binding
// word things alike. The names of operators and variable kinds are made from the vocabulary's own
// tables when the library is compiled, so they cannot drift from what the lexer reads.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_REPORT_NAMES_H
#define CEXPR_REPORT_NAMES_H

#include "cexpr.h"

#include "report/parse_report.h"

#include <string>

namespace cexpr_names {

const char* CodeName(C_Expr_Error::C_Expr_ErrorType code);
const char* TokenName(C_Expr_Tokens token);
const char* VarTypeName(C_Expr_TokensVarType varType);
// "LVF_" and so on, or "" for VARTYPE_NONE.
const char* VarPrefix(C_Expr_TokensVarType varType);
// Whether a variable kind holds texts (its variables are TOKEN_TEXTVAR).
bool IsTextVarType(C_Expr_TokensVarType varType);
// An operator's keyword ("ADD" for TOKEN_ADD); "" for any other token.
const char* Keyword(C_Expr_Tokens token);
// The operator as it is written in a text, delimiters included ("%%ADD%%"); "" for any other
// token.
std::string WrittenKeyword(C_Expr_Tokens token);
// The delimiter that encloses every word ("%%").
const char* Delimiter();

// What the code means, in words; for code 0, "well formed".
const char* CodeMessage(C_Expr_Error::C_Expr_ErrorType code);
// The message for a code made precise by its detail (at the end of the text; which delimiter is
// missing). Every front end words an error through this one function.
const char* Message(C_Expr_Error::C_Expr_ErrorType code, C_Expr_MessageDetail detail);
// Message for a report's record.
inline const char* ReportMessage(const C_Expr_ParseReport& report) {
    return Message(report.code, report.detail);
}
// The warning for a complete expression followed by more text.
extern const char* const kEndedEarlyMessage;

} // namespace cexpr_names

#endif
