// What the operators compute, in one place for the compiler (which computes operators whose
// operands are constants) and for the run (which calls them with the operator known at compile
// time, so that each instruction holds its operator's code inline). Truth values are 0 and 1.
// Every switch names every operator: one added to the list must be handled everywhere.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_OPERATORS_H
#define CEXPR_EVAL_OPERATORS_H

#include "instructions.h"

#include <cfloat>
#include <cmath>
#include <string_view>

namespace cexpr_eval {

// Where doubles are computed with more precision than they hold (the x87 unit of 32-bit x86),
// each result is rounded to a double as a store to memory rounds it, so that a value kept in a
// register is the one every other platform computes.
inline double Rounded(double value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
    volatile double stored = value;
    return stored;
#else
    return value;
#endif
}

// An arithmetic operator; false for a division by zero, which leaves `result` as it was.
inline bool Arithmetic(Binary op, double left, double right, double& result) {
    switch (op) {
    case Binary::Mult:
        result = Rounded(left * right);
        return true;
    case Binary::Div:
        if (right == 0) {
            return false;
        }
        result = Rounded(left / right);
        return true;
    case Binary::IMult:
        result = Rounded(std::trunc(left) * std::trunc(right));
        return true;
    case Binary::IDiv:
        if (std::trunc(right) == 0) {
            return false;
        }
        result = std::trunc(Rounded(std::trunc(left) / std::trunc(right)));
        return true;
    case Binary::Mod:
        if (right == 0) {
            return false;
        }
        result = Rounded(std::fmod(left, right));
        return true;
    case Binary::Add:
        result = Rounded(left + right);
        return true;
    case Binary::Sub:
        result = Rounded(left - right);
        return true;
    case Binary::Equ:
    case Binary::Diff:
    case Binary::Gt:
    case Binary::Lt:
    case Binary::Le:
    case Binary::Ge:
    case Binary::And:
    case Binary::Or:
    case Binary::Xor:
        break;
    }
    return false;
}

// A comparison's answer from how two operands are ordered (for texts, by their bytes unsigned).
inline bool Compared(Binary op, bool less, bool equal, bool greater) {
    switch (op) {
    case Binary::Equ:
        return equal;
    case Binary::Diff:
        return !equal;
    case Binary::Gt:
        return greater;
    case Binary::Lt:
        return less;
    case Binary::Le:
        return less || equal;
    case Binary::Ge:
        return greater || equal;
    case Binary::Mult:
    case Binary::Div:
    case Binary::IMult:
    case Binary::IDiv:
    case Binary::Mod:
    case Binary::Add:
    case Binary::Sub:
    case Binary::And:
    case Binary::Or:
    case Binary::Xor:
        break;
    }
    return false;
}

// A comparison of numbers, with IEEE's answers for NaN (every comparison false but DIFF).
inline unsigned Compare(Binary op, double left, double right) {
    switch (op) {
    case Binary::Equ:
        return left == right;
    case Binary::Diff:
        return left != right;
    case Binary::Gt:
        return left > right;
    case Binary::Lt:
        return left < right;
    case Binary::Le:
        return left <= right;
    case Binary::Ge:
        return left >= right;
    case Binary::Mult:
    case Binary::Div:
    case Binary::IMult:
    case Binary::IDiv:
    case Binary::Mod:
    case Binary::Add:
    case Binary::Sub:
    case Binary::And:
    case Binary::Or:
    case Binary::Xor:
        break;
    }
    return 0;
}

// A comparison of texts, byte by byte, each byte unsigned (as char_traits<char> compares).
inline unsigned CompareTexts(Binary op, std::string_view left, std::string_view right) {
    const int c = left.compare(right);
    return Compared(op, c<0, c == 0, c> 0);
}

inline unsigned Logical(Binary op, unsigned left, unsigned right) {
    switch (op) {
    case Binary::And:
        return left & right;
    case Binary::Or:
        return left | right;
    case Binary::Xor:
        return left ^ right;
    case Binary::Mult:
    case Binary::Div:
    case Binary::IMult:
    case Binary::IDiv:
    case Binary::Mod:
    case Binary::Add:
    case Binary::Sub:
    case Binary::Equ:
    case Binary::Diff:
    case Binary::Gt:
    case Binary::Lt:
    case Binary::Le:
    case Binary::Ge:
        break;
    }
    return 0;
}

} // namespace cexpr_eval

#endif
