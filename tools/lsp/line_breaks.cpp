// Line breaks found eight bytes at a time.
//
// SPDX-License-Identifier: MIT
#include "line_breaks.h"

#include <cstdint>
#include <cstring>

namespace cexpr_lsp {

namespace {

// The offset of the first CR or LF at or after `from`, or the text's size.
std::size_t FindBreak(std::string_view text, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    std::size_t i = from;
    while (text.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (hasZero(word ^ (kOnes * '\n')) || hasZero(word ^ (kOnes * '\r'))) {
            break;
        }
        i += 8;
    }
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
        ++i;
    }
    return i;
}

} // namespace

LineEnd FindLineEnd(std::string_view text, std::size_t from) {
    const std::size_t at = FindBreak(text, from);
    if (at == text.size()) {
        return {at, std::string_view::npos};
    }
    const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    return {at, at + (crlf ? 2 : 1)};
}

std::size_t CountLines(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t from = 0;;) {
        const LineEnd end = FindLineEnd(text, from);
        if (end.next == std::string_view::npos) {
            return lines;
        }
        ++lines;
        from = end.next;
    }
}

} // namespace cexpr_lsp
