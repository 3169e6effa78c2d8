// Numbers read from a text's number tokens and written for people, without regard to the locale.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_NUMBERS_H
#define CEXPR_EVAL_NUMBERS_H

#include <string>
#include <string_view>

namespace cexpr_eval {

// Reads a number token (digits and at most one dot, starting with a digit) as the nearest double.
// A run too large for a double reads as infinity and one too small as 0, as IEEE rounding does.
double ReadNumber(std::string_view digits);

// Appends the number as to_string(double) writes it.
void AppendNumber(std::string& out, double number);

} // namespace cexpr_eval

#endif
