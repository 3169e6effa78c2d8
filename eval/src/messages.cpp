// The names of failures, roles and outcomes, and the failures' messages.
//
// SPDX-License-Identifier: MIT
#include "messages.h"

#include "report/names.h"

namespace cexpr_eval {

// The extern declarations in messages.h give these two constants external linkage; a const at
// namespace scope would otherwise be local to this source.
const char* const kNotANumberMessage = "the result is not a number";
const char* const kJoinedNotANumberMessage =
    "the result is not a number: %%ADD%% joins NaN to a text";

// The names are string literals, so callers neither free nor copy them.
const char* FailureName(Failure failure) {
    switch (failure) {
    case Failure::Syntax:
        return "syntax";
    case Failure::UnknownVariable:
        return "unknown_variable";
    case Failure::DivisionByZero:
        return "division_by_zero";
    case Failure::WrongKind:
        return "wrong_kind";
    case Failure::LeftoverTokens:
        return "leftover_tokens";
    case Failure::NotANumber:
        return "not_a_number";
    }
    // Reached only by a value that matches no case. A caller must test for null before making a
    // std::string of it.
    return nullptr;
}

const char* RoleName(Role role) {
    switch (role) {
    case Role::Number:
        return "number";
    case Role::Text:
        return "text";
    case Role::Variable:
        return "variable";
    case Role::Operator:
        return "operator";
    case Role::Not:
        return "not";
    case Role::Bracket:
        return "bracket";
    case Role::Leftover:
        return "leftover";
    }
    return nullptr;
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Computed:
        return "computed";
    case Outcome::Failed:
        return "failed";
    case Outcome::NotEvaluated:
        return "not_evaluated";
    }
    return nullptr;
}

std::string Keyword(C_Expr_Tokens token) {
    return cexpr_names::WrittenKeyword(token);
}

std::string DivisionByZeroMessage(Binary op, double divisor) {
    // IDIV truncates its divisor before testing it, so 0.5 fails too; the message shows 0.5 to
    // explain why. The other operators ignore `divisor`.
    if (op == Binary::IDiv) {
        return "division by zero in %%IDIV%% (the divisor " + to_string(divisor) +
               " is 0 as an integer)";
    }
    // The cast holds only while each dividing Binary operator has the same value as its token.
    return "division by zero in " + Keyword(static_cast<C_Expr_Tokens>(op));
}

// VariableFailed appends the source's note directly to this text, so it ends without punctuation.
std::string UnknownVariableMessage(std::string_view name) {
    return "unknown variable " + std::string(name);
}

std::string WrongKindVariableMessage(std::string_view name, Kind held, Kind needed) {
    return std::string(name) + " holds " + describe(held) +
           ", but its prefix names a variable that holds " + describe(needed);
}

std::string UndeclaredVariableMessage(std::string_view name,
                                      std::optional<std::string_view> closest) {
    std::string message = std::string(name) + " is not a declared variable";
    // An empty name still counts as a suggestion; only nullopt leaves the question out.
    if (closest) {
        message.append("; did you mean ").append(*closest).append("?");
    }
    return message;
}

} // namespace cexpr_eval
