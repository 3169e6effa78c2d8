// Tables of names and messages, indexed by the values of the library's enumerations.
//
// SPDX-License-Identifier: MIT
#include "report/names.h"

#include <cstddef>

namespace cexpr_names {

namespace {

const char* const kCodeNames[] = {
    "ERR_NONE",          "ERR_NOT_EXPECTED",     "ERR_CBRA_EXPECTED",  "ERR_OBRA_EXPECTED",
    "ERR_TYPE_MISMATCH", "ERR_UNEXPECTED_TOKEN", "ERR_WORD_DELIMITER", "ERR_NUMBER_FORMAT",
};

const char* const kCodeMessages[] = {
    "well formed",
    "the keyword %%NOT%% was expected",
    "a closing bracket %%CBRA%% was expected",
    "an opening bracket %%OBRA%% was expected",
    ("an operand or operator of the wrong kind for its place (such as a text where a number is "
     "needed)"),
    "this token can neither start nor continue an operand here",
    "a word must be enclosed in %% delimiters",
    "a number may hold only one dot",
};

const char* const kTokenNames[] = {
    "TOKEN_MULT", "TOKEN_DIV",    "TOKEN_IMULT",   "TOKEN_IDIV",   "TOKEN_MOD",  "TOKEN_ADD",
    "TOKEN_SUB",  "TOKEN_EQU",    "TOKEN_DIFF",    "TOKEN_GT",     "TOKEN_LT",   "TOKEN_LE",
    "TOKEN_GE",   "TOKEN_AND",    "TOKEN_OR",      "TOKEN_XOR",    "TOKEN_NOT",  "TOKEN_OBRA",
    "TOKEN_CBRA", "TOKEN_NUMVAR", "TOKEN_TEXTVAR", "TOKEN_NUMBER", "TOKEN_TEXT", nullptr,
    "TOKEN_END",  "TOKEN_NONE",
};

const char* const kVarTypeNames[] = {"VARTYPE_LVF", "VARTYPE_GVF", "VARTYPE_LBB", "VARTYPE_LBT",
                                     "VARTYPE_GBB", "VARTYPE_GBT", "VARTYPE_NONE"};

const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_", ""};

template <typename T, std::size_t N>
const char* Lookup(const char* const (&table)[N], T value, const char* unknown) {
    const int index = static_cast<int>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N || table[index] == nullptr) {
        return unknown;
    }
    return table[index];
}

} // namespace

const char* CodeName(C_Expr_Error::C_Expr_ErrorType code) {
    return Lookup(kCodeNames, code, "ERR_UNKNOWN");
}

const char* CodeMessage(C_Expr_Error::C_Expr_ErrorType code) {
    return Lookup(kCodeMessages, code, "an error the library does not name");
}

const char* TokenName(C_Expr_Tokens token) {
    return Lookup(kTokenNames, token, "TOKEN_UNKNOWN");
}

const char* VarTypeName(C_Expr_TokensVarType varType) {
    return Lookup(kVarTypeNames, varType, "VARTYPE_UNKNOWN");
}

const char* VarPrefix(C_Expr_TokensVarType varType) {
    return Lookup(kPrefixes, varType, "");
}

bool IsTextVarType(C_Expr_TokensVarType varType) {
    const char* prefix = VarPrefix(varType);
    return prefix[0] != '\0' && prefix[2] == 'T';
}

const char* const kEndedEarlyMessage =
    "the expression is complete before this token; the rest of the text was not checked";

std::string ReportMessage(const C_Expr_ParseReport& report) {
    switch (report.code) {
    case C_Expr_Error::ERR_CBRA_EXPECTED:
        if (report.errorAtEnd) {
            return "a closing bracket %%CBRA%% was expected before the end of the text";
        }
        break;
    case C_Expr_Error::ERR_UNEXPECTED_TOKEN:
        if (report.errorAtEnd) {
            return "the text ends where an operand was expected";
        }
        break;
    case C_Expr_Error::ERR_WORD_DELIMITER:
        return report.hasOpeningDelimiter ? "this word lacks its closing %% delimiter"
                                          : "a word must begin with the %% delimiter";
    default:
        break;
    }
    return CodeMessage(report.code);
}

} // namespace cexpr_names
