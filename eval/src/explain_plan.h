// The plan of a program's explanations: the text's parts grouped as the compiler groups them, but
// with nothing folded and no join flattened, so that every operator keeps its own value; and the
// order in which an evaluation computes them, the order of the compiled code (the text's postfix
// form). Made once per program, from its text, on the first explanation asked for.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_EXPLAIN_PLAN_H
#define CEXPR_EVAL_EXPLAIN_PLAN_H

#include <cexpr_eval.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cexpr_eval {

struct PlanPart {
    Role role;
    C_Expr_Tokens type;
    Kind kind;
    bool condition;
    // The part's value goes into the explanation's bytes as it is computed (a number in the form
    // a join writes it), because a join above it, directly or through brackets, takes it: the
    // pieces of a join then lie side by side in text order, and every ADD of the join is a slice
    // of those bytes, with nothing copied again.
    bool joined;
    std::int32_t token;
    Span span;
    Span extent;
    std::int32_t left;
    std::int32_t right;
    std::int32_t parent;
    // A variable's index in Variables(); a number's value; a text literal's bytes in the source.
    std::uint32_t variable;
    double number;
    Span literal;
};

struct ExplainPlan {
    // In text order.
    std::vector<PlanPart> parts;
    // The parts in the order an evaluation computes them.
    std::vector<std::uint32_t> steps;
    // The part where the program's failure known from the text (a kind that does not fit, a
    // left-over token, a constant division by zero) lies, or -1.
    std::int32_t knownFailure = -1;
    // The whole expression, and the part at which a result that is not a number fails: the
    // whole expression without its brackets.
    std::int32_t root = -1;
    std::int32_t result = -1;
};

// The plan of the program's text; `knownFailureToken` is the token of its known failure, or -1.
ExplainPlan MakePlan(const Program::Data& data, std::int32_t knownFailureToken);

} // namespace cexpr_eval

#endif
