// The second step of compiling: the tree written as code, each node in one instruction where its
// operands allow (an operand that is a constant or a variable is taken by the instruction itself,
// and a logical operator takes a comparison of leaves into a fused instruction). The code
// computes the nodes in the order of the text's postfix form, so that the first step that fails
// is the one that the text's order names, and it reads variables in that order too (a variable
// left of an operand that needs the registers is pushed first). The walk keeps its own stack, so
// that no text's depth reaches the call stack.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_CODE_WRITER_H
#define CEXPR_EVAL_CODE_WRITER_H

#include "expression_tree.h"
#include "instructions.h"
#include "program_data.h"

#include <cstddef>
#include <vector>

namespace cexpr_eval {

// A node of the tree and how far its code has come, on the writer's stack.
struct CodeTask {
    std::uint32_t node;
    std::uint32_t cursor;
    std::uint8_t step;
};

struct Code {
    std::vector<Instruction> code;
    std::vector<Site> sites;
    // The texts that instructions name, in the tree's source or pool.
    std::vector<TreeText> texts;
    std::size_t valueDepth = 0;
    std::size_t textDepth = 0;
    // The writer's stack, kept so that the room is reused with the code's.
    std::vector<CodeTask> tasks;
    void Clear();
};

// Writes the code of the tree, whose pool grows by the texts that joins of constants make.
void WriteCode(Tree& tree, Code& code);

} // namespace cexpr_eval

#endif
