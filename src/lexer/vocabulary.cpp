// The vocabulary tables and the word delimiter.
#include "lexer/vocabulary.h"

const char* const g_OperatorKeywords[g_OperatorKeywordCount] = {
    "MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB", "EQU",  "DIFF", "GT",
    "LT",   "LE",  "GE",    "AND",  "OR",  "XOR", "NOT", "OBRA", "CBRA"};

const char* const g_VarPrefixes[g_VarPrefixCount] = {"LVF_", "GVF_", "LBB_",
                                                     "LBT_", "GBB_", "GBT_"};

const std::string g_Delimiter = "%%";
