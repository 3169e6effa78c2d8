// The JSON writer's fast paths give what its general ones give: a short text copied in one move
// only when none of its bytes needs an escape (wherever such a byte stands, and whatever follows
// the text), and integers, 0 to 999 from the table, as std::to_string writes them.
//
// SPDX-License-Identifier: MIT
#include "json.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using cexpr_tool::WriteJsonString;
using cexpr_tool::WriteShortJsonString;
using cexpr_tool::WriteSmallInt;

struct Written {
    std::string json;
    bool lossy = false;

    bool operator==(const Written& other) const {
        return json == other.json && lossy == other.lossy;
    }
};

// The general escaper: the reference.
Written General(std::string_view bytes) {
    std::vector<char> room(cexpr_tool::kJsonBytesPerByte * bytes.size() + 16);
    Written w;
    char* end = WriteJsonString(room.data(), bytes, w.lossy);
    w.json.assign(room.data(), end);
    return w;
}

// The short path, the text being the first `size` bytes of `line`.
Written Short(std::string_view line, std::size_t size) {
    std::vector<char> room(cexpr_tool::kJsonBytesPerByte * size + 16, '#');
    Written w;
    char* end = WriteShortJsonString(room.data(), line.substr(0, size), line.size(), w.lossy);
    w.json.assign(room.data(), end);
    return w;
}

std::string Hex(std::string_view bytes) {
    std::string hex(2 * bytes.size() + 2, ' ');
    cexpr_tool::WriteHex(hex.data(), bytes);
    return hex;
}

std::ostream& operator<<(std::ostream& os, const Written& w) {
    return os << Hex(w.json) << (w.lossy ? "(lossy)" : "");
}

// Every byte that does not stand for itself, and some that do.
const std::string kSpecial[] = {
    "\"",
    "\\",
    std::string(1, '\0'),
    "\x01",
    "\x1f",
    "\n",
    "\x1b",
    "\x7f",
    " ",
    "~",
    "\x80",
    "\xff",
    "\xc3\xa9",
    "\xc3",
    "\xe2\x80\xae",
    "\xf0\x9f\x98\x80",
    "\xed\xa0\x80",
};

TEST(JsonShortText, AByteAtEveryPlaceOfEveryLength) {
    for (std::size_t size = 0; size <= 17; ++size) {
        for (const std::string& special : kSpecial) {
            for (std::size_t at = 0; at + special.size() <= size; ++at) {
                std::string text(size, 'a');
                text.replace(at, special.size(), special);
                // Plenty after the text, and none.
                for (const std::string& after : {std::string(20, 'z'), std::string()}) {
                    const std::string line = text + after;
                    EXPECT_EQ(Short(line, size), General(text))
                        << "size " << size << ", " << Hex(special) << "at " << at << ", "
                        << after.size() << " bytes after";
                }
            }
        }
    }
}

TEST(JsonShortText, WhatFollowsTheTextIsNeverLookedAt) {
    // The bytes after the text need escapes: the text alone decides.
    for (std::size_t size = 0; size <= 16; ++size) {
        for (const std::string& special : kSpecial) {
            std::string line(size, 'b');
            while (line.size() < 32) {
                line += special;
            }
            EXPECT_EQ(Short(line, size), General(line.substr(0, size)))
                << "size " << size << " before " << Hex(special);
        }
    }
}

TEST(JsonShortText, FewerThanSixteenBytesToReadTakeTheGeneralPath) {
    // A text at the very end of what may be read, with an escape or without.
    for (const std::string& text : {std::string("abc"), std::string("a\"c"), std::string("\xff"),
                                    std::string(15, 'q'), std::string(16, 'q')}) {
        EXPECT_EQ(Short(text, text.size()), General(text));
    }
}

TEST(JsonInt, WritesWhatToStringWrites) {
    std::vector<long long> cases = {-1, -2, -999, -1000, 123456, INT_MAX, LLONG_MAX, LLONG_MIN};
    // Every digit count, at its ends.
    for (long long power = 10; power <= LLONG_MAX / 10; power *= 10) {
        cases.insert(cases.end(), {power - 1, power, power + 1, 7 * power + 3});
    }
    for (const long long value : cases) {
        char room[32];
        char* end = WriteSmallInt(room, value);
        EXPECT_EQ(std::string(room, end), std::to_string(value));
        end = cexpr_tool::WriteInt(room, value);
        EXPECT_EQ(std::string(room, end), std::to_string(value));
    }
    for (long long value = 0; value < 1100; ++value) {
        char room[32];
        char* end = WriteSmallInt(room, value);
        ASSERT_EQ(std::string(room, end), std::to_string(value));
        end = cexpr_tool::WriteInt(room, value);
        ASSERT_EQ(std::string(room, end), std::to_string(value));
    }
}

} // namespace
