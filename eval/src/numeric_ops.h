// What the operators on numbers and truth values compute (truth values held as 0 and 1), shared
// by the evaluation and by the compiler, which folds operators whose operands are both constant.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_NUMERIC_OPS_H
#define CEXPR_EVAL_NUMERIC_OPS_H

#include "program_data.h"

#include <cexpr_eval.h>

#include <cmath>
#include <string>

namespace cexpr_eval {

// Applies the operator (its stack form) to left and right, leaving the result in left. False for
// a division by zero, which leaves left as it was.
inline bool Compute(Op op, double& left, double right) {
    switch (op) {
    case Op::Mult:
        left *= right;
        return true;
    case Op::Div:
        if (right == 0) {
            return false;
        }
        left /= right;
        return true;
    case Op::IMult:
        left = std::trunc(left) * std::trunc(right);
        return true;
    case Op::IDiv:
        if (std::trunc(right) == 0) {
            return false;
        }
        left = std::trunc(std::trunc(left) / std::trunc(right));
        return true;
    case Op::Mod:
        if (right == 0) {
            return false;
        }
        left = std::fmod(left, right);
        return true;
    case Op::Add:
        left += right;
        return true;
    case Op::Sub:
        left -= right;
        return true;
    case Op::NumEqu:
        left = left == right;
        return true;
    case Op::NumDiff:
        left = left != right;
        return true;
    case Op::NumGt:
        left = left > right;
        return true;
    case Op::NumLt:
        left = left < right;
        return true;
    case Op::NumLe:
        left = left <= right;
        return true;
    case Op::NumGe:
        left = left >= right;
        return true;
    case Op::And:
        left = left != 0 && right != 0;
        return true;
    case Op::Or:
        left = left != 0 || right != 0;
        return true;
    default:
        left = (left != 0) != (right != 0);
        return true;
    }
}

// The message for a division by zero in the operator (its stack form).
inline std::string DivisionByZeroMessage(Op op, double divisor) {
    switch (op) {
    case Op::Div:
        return "division by zero in %%DIV%%";
    case Op::Mod:
        return "division by zero in %%MOD%%";
    default:
        return "division by zero in %%IDIV%% (the divisor " + to_string(divisor) +
               " is 0 as an integer)";
    }
}

} // namespace cexpr_eval

#endif
