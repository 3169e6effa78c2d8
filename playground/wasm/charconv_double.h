// Conversions between doubles and characters for a standard library that lacks the floating-point
// forms of std::from_chars and std::to_chars (the libc++ of older emscripten releases). The build
// of the WebAssembly module includes this file ahead of the evaluator component's sources. Both
// follow the standard's contract for the cases the component uses: from_chars of plain decimal
// digits, reporting a result out of range; to_chars in scientific form with the fewest digits that
// read back as the same double. The C library's conversions do the work; emscripten's C library
// has only the "C" locale, so the decimal point is always a dot.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_PLAYGROUND_CHARCONV_DOUBLE_H
#define CEXPR_PLAYGROUND_CHARCONV_DOUBLE_H

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const std::string copy(first, last); // strtod needs a terminated string
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(copy.c_str(), &end);
    from_chars_result result{first + (end - copy.c_str()), errc()};
    if (end == copy.c_str()) {
        result = {first, errc::invalid_argument};
    } else if (errno == ERANGE) {
        result.ec = errc::result_out_of_range;
    } else {
        value = d;
    }
    return result;
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format) {
    char buffer[40];
    int length = 0;
    // The first precision whose correctly rounded digits read back exactly is the shortest form.
    for (int precision = 0; precision <= 17; ++precision) {
        length = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    if (length > last - first) {
        return {last, errc::value_too_large};
    }
    std::memcpy(first, buffer, static_cast<std::size_t>(length));
    return {first + length, errc()};
}

} // namespace std

#endif

#endif
