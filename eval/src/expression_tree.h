// The first step of compiling: the core's tokens grouped by precedence into a tree (shunting-yard
// on explicit stacks, so that no text's depth reaches the call stack), with the kind of every
// node worked out as it is made. Operators whose operands are constants are computed here. A join
// of texts is one node over the list of its pieces, whatever the shape of the ADDs that make it
// (concatenation is associative), so that nested joins cost memory linear in their pieces. An
// operator applied to operands of the wrong kind, a division of constants by zero, or a token
// after a complete expression ends the tree there: the program is then the operands made so far,
// computed for their own failures, followed by the failure.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_EXPRESSION_TREE_H
#define CEXPR_EVAL_EXPRESSION_TREE_H

#include "instructions.h"

#include <cexpr_eval.h>

#include "report/parse_report.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cexpr_eval {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The grouping: tighter operators have higher levels, -1 for a token that is no operator (the
// brackets are not in the table). The explanation groups a text by it too (explain_plan.cpp).
inline int LevelOf(C_Expr_Tokens token) {
    switch (token) {
    case TOKEN_MULT:
    case TOKEN_DIV:
    case TOKEN_IMULT:
    case TOKEN_IDIV:
    case TOKEN_MOD:
        return 6;
    case TOKEN_ADD:
    case TOKEN_SUB:
        return 5;
    case TOKEN_EQU:
    case TOKEN_DIFF:
    case TOKEN_GT:
    case TOKEN_LT:
    case TOKEN_LE:
    case TOKEN_GE:
        return 4;
    case TOKEN_NOT:
        return 3;
    case TOKEN_AND:
        return 2;
    case TOKEN_XOR:
        return 1;
    case TOKEN_OR:
        return 0;
    default:
        return -1;
    }
}

enum class NodeType : std::uint8_t { Number, Truth, Text, NumVar, TextVar, Operator, Not, Join };

// A text the program holds: bytes of the source text, or of the tree's pool (texts made while
// compiling: joins of constants).
struct TreeText {
    bool pooled;
    std::size_t offset;
    std::size_t size;
};

struct Node {
    NodeType type;
    Kind kind;
    Binary op;     // Operator
    bool constant; // Number, Truth and Text leaves, and a Join of constants only
    std::int32_t token;
    // Operator: the operands; Not: left is the operand; Join: the first and last piece; NumVar and
    // TextVar: left is the variable's index; Text: left is the text's index.
    std::uint32_t left;
    std::uint32_t right;
    double number; // Number, and Truth as 0 or 1
};

// One operand of a join, in text order.
struct Piece {
    std::uint32_t node;
    std::uint32_t next;
    // The ADD that joins it, where a number that is NaN fails.
    std::int32_t addToken;
    // A number left of its ADD, whose right operand can fail: it is checked where the ADD stands,
    // after the pieces of that operand (by a check attached to the last of them).
    bool later;
    // The checks to make after this piece, in order: indexes into Tree::checks.
    std::uint32_t checks;
    std::uint32_t lastCheck;
};

struct Check {
    std::uint32_t next;
    std::int32_t addToken;
};

// An operator waiting on the builder's stack.
struct PendingOperator {
    C_Expr_Tokens token;
    std::int32_t index;
};

struct Tree {
    std::string_view source;
    std::vector<Node> nodes;
    std::vector<Piece> pieces;
    std::vector<Check> checks;
    std::vector<TreeText> texts;
    std::string pool;
    // The program computes these nodes in order; the last one's value is the result, unless the
    // tree ends in a failure.
    std::vector<std::uint32_t> roots;
    bool failed = false;
    Failure failure = Failure::LeftoverTokens;
    std::string message;
    std::int32_t failToken = -1;

    // The builder's stacks and its table of names, kept with the tree so that a tree reused for
    // the next text reuses their room too.
    std::vector<PendingOperator> pending;
    std::vector<std::uint32_t> operands;
    std::unordered_map<std::string_view, std::uint32_t> names;

    std::string_view Bytes(const TreeText& text) const {
        return text.pooled ? std::string_view(pool).substr(text.offset, text.size)
                           : source.substr(text.offset, text.size);
    }
    void Clear();
};

// Builds the tree of a text that the core accepted, from its report (every token kept). The
// variables' indexes are those of the report's list.
void BuildTree(const C_Expr_ParseReport& report, std::string_view text, Tree& tree);

// The text a constant node stands for (a Text leaf, or a Join of constants), written into the
// pool when it is a join.
TreeText ConstantText(Tree& tree, std::uint32_t node);

} // namespace cexpr_eval

#endif
