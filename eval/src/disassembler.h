// A program's code written out, one instruction a line, for the tests that pin what Compile makes
// of a text. Internal: not exported from the shared library.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_DISASSEMBLER_H
#define CEXPR_EVAL_DISASSEMBLER_H

#include <cexpr_eval.h>

#include <string>

namespace cexpr_eval {

// "GtVK LVF_a 3", "AndLtVK LVF_b 2.5", "EndTruth": the instruction's name, then its operands in
// the order the instruction takes them: variables by name, numbers as to_string writes them,
// truth constants as true or false, texts quoted, the text stack as "stack", a failure as its
// message quoted. Lines end with a newline.
std::string Disassemble(const Program& program);

} // namespace cexpr_eval

#endif
