// Failure names, one table both ways.
//
// SPDX-License-Identifier: MIT
#include "failure_names.h"

#include <cstddef>
#include <iterator>

namespace cexpr_tool {

namespace {

struct Named {
    cexpr_eval::Failure failure;
    const char* name;
};

constexpr Named kNames[] = {
    {cexpr_eval::Failure::Syntax, "syntax"},
    {cexpr_eval::Failure::UnknownVariable, "unknown_variable"},
    {cexpr_eval::Failure::DivisionByZero, "division_by_zero"},
    {cexpr_eval::Failure::WrongKind, "wrong_kind"},
    {cexpr_eval::Failure::LeftoverTokens, "leftover_tokens"},
    {cexpr_eval::Failure::NotANumber, "not_a_number"},
};

} // namespace

const char* FailureName(cexpr_eval::Failure failure) {
    for (const Named& n : kNames) {
        if (n.failure == failure) {
            return n.name;
        }
    }
    return "not_a_number";
}

std::optional<cexpr_eval::Failure> FailureNamed(std::string_view name) {
    for (const Named& n : kNames) {
        if (name == n.name) {
            return n.failure;
        }
    }
    return std::nullopt;
}

std::string FailureNameList() {
    std::string list;
    const std::size_t count = std::size(kNames);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            list += i + 1 == count ? " or " : ", ";
        }
        list += kNames[i].name;
    }
    return list;
}

} // namespace cexpr_tool
