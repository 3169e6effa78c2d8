// A second, deliberately plain evaluator for the tests and the fuzz target: precedence climbing
// by ordinary recursion over a token list, computing values as it goes, with number reading and
// writing of its own (strtod and printf). It shares no code with the component. Its depth grows
// with the text's nesting, so it is meant for texts of bounded size.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_TESTS_PLAIN_EVALUATOR_H
#define CEXPR_EVAL_TESTS_PLAIN_EVALUATOR_H

#include "support/recording_semanter.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cexpr_plain {

// A number, a text or a truth value.
using Value = std::variant<double, std::string, bool>;

// The tokens as an evaluator receives them, and the variables by full name. Nothing means that
// the evaluation fails.
std::optional<Value> Evaluate(const std::vector<cexpr_test::Token>& tokens,
                              const std::map<std::string, Value>& variables);

// The shortest form that reads back, plain decimal from 1e-6 up to 1e21.
std::string Format(double number);

} // namespace cexpr_plain

#endif
