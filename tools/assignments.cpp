// Reading --var assignments into the evaluator's variables, with one message for the first that
// is malformed, names no variable, gives a numeric variable something other than a finite number,
// or repeats a name.
//
// SPDX-License-Identifier: MIT
#include "assignments.h"

#include "names.h"
#include "number_text.h"
#include "terminal_text.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace cexpr_tool {

namespace {

void Complain(const std::string& assignment, const std::string& what) {
    std::fprintf(stderr, "cexpr eval: --var %s: %s\n", ShowText(assignment).c_str(),
                 ShowText(what).c_str());
}

// NAME=VALUE split at the first '=' that is not escaped: in NAME, "\=" stands for '=' and "\\"
// for '\' (any other '\' is itself). Nothing when there is no such '='.
std::optional<std::pair<std::string, std::string>> SplitAssignment(const std::string& assignment) {
    std::string name;
    for (std::size_t i = 0; i < assignment.size(); ++i) {
        const char c = assignment[i];
        if (c == '\\' && i + 1 < assignment.size() &&
            (assignment[i + 1] == '=' || assignment[i + 1] == '\\')) {
            name += assignment[++i];
        } else if (c == '=') {
            return std::make_pair(name, assignment.substr(i + 1));
        } else {
            name += c;
        }
    }
    return std::nullopt;
}

// What the name's prefix needs, or nothing when it has none of the language's prefixes.
std::optional<cexpr_eval::Kind> KindOfName(const std::string& name) {
    for (int v = VARTYPE_LVF; v <= VARTYPE_GBT; ++v) {
        const auto type = static_cast<C_Expr_TokensVarType>(v);
        const std::string prefix = VarPrefix(type);
        if (name.compare(0, prefix.size(), prefix) == 0) {
            return IsTextVarType(type) ? cexpr_eval::Kind::Text : cexpr_eval::Kind::Number;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<cexpr_eval::Variables> ReadAssignments(const std::vector<std::string>& assignments) {
    cexpr_eval::Variables variables;
    for (const std::string& assignment : assignments) {
        auto split = SplitAssignment(assignment);
        if (!split) {
            Complain(assignment, "expected NAME=VALUE");
            return std::nullopt;
        }
        std::string& name = split->first;
        std::string& value = split->second;
        const std::optional<cexpr_eval::Kind> kind = KindOfName(name);
        if (!kind) {
            Complain(assignment, "a variable's name begins with LVF_, GVF_, LBB_ or GBB_ "
                                 "(numeric) or LBT_ or GBT_ (text)");
            return std::nullopt;
        }
        if (variables.count(name) != 0) {
            Complain(assignment, name + " is given more than once");
            return std::nullopt;
        }
        if (*kind == cexpr_eval::Kind::Text) {
            variables.emplace(std::move(name), cexpr_eval::Value(std::move(value)));
            continue;
        }
        const std::optional<double> number = ParseNumber(value);
        if (!number || !std::isfinite(*number)) {
            Complain(assignment,
                     name + " is a numeric variable, and '" + value + "' is not a finite number");
            return std::nullopt;
        }
        variables.emplace(std::move(name), cexpr_eval::Value(*number));
    }
    return variables;
}

} // namespace cexpr_tool
