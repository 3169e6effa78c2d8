// Tables of names and messages, indexed by the values of the library's enumerations.
#include "names.h"

namespace cexpr_tool {

namespace {

// Maps the library's enumeration values to fixed strings. Each public function hands its own table
// and fallback to Lookup, which uses the numeric value as the index. Entry order is therefore the
// mapping itself and must follow the enumerations' numbering. Results point at string literals, so
// callers never free them or receive null.
const char* const kCodeNames[] = {
    "ERR_NONE",          "ERR_NOT_EXPECTED",     "ERR_CBRA_EXPECTED",  "ERR_OBRA_EXPECTED",
    "ERR_TYPE_MISMATCH", "ERR_UNEXPECTED_TOKEN", "ERR_WORD_DELIMITER", "ERR_NUMBER_FORMAT",
};

// These are plain text, not printf formats: the doubled percent signs are the word delimiters and
// must reach the reader doubled.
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

// The nullptr at index 23 is a placeholder; dropping it would shift TOKEN_END from 24 to 23.
const char* const kTokenNames[] = {
    "TOKEN_MULT", "TOKEN_DIV",    "TOKEN_IMULT",   "TOKEN_IDIV",   "TOKEN_MOD",  "TOKEN_ADD",
    "TOKEN_SUB",  "TOKEN_EQU",    "TOKEN_DIFF",    "TOKEN_GT",     "TOKEN_LT",   "TOKEN_LE",
    "TOKEN_GE",   "TOKEN_AND",    "TOKEN_OR",      "TOKEN_XOR",    "TOKEN_NOT",  "TOKEN_OBRA",
    "TOKEN_CBRA", "TOKEN_NUMVAR", "TOKEN_TEXTVAR", "TOKEN_NUMBER", "TOKEN_TEXT", nullptr,
    "TOKEN_END",  "TOKEN_NONE",
};

const char* const kVarTypeNames[] = {"VARTYPE_LVF", "VARTYPE_GVF", "VARTYPE_LBB", "VARTYPE_LBT",
                                     "VARTYPE_GBB", "VARTYPE_GBT", "VARTYPE_NONE"};

// The last entry is a real empty prefix, so VarPrefix gives the same result for VARTYPE_NONE as
// for an unknown value.
const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_", ""};

template <typename T, std::size_t N>
const char* Lookup(const char* const (&table)[N], T value, const char* unknown) {
    const int index = static_cast<int>(value);
    // Both bounds must hold before the null test may read the table.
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

} // namespace cexpr_tool
