// The operators of the example evaluator: how tightly each one binds, and what it computes from
// its operands. These are the example's semantics, chosen for people who write conditions; the
// library itself gives operators no meaning and no precedence.
//
//   level  operators                         operands
//   7      OBRA ... CBRA                     any expression
//   6      MULT DIV IMULT IDIV MOD           numbers (IMULT and IDIV on their integer parts)
//   5      ADD SUB                           numbers; ADD also joins texts (and a text and a
//   number) 4      EQU DIFF GT LT LE GE              two numbers or two texts; the result is a
//   truth value 3      NOT (prefix)                      a truth value 2      AND truth values 1
//   XOR                               truth values 0      OR                                truth
//   values
//
// Higher levels bind tighter; operators of one level group from the left, so
// "10 %%SUB%% 2 %%SUB%% 3" is 5 and "%%NOT%% 1 %%GT%% 2" is NOT (1 > 2).
#ifndef CEXPR_EXAMPLES_EXAMPLE_OPERATORS_H
#define CEXPR_EXAMPLES_EXAMPLE_OPERATORS_H

#include "example_value.h"

#include <cexpr.h>

#include <optional>
#include <string>

namespace cexpr_example {

// The level of a binary operator or of NOT in the table above, or nothing for other tokens.
std::optional<int> LevelOf(C_Expr_Tokens token);

// The keyword of an operator token ("ADD"), or "" for other tokens.
const char* KeywordOf(C_Expr_Tokens token);

// What applying an operator gave: a value, or why there is none.
struct Applied {
    enum class Fault { None, WrongKind, DivisionByZero };
    Value value;
    Fault fault = Fault::None;
    std::string message;
};

// Applies a binary operator (any operator token but NOT and the brackets).
Applied ApplyBinary(C_Expr_Tokens op, const Value& left, const Value& right);
// Applies NOT.
Applied ApplyNot(const Value& operand);

} // namespace cexpr_example

#endif
