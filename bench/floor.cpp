// The floors that every mode of the library is measured against: copy and scan, and the same
// with delivery of every token.
//
// SPDX-License-Identifier: MIT
#include "floor.h"

#include <cstring>

namespace cexpr_bench {

namespace {

// Where a token ends and what of it a receiver gets: [textStart, textEnd) is the token without
// a word's delimiters.
struct Boundary {
    std::size_t end;
    std::size_t textStart;
    std::size_t textEnd;
};

// The token that starts at the non-blank byte i.
inline Boundary TokenAt(const char* p, std::size_t n, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= '0' && c <= '9') {
        const std::size_t start = i;
        ++i;
        while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) {
            ++i;
        }
        return {i, start, i};
    }
    // A word: past the opening delimiter, then to just past the closing one.
    i += 2;
    const std::size_t contentStart = i < n ? i : n;
    for (;;) {
        const void* hit = i < n ? std::memchr(p + i, '%', n - i) : nullptr;
        if (hit == nullptr) {
            return {n, contentStart, n};
        }
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
        if (i + 1 < n && p[i + 1] == '%') {
            return {i + 2, contentStart, i};
        }
        ++i;
    }
}

} // namespace

std::size_t CopyFindAndDeliver(const std::string& text, std::string& copy, std::string& token,
                               TokenSink& sink) {
    copy = text;
    const char* const p = copy.data();
    const std::size_t n = copy.size();
    std::size_t tokens = 0;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] == ' ') {
            ++i;
            continue;
        }
        ++tokens;
        const Boundary b = TokenAt(p, n, i);
        token.assign(p + b.textStart, b.textEnd - b.textStart);
        sink.Take(token);
        i = b.end;
    }
    return tokens;
}

std::size_t CopyAndFindBoundaries(const std::string& text, std::string& copy) {
    copy = text;
    const char* const p = copy.data();
    const std::size_t n = copy.size();
    std::size_t tokens = 0;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] == ' ') {
            ++i;
            continue;
        }
        ++tokens;
        i = TokenAt(p, n, i).end;
    }
    return tokens;
}

} // namespace cexpr_bench
