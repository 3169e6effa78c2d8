// Compiling a text: the core checks it and reports every token with its kind and place; the
// tokens are grouped into a tree, the tree is written as code, and the code is packed into the
// program's block. Compile (cexpr_eval.h) is defined here.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_COMPILER_H
#define CEXPR_EVAL_COMPILER_H

#include <cexpr_eval.h>

#endif
