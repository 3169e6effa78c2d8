// Columns of byte offsets in UTF-16 and UTF-8, over well-formed and ill-formed UTF-8.
//
// SPDX-License-Identifier: MIT
#include "positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cexpr_lsp::ColumnMap;
using cexpr_lsp::Encoding;

struct Case {
    const char* name;
    std::string line;
    // The UTF-16 column of every byte offset 0..size.
    std::vector<int> columns;
};

TEST(Positions, Utf16ColumnOfEveryOffset) {
    const std::vector<Case> cases = {
        {"ascii", "ab", {0, 1, 2}},
        {"two bytes", "\xC3\xA9x", {0, 0, 1, 2}},
        {"three bytes", "\xE2\x82\xAC!", {0, 0, 0, 1, 2}},
        {"astral: a surrogate pair", "\xF0\x9F\x98\x80!", {0, 0, 0, 0, 2, 3}},
        {"lone continuation byte",
         "\x80"
         "a",
         {0, 1, 2}},
        {"truncated sequence",
         "\xE2\x82"
         "a",
         {0, 1, 2, 3}},
        {"overlong", "\xC0\xAF", {0, 1, 2}},
        {"surrogate encoded", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}},
        {"truncated at the end", "a\xF0\x9F\x98", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.columns.size(), c.line.size() + 1);
        ColumnMap forward(c.line, Encoding::Utf16);
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(forward.Column(static_cast<int>(i)), c.columns[i]) << "offset " << i;
        }
        // Backward queries restart and agree.
        ColumnMap backward(c.line, Encoding::Utf16);
        for (std::size_t i = c.columns.size(); i-- > 0;) {
            EXPECT_EQ(backward.Column(static_cast<int>(i)), c.columns[i]) << "offset " << i;
        }
        // Every column a character starts at maps back to the offset where it starts.
        ColumnMap inverse(c.line, Encoding::Utf16);
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            if (i == 0 || c.columns[i] != c.columns[i - 1]) {
                EXPECT_EQ(inverse.Offset(c.columns[i]), static_cast<int>(i)) << "offset " << i;
            }
        }
    }
}

TEST(Positions, OffsetsClampAndSnapToCharacters) {
    const std::string line = "a\xF0\x9F\x98\x80"
                             "b";
    ColumnMap map(line, Encoding::Utf16);
    EXPECT_EQ(map.Offset(2), 1); // between the two halves of the pair: the character's start
    EXPECT_EQ(map.Offset(3), 5);
    EXPECT_EQ(map.Offset(100), 6);
    EXPECT_EQ(map.Offset(-1), 0);
    EXPECT_EQ(map.Column(100), 4);

    ColumnMap bytes(line, Encoding::Utf8);
    EXPECT_EQ(bytes.Column(3), 3);
    EXPECT_EQ(bytes.Offset(3), 3);
    EXPECT_EQ(bytes.Offset(100), 6);
}

} // namespace
