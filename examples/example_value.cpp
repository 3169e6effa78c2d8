// Conversions between numbers and their written form, with std::from_chars and std::to_chars,
// which never consult the locale.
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
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (ec != std::errc()) {
        return "nan";
    }
    return std::string(buffer, ptr);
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
