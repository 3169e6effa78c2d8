// Reading --var assignments into the evaluator's variables, with one message for the first that
// is malformed, names no variable, gives a numeric variable something other than a finite number,
// or repeats a name. Which prefix needs a number is the evaluator component's decision.
//
// SPDX-License-Identifier: MIT
#include "assignments.h"

#include "common/terminal_text.h"
#include "number_text.h"
#include "output.h"
#include "report/names.h"
#include "report/parse_report.h"

#include <cmath>
#include <utility>
#include <vector>

namespace cexpr_tool {

namespace {

void Complain(const std::string& assignment, const std::string& what) {
    cexpr_common::ByteBuffer message;
    message += "cexpr eval: --var ";
    cexpr_common::AppendShownText(message, assignment);
    message += ": ";
    cexpr_common::AppendShownText(message, what);
    message += '\n';
    WriteError(message.view());
}

// "A, B or C": the prefixes of the numeric or of the text variable kinds, from the report's table.
std::string Prefixes(bool text) {
    std::vector<std::string> prefixes;
    for (int kind = 0; kind < C_Expr_VarTypeCount; ++kind) {
        const auto varType = static_cast<C_Expr_TokensVarType>(kind);
        const std::string prefix = cexpr_names::VarPrefix(varType);
        if (!prefix.empty() && cexpr_names::IsTextVarType(varType) == text) {
            prefixes.push_back(prefix);
        }
    }
    std::string joined;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == prefixes.size() ? " or " : ", ";
        }
        joined += prefixes[i];
    }
    return joined;
}

// The name as a text of its own: the name between the delimiters.
std::string Written(const std::string& name) {
    return cexpr_names::Delimiter() + name + cexpr_names::Delimiter();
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
    const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(Written(name));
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
            Complain(assignment, name + " cannot be written as " + Written(name) + " in a text");
            return std::nullopt;
        }
        if (!kind) {
            Complain(assignment, "a variable's name begins with " + Prefixes(false) +
                                     " (numeric) or " + Prefixes(true) + " (text)");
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
