// Tests of the line reader: lines handed out whole however the reads cut the input (the buffer's
// refills, a pipe written in pieces), and the limit on a line's length, with a small limit in
// place of INT_MAX: a line of exactly the limit reads (a CR before its LF not counted), a longer
// one is refused as soon as the reader passes the limit and ends the input, and the room the
// reader holds never passes the limit.
//
// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using cexpr_tool::LineReader;
using Result = LineReader::Result;

struct Read {
    Result result;
    std::string line;
};

std::vector<Read> ReadAllFrom(const std::string& path, std::size_t limit) {
    std::vector<Read> reads;
    LineReader reader(path, limit);
    std::string_view line;
    for (;;) {
        const Result r = reader.Next(line);
        reads.push_back({r, r == Result::Line ? std::string(line) : std::string()});
        if (r != Result::Line && r != Result::NoMemory) {
            break;
        }
    }
    return reads;
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& data) {
        const int fd = mkstemp(m_Path);
        EXPECT_GE(fd, 0);
        std::FILE* f = fdopen(fd, "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    ~TemporaryFile() { std::remove(m_Path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    std::string Path() const { return m_Path; }

private:
    char m_Path[64] = "/tmp/cexpr-line-reader-XXXXXX";
};

std::vector<Read> ReadAll(const std::string& data, std::size_t limit) {
    const TemporaryFile file(data);
    return ReadAllFrom(file.Path(), limit);
}

void ExpectReads(const std::vector<Read>& reads, const std::vector<Read>& expected) {
    ASSERT_EQ(reads.size(), expected.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].result, expected[i].result) << i;
        EXPECT_EQ(reads[i].line, expected[i].line) << i;
    }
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
        {"\n\r\n", {{Result::Line, ""}, {Result::Line, ""}, {Result::End, ""}}},
        {std::string("a\0b\n", 4), {{Result::Line, std::string("a\0b", 3)}, {Result::End, ""}}},
        {"a\rb\r\r\n", {{Result::Line, "a\rb\r"}, {Result::End, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ExpectReads(ReadAll(c.data, ten.size()), c.expected);
    }
}

TEST(LineReader, LinesComeWholeAcrossTheBuffersRefills) {
    // Lines of every length up to a few thousand bytes, so that many straddle a refill, and a few
    // longer than the reader's first room.
    std::mt19937 random(7);
    std::string data;
    std::vector<Read> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::size_t length = i % 500 == 499 ? 70000 + random() % 90000 : random() % 3000;
        std::string line(length, static_cast<char>('a' + i % 26));
        data += line + (i % 3 == 0 ? "\r\n" : "\n");
        expected.push_back({Result::Line, line});
    }
    expected.push_back({Result::End, ""});
    ExpectReads(ReadAll(data, 1 << 20), expected);
}

TEST(LineReader, APipeWrittenInPiecesGivesTheSameLines) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (const char* piece : {"1 %%A", "DD%% 2\n", "", "3\r", "\n4", "\n5"}) {
            EXPECT_EQ(write(ends[1], piece, std::char_traits<char>::length(piece)),
                      static_cast<long>(std::char_traits<char>::length(piece)));
        }
        close(ends[1]);
    });
    const std::vector<Read> reads = ReadAllFrom("/dev/fd/" + std::to_string(ends[0]), 100);
    writer.join();
    close(ends[0]);
    ExpectReads(reads, {{Result::Line, "1 %%ADD%% 2"},
                        {Result::Line, "3"},
                        {Result::Line, "4"},
                        {Result::Line, "5"},
                        {Result::End, ""}});
}

TEST(LineReader, ALongLineIsRefusedAcrossRefillsAndTheRoomStaysWithinTheLimit) {
    // Longer than the reader's first room, so that the limit is passed between two reads.
    const std::string line(200000, '1');
    const std::vector<Read> reads = ReadAll("1\n" + line + "\n2\n", 150000);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].result, Result::TooLong);

    const std::size_t limit = 1000000;
    const TemporaryFile file(std::string(limit, 'x') + "\r\nnext\n");
    LineReader reader(file.Path(), limit);
    std::string_view read;
    ASSERT_EQ(reader.Next(read), Result::Line);
    EXPECT_EQ(read.size(), limit);
    EXPECT_LE(reader.Capacity(), limit + 2);
    ASSERT_EQ(reader.Next(read), Result::Line);
    EXPECT_EQ(read, "next");
}

TEST(LineReader, AnEndlessLineIsRefusedAtTheLimitAndGivesItsRoomBack) {
    LineReader reader("/dev/zero", 3000000);
    std::string_view line;
    EXPECT_EQ(reader.Next(line), Result::TooLong);
    EXPECT_EQ(reader.Capacity(), 0u);
    EXPECT_EQ(reader.Next(line), Result::End);
}

} // namespace
