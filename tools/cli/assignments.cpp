// Reading --var assignments into the evaluator's variables, with one message for the first that
// is malformed, names no variable, gives a numeric variable something other than a finite number,
// or repeats a name. Which prefix needs a number is the evaluator component's decision.
//
// SPDX-License-Identifier: MIT
#include "assignments.h"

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

// The kind the evaluator component gives the name's prefix, read from the name written as a text
// of its own; nothing when that text is not one variable of this name (no prefix, or a '%' that
// ends the word early).
std::optional<cexpr_eval::Kind> KindOfName(const std::string& name) {
    const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile("%%" + name + "%%");
    if (!program || program->Variables().size() != 1 || program->Variables()[0].name != name) {
        return std::nullopt;
    }
    return program->Variables()[0].kind;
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
        if (!kind && name.find('%') != std::string::npos) {
            Complain(assignment, name + " cannot be written as %%" + name + "%% in a text");
            return std::nullopt;
        }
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
