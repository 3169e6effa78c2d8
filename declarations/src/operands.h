// The operands of a comparison as the evaluator groups a text: whether the operand on one side is
// a single token, brackets around it aside. The grouping, tightest first: brackets; MULT DIV
// IMULT IDIV MOD; ADD SUB; comparisons; NOT; AND; XOR; OR, left to right within a level.
//
// A comparison's left operand is a single token when the tokens before it are that token in k
// brackets and what comes before those is the start, an opening bracket, NOT, AND, XOR or OR:
// an arithmetic operator there would bind the token tighter, and a comparison there would take it
// as its own right operand, leaving this one the result. Its right operand is a single token when
// the tokens after it are that token in k brackets followed by the end, a closing bracket, a
// comparison (which takes this comparison as its left operand), AND, XOR or OR. Only the runs of
// brackets next to the comparison are read, so a whole text costs each token at most twice.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_OPERANDS_H
#define CEXPR_DECLARATIONS_OPERANDS_H

#include "report/parse_report.h"

#include <cstddef>
#include <vector>

namespace cexpr_declarations::detail {

inline constexpr std::size_t kNoOperand = static_cast<std::size_t>(-1);

// For the comparison at `at` among the expression's tokens [0, count) of a well-formed text: the
// index of the token that is its whole left (right) operand, or kNoOperand.
std::size_t WholeLeftOperand(const std::vector<C_Expr_ReportedToken>& tokens, std::size_t at);
std::size_t WholeRightOperand(const std::vector<C_Expr_ReportedToken>& tokens, std::size_t at,
                              std::size_t count);

} // namespace cexpr_declarations::detail

#endif
