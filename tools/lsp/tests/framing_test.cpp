// The framing over a pipe: well-formed messages, malformed headers the reader resynchronises
// after, oversized bodies it skips, what it can tell without blocking, what it says when the
// input ends inside a message, and messages the writer measures before it streams them.
//
// SPDX-License-Identifier: MIT
#include "framing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using cexpr_lsp::FrameReader;

// What the reader makes of the bytes: each body, or "!" for a dropped message; `ending` gets
// what it says at the end.
std::vector<std::string> ReadAll(const std::string& bytes, std::size_t maxBody = 1 << 20,
                                 std::string* ending = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // The bytes are written from a second thread because a pipe holds a limited amount: a larger
    // input would block write() before anyone reads.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // write() may take just part of the bytes, so the loop goes on from where it stopped.
            const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Closing the write end is what lets the reader see the end of input; the loop below runs
        // until then.
        close(fds[1]);
    });
    FrameReader reader(fds[0], maxBody);
    std::vector<std::string> seen;
    std::string body;
    std::string problem;
    for (FrameReader::Status s; (s = reader.Next(body, problem)) != FrameReader::Status::End;) {
        seen.push_back(s == FrameReader::Status::Frame ? body : "!");
    }
    if (ending != nullptr) {
        *ending = problem;
    }
    // The read end stays open until the writer has finished, since writing to a pipe without a
    // reader raises SIGPIPE.
    writer.join();
    close(fds[0]);
    return seen;
}

TEST(Framing, MessagesAndResynchronisation) {
    const std::string longLine(100000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
    };
    // These run with a limit of 4 bytes a body. Five bytes give "!" but are passed over, so the
    // next header is found. The body of 10 is over the limit too, yet the input ends after 3 of
    // its bytes, so End comes without a "!". A stray line before a good header drops nothing.
    const std::vector<Case> cases = {
        {"two messages", "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}},
        {"other headers, any case, LF only", "content-length:  2 \nContent-Type: x\n\n{}", {"{}"}},
        {"no length", "Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n1", {"!", "1"}},
        {"bad length", "Content-Length: 1x\r\n\r\nContent-Length: 1\r\n\r\n1", {"!", "1"}},
        {"garbage before a header", "hello\r\nContent-Length: 1\r\n\r\n1", {"1"}},
        {"endless garbage line", longLine + "\r\n\r\nContent-Length: 1\r\n\r\n1", {"!", "1"}},
        {"oversized body skipped",
         "Content-Length: 5\r\n\r\n12345Content-Length: 1\r\n\r\n1",
         {"!", "1"}},
        {"huge length", "Content-Length: 99999999999999999999\r\n\r\n", {"!"}},
        {"truncated body", "Content-Length: 10\r\n\r\n123", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes, 4), c.expected);
    }
}

TEST(Framing, TheEndOfInputSaysWhatItCutOff) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Content-Length: 1\r\n\r\n1", ""},
        {"hello\n", "\"hello\" is not a message header"},
        {"hello", "the input ended inside a message's header"},
        {"Content-Length: 10\r\n", "the input ended inside a message's header"},
        {"Content-Length: 10\r\n\r\n123",
         "the input ended inside a message's body, after 3 of its 10 bytes"},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        // Differs from each expected text, so an empty ending counts as a match only if ReadAll
        // stored one.
        std::string ending = "unset";
        ReadAll(bytes, 1 << 20, &ending);
        EXPECT_EQ(ending, expected);
    }
}

TEST(Framing, LargeBodiesAndTheMessagesAfterThem) {
    // Three MiB are more than one read brings; the short message behind them shows that the reader
    // stops exactly where the body ends.
    const std::string large(3 << 20, 'x');
    const std::string bytes = "Content-Length: " + std::to_string(large.size()) + "\r\n\r\n" +
                              large + "Content-Length: 1\r\n\r\n1";
    EXPECT_EQ(ReadAll(bytes, 1 << 30), (std::vector<std::string>{large, "1"}));
}

TEST(Framing, WrittenMessagesReadBackWhateverTheirSize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        int runs = 0;
        const cexpr_lsp::BodyWriter body = [&](cexpr_lsp::JsonOut& out) {
            ++runs;
            for (std::size_t i = 0; i < size; ++i) {
                // The repeating alphabet makes lost or shifted bytes show. The output must be the
                // same on each run, because `body` is run more than once.
                out.Raw(static_cast<char>('a' + i % 26));
            }
        };
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<std::string> seen;
        std::thread reader([&] {
            FrameReader frames(fds[0], 1 << 30);
            std::string text;
            std::string problem;
            while (frames.Next(text, problem) == FrameReader::Status::Frame) {
                seen.push_back(text);
            }
        });
        EXPECT_TRUE(cexpr_lsp::WriteMessage(fds[1], body));
        close(fds[1]);
        // `seen` is filled by the other thread, so it is looked at only after the join.
        reader.join();
        close(fds[0]);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_EQ(seen[0].size(), size);
        // BodyText() runs `body` once more, so the count below includes it: for 0 and 10 bytes
        // WriteMessage() accounts for one run, for 3 MiB for two.
        EXPECT_EQ(seen[0], cexpr_lsp::BodyText(body));
        // A large body is measured, then written as it is made.
        EXPECT_EQ(runs, size > (1 << 20) ? 3 : 2);
    }
}

TEST(Framing, BufferedReadsNeverBlock) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Two whole messages and the start of a third header. They fit in the pipe, so no writer
    // thread is needed.
    const std::string bytes = "Content-Length: 1\r\n\r\n1Content-Length: 1\r\n\r\n2Content-Len";
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    FrameReader reader(fds[0]);
    std::string body;
    std::string problem;
    ASSERT_EQ(reader.Next(body, problem), FrameReader::Status::Frame);
    EXPECT_EQ(body, "1");
    ASSERT_EQ(reader.Next(body, problem, true), FrameReader::Status::Frame);
    EXPECT_EQ(body, "2");
    // The write end is still open: a blocking read would wait here.
    EXPECT_EQ(reader.Next(body, problem, true), FrameReader::Status::Pending);
    // With the write end closed nothing more can come, so the unfinished header now gives End, not
    // Pending.
    close(fds[1]);
    EXPECT_EQ(reader.Next(body, problem), FrameReader::Status::End);
    close(fds[0]);
}

} // namespace
