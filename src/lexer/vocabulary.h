// The fixed vocabulary of the expression language: the operator keywords (indexed by token
// value), the variable prefixes (indexed by variable kind) and the word delimiter. The lexer is
// their only reader; all are constants, fixed at compile time, so any number of lexers on any
// threads share them without locking.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LEXER_VOCABULARY_H
#define CEXPR_LEXER_VOCABULARY_H

#include "cexpr.h"

#include <cstddef>
#include <string_view>

inline constexpr std::size_t g_OperatorKeywordCount = 19;
inline constexpr std::size_t g_VarPrefixCount = 6;

// Entry i is the keyword of token value i, MULT (0) to CBRA (18).
inline constexpr const char* g_OperatorKeywords[g_OperatorKeywordCount] = {
    "MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB", "EQU",  "DIFF", "GT",
    "LT",   "LE",  "GE",    "AND",  "OR",  "XOR", "NOT", "OBRA", "CBRA"};

// Entry i is the prefix of variable kind i, "LVF_" (0) to "GBT_" (5). All are four bytes long.
inline constexpr const char* g_VarPrefixes[g_VarPrefixCount] = {"LVF_", "GVF_", "LBB_",
                                                                "LBT_", "GBB_", "GBT_"};

// The token a variable of each kind is: the prefixes whose third letter is "T" ("LBT_", "GBT_")
// name text variables, the others numeric ones. The lexer classifies words by it and the parse
// report's names follow it, so the rule is written once.
constexpr C_Expr_Tokens VariableTokenOf(C_Expr_TokensVarType varType) {
    return g_VarPrefixes[varType][2] == 'T' ? TOKEN_TEXTVAR : TOKEN_NUMVAR;
}

// The delimiter that opens and closes every word: "%%". The library's one object with static
// storage duration; the lexer reads its bytes and its length from it at every use. It is
// initialised as a constant, with no constructor and no destructor to run, so that a host's own
// global objects may check texts while they are constructed or destroyed, whatever the order in
// which a static link puts the host's objects and the library's.
inline constexpr std::string_view g_Delimiter = "%%";

#endif
