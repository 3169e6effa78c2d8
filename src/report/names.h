// Names of the library's codes, token kinds and variable kinds as a host developer writes them in
// code ("ERR_CBRA_EXPECTED", "TOKEN_NUMVAR", "VARTYPE_LVF"), the variable prefixes, and the
// messages for people who write expressions: one table for every front end of the project, so
// that the tool, the language server, the WebAssembly module and the Python binding word things
// alike.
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
// Whether a variable kind holds texts: the prefixes whose third letter is T ("LBT_", "GBT_").
bool IsTextVarType(C_Expr_TokensVarType varType);

// What the code means, in words; for code 0, "well formed".
const char* CodeMessage(C_Expr_Error::C_Expr_ErrorType code);
// The message for a report's record, made precise by where the error lies (at the end of the
// text; which delimiter is missing).
std::string ReportMessage(const C_Expr_ParseReport& report);
// The warning for a complete expression followed by more text.
extern const char* const kEndedEarlyMessage;

} // namespace cexpr_names

#endif
