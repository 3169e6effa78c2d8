// The two forms of the grammar's loop that the library runs: the check, which delivers nothing,
// and the evaluation, which delivers every token to the owner's evaluator. The rules are in
// grammar.h.
//
// SPDX-License-Identifier: MIT
#include "syntaxer/grammar.h"

template void C_Expr_Syntaxer::Parse<READS_PARSE>();
template void C_Expr_Syntaxer::Parse<READS_DELIVER>();
