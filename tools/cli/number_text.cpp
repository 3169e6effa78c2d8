// Reading a --var value as a number with std::from_chars, with the out-of-range cases decided as
// IEEE rounding would: too small gives 0, digits too large give infinity.
//
// SPDX-License-Identifier: MIT
#include "number_text.h"

#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace cexpr_tool {

namespace {

bool IsPlainDecimal(std::string_view text) {
    for (const char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return !text.empty();
}

// Whether a decimal number that std::from_chars found out of range is too small (rather than too
// large) for a double: whether its first non-zero digit stands below the units.
bool IsTooSmall(std::string_view text) {
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    long digitsBeforeDot = 0;
    long firstNonZero = -1; // index among the mantissa's digits
    long digits = 0;
    bool dot = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            dot = true;
            continue;
        }
        if (text[i] != '0' && firstNonZero < 0) {
            firstNonZero = digits;
        }
        ++digits;
        if (!dot) {
            ++digitsBeforeDot;
        }
    }
    if (firstNonZero < 0) {
        return true;
    }
    long exponent = 0;
    bool negative = false;
    if (i < text.size()) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        // Saturates: an exponent this far out is out of range whatever the mantissa.
        for (; i < text.size() && exponent < 100000000; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
    }
    const long magnitude = digitsBeforeDot - firstNonZero - 1 + (negative ? -exponent : exponent);
    return magnitude < 0;
}

} // namespace

std::optional<double> ParseNumber(std::string_view text) {
    double number = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (ptr != end || text.empty()) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        if (!IsPlainDecimal(text)) {
            // With a sign or an exponent: a number too small still reads, as 0, one too large
            // does not.
            if (IsTooSmall(text)) {
                return 0.0;
            }
            return std::nullopt;
        }
        // As the evaluator reads a number token of the same digits.
        return cexpr_eval::HasWholePart(text) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace cexpr_tool
