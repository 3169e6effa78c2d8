// Failure names both ways, on the evaluator's own table of names.
//
// SPDX-License-Identifier: MIT
#include "failure_names.h"

namespace cexpr_tool {

namespace {

cexpr_eval::Failure FailureAt(int i) {
    return static_cast<cexpr_eval::Failure>(i);
}

} // namespace

std::optional<cexpr_eval::Failure> FailureNamed(std::string_view name) {
    for (int i = 0; i < cexpr_eval::FailureCount; ++i) {
        if (name == cexpr_eval::FailureName(FailureAt(i))) {
            return FailureAt(i);
        }
    }
    return std::nullopt;
}

std::string FailureNameList() {
    std::string list;
    for (int i = 0; i < cexpr_eval::FailureCount; ++i) {
        if (i > 0) {
            list += i + 1 == cexpr_eval::FailureCount ? " or " : ", ";
        }
        list += cexpr_eval::FailureName(FailureAt(i));
    }
    return list;
}

} // namespace cexpr_tool
