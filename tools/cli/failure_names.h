// The evaluator's failure kinds read back from their names (cexpr_eval::FailureName: snake case,
// as in eval's JSON, "unknown_variable", and in a cases file's {"failure": ...}).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_FAILURE_NAMES_H
#define CEXPR_CLI_FAILURE_NAMES_H

#include <cexpr_eval.h>

#include <optional>
#include <string>
#include <string_view>

namespace cexpr_tool {

// The failure of that name; nothing for any other text.
std::optional<cexpr_eval::Failure> FailureNamed(std::string_view name);
// "syntax, unknown_variable, ... or not_a_number", for messages.
std::string FailureNameList();

} // namespace cexpr_tool

#endif
