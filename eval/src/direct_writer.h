// Compiling in one pass over the report's tokens, without a tree: an operator-precedence pass
// whose operands wait on its stack as leaves (a constant, a variable, a text, a comparison of two
// number leaves) until an operator takes them, so that instructions are written as operators
// reduce and take their leaf operands themselves. A value that an instruction computed stays in
// its register until an instruction is about to be written above it; the operands waiting below
// are then settled in text order (a variable or a computed value pushed, a comparison computed
// and pushed), which is the order the tree's writer reaches them in. The code is the one that
// BuildTree and WriteCode make of the same text, instruction for instruction and site for site.
//
// The pass covers numbers, truth values, texts, their comparisons and joins of leaves (texts,
// text variables, numbers and number variables). A join waits on the stack as a list of its
// pieces, as the tree's join node does, and its code is written whole where a comparison or the
// end takes it. A failure known from the text (an operator whose operands are of the wrong kinds,
// a division of constants by zero) ends the program as the tree ends it: the operands made so far
// computed for their own failures, then the failure. The pass gives up, writing nothing that
// counts, on a join with a computed number among its pieces, on a failure after a value was
// pushed, and on tokens past a complete expression; the tree then compiles the text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_DIRECT_WRITER_H
#define CEXPR_EVAL_DIRECT_WRITER_H

#include "code_writer.h"

#include "report/parse_report.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_eval {

// An operand waiting on the pass's stack.
struct DirectOperand {
    enum class State : std::uint8_t {
        Constant,
        Variable,
        Text,
        Comparison,
        Register,
        Stacked,
        Join
    };
    // Comparison: which of its two leaves are variables (VK, KV, VV), as the instruction names
    // its form.
    enum class Form : std::uint8_t { VK, KV, VV };
    State state;
    Kind kind;
    Binary op; // Comparison: the comparison
    Form form;
    std::int32_t token;
    // Variable: its index; Text: the index of the variable when `variable` is set; Comparison:
    // the index of its first variable; Constant: unused.
    std::uint32_t index;
    std::uint32_t index2; // Comparison VV: the index of its second variable
    // Text: a text variable rather than a constant text; Join: a join with a piece that is not a
    // constant, which has code.
    bool variable;
    // Constant: the number, or a truth value as 0 or 1; Comparison VK and KV: its constant.
    double number;
    // Comparison: the tokens of its two leaves; constant Text: the start and size of its bytes
    // in the text; Join: its first and last piece.
    std::uint32_t left;
    std::uint32_t right;
};

// One piece of a waiting join, in text order, as the tree's Piece: a leaf, the ADD that joins
// it, whether it is a number checked after the ADD's right operand, and its checks.
struct DirectPiece {
    DirectOperand leaf;
    std::uint32_t next;
    std::int32_t addToken;
    bool later;
    std::uint32_t checks;
    std::uint32_t lastCheck;
};

// The room of the pass's stacks, sized for the text at hand and kept with the code's room between
// compiles.
struct DirectStacks {
    std::vector<DirectOperand> operands;
    std::vector<PendingOperator> operators;
    std::vector<DirectPiece> pieces;
    std::vector<Check> checks;
    // The texts that joins of constants make, which the code's pooled texts name.
    std::string pool;
    // The failure known from the text that the program ends in, when `failed`.
    bool failed = false;
    Failure failure = Failure::WrongKind;
    std::string message;
};

// Writes the program of a text that the core accepted (every token kept in the report) into
// `code`, true when it did; false when the text needs the tree (`code` is then to be rewritten).
// `uses` holds the index of each variable token's name (variable_uses.h).
bool WriteDirect(const C_Expr_ParseReport& report, std::string_view text, const std::uint32_t* uses,
                 Code& code, DirectStacks& stacks);

} // namespace cexpr_eval

#endif
