// JSON text from byte strings. Most bytes of an expression need no escape, so the escaper copies
// runs of them, testing eight bytes at a time, and looks at single bytes only around the rest.
//
// SPDX-License-Identifier: MIT
#include "json.h"

#include "common/utf8.h"

#include <charconv>
#include <cstring>

namespace cexpr_tool {

namespace {

using json_detail::kPlain;

// Whether some byte of the eight needs more than a copy.
bool NeedsCare(const char* p) {
    return json_detail::CareBits(json_detail::Load(p)) != 0;
}

const char kHexDigits[] = "0123456789abcdef";

// Writes the escape of a control byte, '"' or '\'.
char* WriteEscape(char* at, unsigned char c) {
    char shortForm = 0;
    switch (c) {
    case '"':
        shortForm = '"';
        break;
    case '\\':
        shortForm = '\\';
        break;
    case '\b':
        shortForm = 'b';
        break;
    case '\f':
        shortForm = 'f';
        break;
    case '\n':
        shortForm = 'n';
        break;
    case '\r':
        shortForm = 'r';
        break;
    case '\t':
        shortForm = 't';
        break;
    default:
        break;
    }
    *at++ = '\\';
    if (shortForm != 0) {
        *at++ = shortForm;
        return at;
    }
    const char escape[] = {'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
    std::memcpy(at, escape, sizeof escape);
    return at + sizeof escape;
}

// The end of the run of bytes from `i` that stand for themselves.
std::size_t PlainRunEnd(const char* data, std::size_t i, std::size_t size) {
    while (i + 8 <= size && !NeedsCare(data + i)) {
        i += 8;
    }
    while (i < size && kPlain[static_cast<unsigned char>(data[i])]) {
        ++i;
    }
    return i;
}

// The byte at `i`, which does not stand for itself, written into `at` (at most 6 bytes); returns
// how many bytes of the input it took.
std::size_t WriteSpecial(std::string_view bytes, std::size_t i, char*& at, bool& lossy) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
        at = WriteEscape(at, c);
        return 1;
    }
    const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
    if (n == 0) {
        std::memcpy(at, "\xEF\xBF\xBD", 3); // U+FFFD
        at += 3;
        lossy = true;
        return 1;
    }
    std::memcpy(at, bytes.data() + i, n);
    at += n;
    return n;
}

} // namespace

char* WriteJsonString(char* at, std::string_view bytes, bool& lossy) {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t run = PlainRunEnd(data, i, size);
        std::memcpy(at, data + i, run - i);
        at += run - i;
        if (run == size) {
            break;
        }
        i = run + WriteSpecial(bytes, run, at, lossy);
    }
    return at;
}

char* WriteHex(char* at, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *at++ = kHexDigits[byte >> 4];
        *at++ = kHexDigits[byte & 0xF];
    }
    return at;
}

char* WriteInt(char* at, long long value) {
    if (value < 0) {
        // -1 is the position of every well-formed text's record.
        if (value == -1) {
            std::memcpy(at, "-1", 2);
            return at + 2;
        }
        return std::to_chars(at, at + 20, value).ptr;
    }
    if (value < 1000) {
        return WriteSmallInt(at, value);
    }
    // Positions and line numbers, mostly: two digits at a time from a table, from the last.
    auto v = static_cast<unsigned long long>(value);
    std::size_t digits = 4;
    for (unsigned long long rest = v / 10000; rest != 0; rest /= 10) {
        ++digits;
    }
    char* const end = at + digits;
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, json_detail::kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, json_detail::kDigitPairs + 2 * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

void AppendHex(cexpr_common::ByteBuffer& out, std::string_view bytes) {
    out.Commit(WriteHex(out.Reserve(2 * bytes.size()), bytes));
}

void AppendInt(cexpr_common::ByteBuffer& out, long long value) {
    out.Commit(WriteInt(out.Reserve(20), value));
}

} // namespace cexpr_tool
