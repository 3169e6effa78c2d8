// Tests of the line reader's limit on a line's length, with a small limit in place of INT_MAX: a
// line of exactly the limit reads (a CR before its LF not counted), a longer one is refused as
// soon as the reader passes the limit and ends the input.
//
// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cexpr_tool::LineReader;
using Result = LineReader::Result;

struct Read {
    Result result;
    std::string line;
};

std::vector<Read> ReadAll(const std::string& data, std::size_t limit) {
    char path[] = "/tmp/cexpr-line-reader-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::vector<Read> reads;
    LineReader reader(path, limit);
    std::string line;
    for (;;) {
        const Result r = reader.Next(line);
        reads.push_back({r, r == Result::Line ? line : std::string()});
        if (r != Result::Line && r != Result::NoMemory) {
            break;
        }
    }
    std::remove(path);
    return reads;
}

TEST(LineReader, ALineOfTheLimitReadsAndALongerOneEndsTheInput) {
    const std::string ten = "0123456789";
    struct Case {
        std::string data;
        std::vector<Read> expected;
    };
    const Case cases[] = {
        {ten + "\n" + ten + "\r\n" + ten,
         {{Result::Line, ten}, {Result::Line, ten}, {Result::Line, ten}, {Result::End, ""}}},
        {ten + "\r", {{Result::Line, ten}, {Result::End, ""}}},
        {"a\n" + ten + "x\nb\n", {{Result::Line, "a"}, {Result::TooLong, ""}}},
        {"a\n" + ten + "xy", {{Result::Line, "a"}, {Result::TooLong, ""}}},
        {ten + "x", {{Result::TooLong, ""}}},
        {"", {{Result::End, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const std::vector<Read> reads = ReadAll(c.data, ten.size());
        ASSERT_EQ(reads.size(), c.expected.size());
        for (std::size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].result, c.expected[i].result) << i;
            EXPECT_EQ(reads[i].line, c.expected[i].line) << i;
        }
    }
}

TEST(LineReader, ALongLineIsRefusedAcrossBufferRefills) {
    // Longer than the reader's buffer, so that the limit is passed between two reads.
    const std::string line(200000, '1');
    const std::vector<Read> reads = ReadAll("1\n" + line + "\n2\n", 150000);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].result, Result::TooLong);
    EXPECT_EQ(ReadAll(line + "\n", 200000).front().line.size(), line.size());
}

} // namespace
