// How the library's reused buffers keep memory between runs: a buffer keeps its capacity up to a
// bound, so that a reused interpreter does not allocate per run, and gives back what is beyond it,
// so that one huge text does not hold memory for the rest of the interpreter's life. Beside it the
// byte copy that fills those buffers with a token's few bytes.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BUFFER_POLICY_H
#define CEXPR_BUFFER_POLICY_H

#include "always_inline.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Buffers reused from run to run keep their capacity up to this size.
inline constexpr std::size_t g_KeptCapacityBytes = std::size_t{64} * 1024;

// Empties a reused string, keeping its capacity only up to the bound.
inline void ClearKeepingBoundedCapacity(std::string& s) {
    if (s.capacity() > g_KeptCapacityBytes) {
        std::string().swap(s);
    } else {
        s.clear();
    }
}

// Copies n bytes; runs of up to 32, most token texts and short expressions, by two overlapping
// loads and stores.
CEXPR_ALWAYS_INLINE void CopyFew(char* out, const char* in, std::size_t n) {
    if (n > 16 && n <= 32) {
        char head[16];
        char tail[16];
        std::memcpy(head, in, 16);
        std::memcpy(tail, in + n - 16, 16);
        std::memcpy(out, head, 16);
        std::memcpy(out + n - 16, tail, 16);
    } else if (n >= 8 && n <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
        // One, two or three bytes: the first, the middle and the last (which may coincide).
        const char first = in[0];
        const char middle = in[n / 2];
        const char last = in[n - 1];
        out[0] = first;
        out[n / 2] = middle;
        out[n - 1] = last;
    } else if (n > 32) {
        std::memcpy(out, in, n);
    }
}

#endif
