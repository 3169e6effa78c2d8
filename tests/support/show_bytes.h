// Shows a text in failure messages as a C++ string literal: quotes and backslashes escaped,
// control and high bytes as octal escapes of three digits (so that no following digit joins
// them), so that the failing case can be found and pasted back in as a test case.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TESTS_SHOW_BYTES_H
#define CEXPR_TESTS_SHOW_BYTES_H

#include <cstdio>
#include <string>

namespace cexpr_test {

inline std::string Show(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(byte));
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace cexpr_test

#endif
