// Values of the example evaluator (numbers, texts and truth values) and the conversions between a
// number and its written form. Both conversions ignore the locale: a host that runs under a locale
// whose decimal separator is a comma still reads and writes "1.5".
#ifndef CEXPR_EXAMPLES_EXAMPLE_VALUE_H
#define CEXPR_EXAMPLES_EXAMPLE_VALUE_H

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cexpr_example {

// A number is a double, a text a byte string, a truth value a bool.
using Value = std::variant<double, std::string, bool>;

enum class Kind { Number, Text, Truth };

Kind KindOf(const Value& value);
// "a number", "a text", "a truth value": for messages.
const char* DescribeKind(Kind kind);

// Reads a whole text as a number, as std::from_chars reads it ("1.5", "007", "1.", "-2", "3e4").
// A run of digits and dots too large for a double reads as infinity and one too small as 0, as
// IEEE arithmetic rounds; anything else that is not entirely a finite number gives nothing.
std::optional<double> ParseNumber(std::string_view text);

// The shortest text that reads back as the same double ("5", "2.5", "0.1", "1e+20"); minus zero is
// written "0", infinities "inf" and "-inf".
std::string FormatNumber(double number);

// A number as FormatNumber writes it, a text as it is, a truth value as "true" or "false".
std::string FormatValue(const Value& value);

} // namespace cexpr_example

#endif
