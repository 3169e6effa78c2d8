// Numbers read from a text's number tokens and written for people, without regard to the locale.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_NUMBERS_H
#define CEXPR_EVAL_NUMBERS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace cexpr_eval {

// Reads a number token (digits and at most one dot, starting with a digit) as the nearest double.
// A run too large for a double reads as infinity and one too small as 0, as IEEE rounding does.
double ReadNumber(std::string_view digits);

// Whether a run of digits and dots holds a non-zero digit before its dot, that is, whether the
// number it writes is at least 1 (and so out of range only by being too large). The tool reads
// its numeric --var values with it too.
bool HasWholePart(std::string_view digits);

// Writes the number as to_string(double) writes it; gives the number of bytes written.
constexpr std::size_t kNumberBytes = 32;
std::size_t WriteNumber(double number, char (&out)[kNumberBytes]);
// Appends the number as to_string(double) writes it.
void AppendNumber(std::string& out, double number);

} // namespace cexpr_eval

#endif
