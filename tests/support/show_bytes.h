// Shows a text in failure messages with control and high bytes as escapes, so that the failing
// case can be found and typed back in.
#ifndef CEXPR_TESTS_SHOW_BYTES_H
#define CEXPR_TESTS_SHOW_BYTES_H

#include <cstdio>
#include <string>

namespace cexpr_test {

inline std::string Show(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(byte));
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace cexpr_test

#endif
