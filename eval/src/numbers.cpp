// Reading and writing numbers with std::from_chars and std::to_chars, which never consult the
// locale. Writing takes the shortest digits that read back exactly and places the decimal point
// as ECMAScript's Number-to-string does: plain decimal for magnitudes from 1e-6 up to (not
// including) 1e21, scientific notation outside.
//
// SPDX-License-Identifier: MIT
#include "numbers.h"

#include <cexpr_eval.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace cexpr_eval {

bool HasWholePart(std::string_view digits) {
    for (const char c : digits) {
        if (c == '.') {
            return false;
        }
        if (c != '0') {
            return true;
        }
    }
    return false;
}

double ReadNumber(std::string_view digits) {
    // Most numbers of a text are short: their digits make an integer below 2^53, which a double
    // holds exactly, and dividing it by a power of ten that a double also holds exactly (up to
    // 10^22) is one correctly rounded operation, the nearest double to the number.
    // Where doubles are computed with more precision than they hold (x87), the division would be
    // rounded twice: from_chars reads every number there.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD == 0
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits.size() <= 16) {
        std::uint64_t whole = 0;
        std::size_t fraction = 0;
        bool dot = false;
        for (const char c : digits) {
            if (c == '.') {
                dot = true;
            } else {
                whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
                fraction += dot ? 1 : 0;
            }
        }
        // Sixteen characters hold at most sixteen digits: below 10^16, over 2^53 only past
        // 9007199254740992.
        if (whole <= (std::uint64_t{1} << 53)) {
            return static_cast<double>(whole) / kPowers[fraction];
        }
    }
#endif
    double number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        return HasWholePart(digits) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return number;
}

std::size_t WriteNumber(double number, char (&out)[kNumberBytes]) {
    if (std::isnan(number)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(number) && number > 0) {
        std::memcpy(out, "inf", 3);
        return 3;
    }
    if (std::isinf(number)) {
        std::memcpy(out, "-inf", 4);
        return 4;
    }
    if (number == 0) {
        out[0] = '0';
        return 1;
    }
    // The shortest round-trip digits in scientific form: "d[.ddd]e[+-]xx".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number),
                                      std::chars_format::scientific);
    const std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = written.find('e');
    char digits[20];
    int count = 0;
    for (std::size_t i = 0; i < e; ++i) {
        if (written[i] != '.') {
            digits[count++] = written[i];
        }
    }
    // std::to_chars writes the exponent with its sign, "+" included, which from_chars refuses.
    const std::size_t digitsAt = e + 2;
    int exponent = 0;
    std::from_chars(written.data() + digitsAt, written.data() + written.size(), exponent);
    if (written[e + 1] == '-') {
        exponent = -exponent;
    }
    // The decimal point stands after `point` digits.
    const int point = exponent + 1;
    std::size_t n = 0;
    const auto put = [&](const char* bytes, int size) {
        std::memcpy(out + n, bytes, static_cast<std::size_t>(size));
        n += static_cast<std::size_t>(size);
    };
    const auto zeros = [&](int size) {
        std::memset(out + n, '0', static_cast<std::size_t>(size));
        n += static_cast<std::size_t>(size);
    };
    if (number < 0) {
        out[n++] = '-';
    }
    if (point >= count && point <= 21) {
        put(digits, count);
        zeros(point - count);
    } else if (point > 0 && point <= 21) {
        put(digits, point);
        out[n++] = '.';
        put(digits + point, count - point);
    } else if (point > -6 && point <= 0) {
        put("0.", 2);
        zeros(-point);
        put(digits, count);
    } else {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            put(digits + 1, count - 1);
        }
        put(exponent < 0 ? "e-" : "e+", 2);
        const auto end =
            std::to_chars(out + n, out + kNumberBytes, exponent < 0 ? -exponent : exponent);
        n = static_cast<std::size_t>(end.ptr - out);
    }
    return n;
}

void AppendNumber(std::string& out, double number) {
    char written[kNumberBytes];
    out.append(written, WriteNumber(number, written));
}

std::string to_string(double number) {
    std::string out;
    AppendNumber(out, number);
    return out;
}

std::string to_string(const Value& value) {
    switch (value.kind()) {
    case Kind::Number:
        return to_string(value.number());
    case Kind::Text:
        return value.text();
    case Kind::Truth:
        break;
    }
    return value.truth() ? "true" : "false";
}

const char* describe(Kind kind) {
    switch (kind) {
    case Kind::Number:
        return "a number";
    case Kind::Text:
        return "a text";
    case Kind::Truth:
        break;
    }
    return "a truth value";
}

} // namespace cexpr_eval
