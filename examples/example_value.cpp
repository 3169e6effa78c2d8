// Conversions between numbers and their written form, with std::from_chars and std::to_chars,
// which never consult the locale. A number is written as people write it: the shortest digits
// that read back as the same double, in plain decimal notation from 1e-7 up to (not including)
// 1e21 and in scientific notation outside that range, as JavaScript writes numbers ("100000",
// "0.000001", "1e-7", "1.5e+21").
//
// SPDX-License-Identifier: MIT
#include "example_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace cexpr_example {

Kind KindOf(const Value& value) {
    if (std::holds_alternative<double>(value)) {
        return Kind::Number;
    }
    return std::holds_alternative<std::string>(value) ? Kind::Text : Kind::Truth;
}

const char* DescribeKind(Kind kind) {
    switch (kind) {
    case Kind::Number:
        return "a number";
    case Kind::Text:
        return "a text";
    case Kind::Truth:
        return "a truth value";
    }
    return "a value";
}

namespace {

bool IsPlainDecimal(std::string_view text) {
    for (const char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return !text.empty();
}

// Whether a plain decimal (digits and at most one dot) has a non-zero digit before its dot, that
// is, whether it is at least 1 and so out of range only by being too large.
bool HasWholePart(std::string_view text) {
    for (const char c : text) {
        if (c == '.') {
            return false;
        }
        if (c != '0') {
            return true;
        }
    }
    return false;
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
        return HasWholePart(text) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::string FormatNumber(double number) {
    if (number == 0) {
        return "0";
    }
    if (std::isinf(number)) {
        return number > 0 ? "inf" : "-inf";
    }
    if (std::isnan(number)) {
        return "nan";
    }
    // The shortest digits in scientific form, "-d.ddde-x", laid out again.
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    if (ec != std::errc()) {
        return "nan";
    }
    const std::string_view written(buffer, static_cast<std::size_t>(ptr - buffer));
    const std::size_t e = written.find('e');
    std::string sign;
    std::string digits;
    for (const char c : written.substr(0, e)) {
        if (c == '-') {
            sign = "-";
        } else if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), written.end(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1; // the decimal point stands after n digits
    if (k <= n && n <= 21) {
        return sign + digits + std::string(static_cast<std::size_t>(n - k), '0');
    }
    if (0 < n && n <= 21) {
        return sign + digits.substr(0, static_cast<std::size_t>(n)) + "." +
               digits.substr(static_cast<std::size_t>(n));
    }
    if (-6 < n && n <= 0) {
        return sign + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    }
    std::string out = sign + digits.substr(0, 1);
    if (k > 1) {
        out += "." + digits.substr(1);
    }
    return out + (n - 1 < 0 ? "e-" : "e+") + std::to_string(n - 1 < 0 ? 1 - n : n - 1);
}

std::string FormatValue(const Value& value) {
    switch (KindOf(value)) {
    case Kind::Number:
        return FormatNumber(std::get<double>(value));
    case Kind::Text:
        return std::get<std::string>(value);
    case Kind::Truth:
        return std::get<bool>(value) ? "true" : "false";
    }
    return {};
}

} // namespace cexpr_example
