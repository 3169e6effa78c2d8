// The failure messages.
//
// SPDX-License-Identifier: MIT
#include "messages.h"

#include "report/names.h"

namespace cexpr_eval {

const char* const kNotANumberMessage = "the result is not a number";
const char* const kJoinedNotANumberMessage =
    "the result is not a number: %%ADD%% joins NaN to a text";

std::string Keyword(C_Expr_Tokens token) {
    return cexpr_names::WrittenKeyword(token);
}

std::string DivisionByZeroMessage(Binary op, double divisor) {
    if (op == Binary::IDiv) {
        return "division by zero in %%IDIV%% (the divisor " + to_string(divisor) +
               " is 0 as an integer)";
    }
    return "division by zero in " + Keyword(static_cast<C_Expr_Tokens>(op));
}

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
    if (closest) {
        message.append("; did you mean ").append(*closest).append("?");
    }
    return message;
}

} // namespace cexpr_eval
