// The words of the evaluation failures, for people who write expressions. The compiler words the
// failures it knows from the text; the run words the others, only when one happens.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_MESSAGES_H
#define CEXPR_EVAL_MESSAGES_H

#include "instructions.h"

#include <cexpr_eval.h>

#include <optional>
#include <string>
#include <string_view>

namespace cexpr_eval {

// "%%ADD%%" for TOKEN_ADD.
std::string Keyword(C_Expr_Tokens token);
std::string DivisionByZeroMessage(Binary op, double divisor);
std::string UnknownVariableMessage(std::string_view name);
std::string WrongKindVariableMessage(std::string_view name, Kind held, Kind needed);
// "LVF_sped is not a declared variable; did you mean LVF_speed?", as the declarations checker
// words it.
std::string UndeclaredVariableMessage(std::string_view name,
                                      std::optional<std::string_view> closest);
extern const char* const kNotANumberMessage;
extern const char* const kJoinedNotANumberMessage;

} // namespace cexpr_eval

#endif
