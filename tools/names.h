// Names of the library's codes, token kinds and variable kinds as a host developer writes them in
// code ("ERR_CBRA_EXPECTED", "TOKEN_NUMVAR", "VARTYPE_LVF"), and the messages for people who
// write expressions.
#ifndef CEXPR_TOOLS_NAMES_H
#define CEXPR_TOOLS_NAMES_H

#include "cexpr.h"

namespace cexpr_tool {

const char* CodeName(C_Expr_Error::C_Expr_ErrorType code);
const char* TokenName(C_Expr_Tokens token);
const char* VarTypeName(C_Expr_TokensVarType varType);
// "LVF_" and so on, or "" for VARTYPE_NONE.
const char* VarPrefix(C_Expr_TokensVarType varType);

// What the code means, in words; for code 0, "well formed".
const char* CodeMessage(C_Expr_Error::C_Expr_ErrorType code);

} // namespace cexpr_tool

#endif
