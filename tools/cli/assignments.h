// The variables of cexpr eval, from its --var NAME=VALUE options: NAME is the full name, prefix
// included, and in it "\=" stands for '=' and "\\" for '\'. The prefix names the kind: a numeric
// variable's value must read as a finite number, a text variable's value is taken as it is. A
// name given twice is refused.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_ASSIGNMENTS_H
#define CEXPR_CLI_ASSIGNMENTS_H

#include <cexpr_eval.h>

#include <optional>
#include <string>
#include <vector>

namespace cexpr_tool {

// The variables, or nothing after one message on standard error about the first assignment that
// cannot be taken.
std::optional<cexpr_eval::Variables> ReadAssignments(const std::vector<std::string>& assignments);

} // namespace cexpr_tool

#endif
