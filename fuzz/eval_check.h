// The properties the evaluator's fuzz target checks on one text with one choice of variables. A
// violation aborts with the text and what was wrong, so that libFuzzer keeps the input.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_FUZZ_EVAL_CHECK_H
#define CEXPR_FUZZ_EVAL_CHECK_H

#include <cstddef>
#include <string>

namespace cexpr_fuzz {

// The plain evaluator and the reference parser recurse on the nesting of the text; texts up to
// this length stay well within the fuzz build's stack.
constexpr std::size_t g_EvalMaxBytes = 4096;

// Compiles the text and checks the outcome against the reference parser (a compile failure
// exactly when the text is malformed, with the same record). Then binds each of the program's
// variables to a value picked by `seed` (a number, NaN, an infinity, a text, a value of the wrong
// kind, or nothing) and checks that Evaluate fails exactly when the plain evaluator of the tests
// says so, with the same value otherwise, whether the variables come from a map, a list or a
// resolver, and that a failure names a token and span inside the text. Explain, in every form,
// must give Evaluate's result and ask a resolver for the same names in the same order; its parts
// must be consistent (in text order, computed after their operands, the failure at the failed
// part, the deciding operands of each logical operator), and for short texts each computed part
// must have the value its own text evaluates to.
void CheckEvaluation(const std::string& text, unsigned seed);

} // namespace cexpr_fuzz

#endif
