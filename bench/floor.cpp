// The copy-and-scan floor that every mode of the library is measured against.
#include "floor.h"

#include <cstring>

namespace cexpr_bench {

std::size_t CopyAndFindBoundaries(const std::string& text, std::string& copy) {
    copy = text;
    const char* const p = copy.data();
    const std::size_t n = copy.size();
    std::size_t tokens = 0;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ' ') {
            ++i;
            continue;
        }
        ++tokens;
        if (c >= '0' && c <= '9') {
            ++i;
            while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) {
                ++i;
            }
            continue;
        }
        // A word: past the opening delimiter, then to just past the closing one.
        i += 2;
        for (;;) {
            const void* hit = i < n ? std::memchr(p + i, '%', n - i) : nullptr;
            if (hit == nullptr) {
                i = n;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
            if (i + 1 < n && p[i + 1] == '%') {
                i += 2;
                break;
            }
            ++i;
        }
    }
    return tokens;
}

} // namespace cexpr_bench
