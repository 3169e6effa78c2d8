// The two sides of a comparison, read outwards from it.
//
// SPDX-License-Identifier: MIT
#include "operands.h"

namespace cexpr_declarations::detail {

namespace {

// Decides whether one side of a comparison is a single token by stepping over the brackets next to
// it, matching as many on the token's far side and judging what lies beyond them. Both searches
// return the token's index, or kNoOperand when the side is a larger expression or the tokens run
// out. IsComparison tests a range, so it depends on the comparison tokens staying together between
// TOKEN_EQU and TOKEN_GE.
bool IsOperand(C_Expr_Tokens token) {
    return token == TOKEN_NUMBER || token == TOKEN_TEXT || token == TOKEN_NUMVAR ||
           token == TOKEN_TEXTVAR;
}

bool IsLooserThanComparison(C_Expr_Tokens token) {
    return token == TOKEN_NOT || token == TOKEN_AND || token == TOKEN_XOR || token == TOKEN_OR;
}

bool IsComparison(C_Expr_Tokens token) {
    return token >= TOKEN_EQU && token <= TOKEN_GE;
}

} // namespace

std::size_t WholeLeftOperand(const std::vector<C_Expr_ReportedToken>& tokens, std::size_t at) {
    std::size_t i = at;
    std::size_t brackets = 0;
    // In ((LVF_a)) = 1 the comparison is at 5: i stops at 3 with two brackets, and the operand is
    // token 2.
    while (i > 0 && tokens[i - 1].token == TOKEN_CBRA) {
        --i;
        ++brackets;
    }
    if (i == 0 || !IsOperand(tokens[i - 1].token)) {
        return kNoOperand;
    }
    const std::size_t operand = i - 1;
    // Too few tokens are left for the opening brackets; operand - k would wrap below zero.
    if (operand < brackets) {
        return kNoOperand;
    }
    for (std::size_t k = 1; k <= brackets; ++k) {
        // Something else inside the brackets means a larger operand: in (1 + LVF_a) = 2 the plus
        // sits here.
        if (tokens[operand - k].token != TOKEN_OBRA) {
            return kNoOperand;
        }
    }
    const std::size_t first = operand - brackets;
    if (first == 0) {
        return operand;
    }
    const C_Expr_Tokens before = tokens[first - 1].token;
    return before == TOKEN_OBRA || IsLooserThanComparison(before) ? operand : kNoOperand;
}

std::size_t WholeRightOperand(const std::vector<C_Expr_ReportedToken>& tokens, std::size_t at,
                              std::size_t count) {
    std::size_t i = at + 1;
    std::size_t brackets = 0;
    while (i < count && tokens[i].token == TOKEN_OBRA) {
        ++i;
        ++brackets;
    }
    if (i >= count || !IsOperand(tokens[i].token)) {
        return kNoOperand;
    }
    const std::size_t operand = i;
    // operand is below count here, so the unsigned subtraction cannot wrap.
    if (count - operand - 1 < brackets) {
        return kNoOperand;
    }
    for (std::size_t k = 1; k <= brackets; ++k) {
        if (tokens[operand + k].token != TOKEN_CBRA) {
            return kNoOperand;
        }
    }
    const std::size_t after = operand + brackets + 1;
    if (after >= count) {
        return operand;
    }
    // In 1 = (LVF_a) + 2 the token after the bracket is the plus, so the right side is the sum and
    // the answer is kNoOperand.
    const C_Expr_Tokens next = tokens[after].token;
    return next == TOKEN_CBRA || IsComparison(next) || next == TOKEN_AND || next == TOKEN_XOR ||
                   next == TOKEN_OR
               ? operand
               : kNoOperand;
}

} // namespace cexpr_declarations::detail
