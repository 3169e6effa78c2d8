// Content-Length framing with plain read and write calls, so that the server can tell what has
// already arrived (to see a cancellation before the request it cancels) without blocking.
//
// SPDX-License-Identifier: MIT
#include "framing.h"

#include <cerrno>
#include <string_view>

#include <sys/uio.h>
#include <unistd.h>

namespace cexpr_lsp {

namespace {

// Reads messages with a state machine and writes them with their length in front. Next feeds
// header lines from m_Buffer, starting at m_Pos, to TakeHeaderLine, which chooses between taking
// the body and discarding it; ResetHeaders then returns to the headers. State lives in the reader
// between calls, so a half-received message resumes where it stopped. Fill alone touches the
// input, and only once the buffered bytes are used up or too few. WriteMessage must know the
// length before the body, so it runs the writer into a measuring sink first and, for a large body,
// a second time onto the descriptor.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Strips blanks and tabs only; the CR of a header line is taken off earlier, in TakeHeaderLine.
// The result is a view into the caller's characters.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Digits only, without overflow.
bool ParseLength(std::string_view digits, std::size_t& value) {
    // Eighteen digits stay below 10^18, which fits a 64-bit size, so the sum below needs no
    // overflow test. Leading zeros count towards the eighteen.
    if (digits.empty() || digits.size() > 18) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        // "120" goes through 1, 12 and 120. On a bad character the value is left half made, so
        // callers must look at the result first.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

} // namespace

// The descriptor is borrowed: the reader does not close it.
FrameReader::FrameReader(int fd, std::size_t maxBody) : m_Fd(fd), m_MaxBody(maxBody) {}

// May move or reallocate the buffer, so no view into it may be kept across a call.
bool FrameReader::Fill() {
    // Used bytes are dropped only when they make up half the buffer or more, so the bytes moved
    // down are never more than the bytes dropped.
    if (m_Pos > 0 && m_Pos >= m_Buffer.size() / 2) {
        m_Buffer.erase(0, m_Pos);
        m_Pos = 0;
        // A large message read earlier leaves no large buffer behind.
        if (m_Buffer.capacity() > (std::size_t{1} << 20) &&
            m_Buffer.size() < (std::size_t{1} << 16)) {
            m_Buffer.shrink_to_fit();
        }
    }
    char chunk[kReadSize];
    while (true) {
        const ssize_t n = ::read(m_Fd, chunk, sizeof chunk);
        if (n > 0) {
            m_Buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of input (0) and a read error look the same to the caller.
        return false;
    }
}

// Leaves m_Buffer and m_Pos alone, since bytes of the next message may already be there.
void FrameReader::ResetHeaders() {
    m_State = State::Headers;
    m_SawHeader = false;
    m_BadHeader = false;
    m_HaveLength = false;
    m_Length = 0;
    m_BadLine.clear();
}

bool FrameReader::TakeHeaderLine(std::string_view line, std::string& problem, bool& dropped) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (!line.empty()) {
        m_SawHeader = true;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (!m_BadHeader) {
                // Only the first bad line is kept, and at most 40 bytes of it, for the problem
                // text if the input ends here.
                m_BadLine.assign(line.substr(0, 40));
            }
            m_BadHeader = true;
        } else if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-length")) {
            std::size_t length = 0;
            if (ParseLength(Trim(line.substr(colon + 1)), length)) {
                // If the header is repeated, the last length that parses wins. A malformed line
                // elsewhere does not drop the message as long as a length was found.
                m_HaveLength = true;
                m_Length = length;
            } else {
                m_BadHeader = true;
            }
        }
        return false;
    }
    if (!m_SawHeader) {
        return false; // a stray empty line between messages
    }
    // Without a length there is no telling where the body ends, so whatever follows is read as
    // header lines again until a usable header turns up.
    if (!m_HaveLength) {
        problem = m_BadHeader ? "malformed header" : "no Content-Length header";
        dropped = true;
        ResetHeaders();
        return true;
    }
    // A body of exactly m_MaxBody bytes is still accepted.
    m_State = m_Length > m_MaxBody ? State::Discard : State::Body;
    // The erase changes the buffer that `line` points into, so `line` must not be read past this
    // point.
    if (m_State == State::Body && m_Length > kLargeBody) {
        // Room for the whole body and one read past it, so that reading it copies nothing.
        m_Buffer.erase(0, m_Pos);
        m_Pos = 0;
        m_Buffer.reserve(m_Length + kReadSize);
    }
    return true;
}

FrameReader::Status FrameReader::Next(std::string& body, std::string& problem, bool onlyBuffered) {
    // Each pass takes one step from the buffered bytes; a step that completes continues or
    // returns, and only one short of bytes falls through to the read at the bottom.
    while (true) {
        if (m_State == State::Headers) {
            const std::size_t lf = m_Buffer.find('\n', m_Pos);
            if (lf != std::string::npos) {
                const std::string_view line(m_Buffer.data() + m_Pos, lf - m_Pos);
                m_Pos = lf + 1;
                // What was found is just the tail of an overlong line. It might look like a header
                // by chance, so it is marked bad without being parsed.
                if (m_LongLine) {
                    m_LongLine = false;
                    m_SawHeader = true;
                    m_BadHeader = true;
                    continue;
                }
                bool dropped = false;
                TakeHeaderLine(line, problem, dropped);
                if (dropped) {
                    return Status::Dropped;
                }
                continue;
            }
            if (m_Buffer.size() - m_Pos > kMaxHeaderLine) {
                // Keep none of an endless line: only its end matters.
                m_Pos = m_Buffer.size();
                m_LongLine = true;
            }
        } else if (m_State == State::Body) {
            if (m_Buffer.size() - m_Pos >= m_Length) {
                // The copy of `rest` must come before the resize cuts those bytes off. The headers
                // already moved the body to the front, so the erase normally has nothing to shift.
                if (m_Length > kLargeBody) {
                    // The buffer becomes the body; what was read past it starts a new buffer.
                    std::string rest(m_Buffer, m_Pos + m_Length);
                    m_Buffer.resize(m_Pos + m_Length);
                    m_Buffer.erase(0, m_Pos);
                    body.swap(m_Buffer);
                    m_Buffer = std::move(rest);
                    m_Pos = 0;
                } else {
                    body.assign(m_Buffer, m_Pos, m_Length);
                    m_Pos += m_Length;
                }
                // Clears m_Length, so it has to follow the uses of it above.
                ResetHeaders();
                return Status::Frame;
            }
        } else {
            // Here m_Length counts the bytes still to skip: with 100 left and 60 buffered, 40
            // remain for later passes. Fill can then throw the skipped bytes away, so the body is
            // not gathered in memory.
            const std::size_t available = m_Buffer.size() - m_Pos;
            const std::size_t skip = available < m_Length ? available : m_Length;
            m_Pos += skip;
            m_Length -= skip;
            if (m_Length == 0) {
                problem = "message larger than the server accepts";
                ResetHeaders();
                return Status::Dropped;
            }
        }
        // Tested only after the buffer has been tried, so whole messages already received are
        // still returned.
        if (onlyBuffered) {
            return Status::Pending;
        }
        if (!Fill()) {
            problem.clear();
            if (m_State == State::Body) {
                problem = "the input ended inside a message's body, after " +
                          std::to_string(m_Buffer.size() - m_Pos) + " of its " +
                          std::to_string(m_Length) + " bytes";
            } else if (m_State == State::Headers && (m_SawHeader || m_Pos < m_Buffer.size())) {
                // A kept bad line is quoted before either of the other reasons is given.
                problem = m_BadLine.empty() && m_LongLine
                              ? "the input ended inside an endless header line"
                          : m_BadLine.empty() ? "the input ended inside a message's header"
                                              : "\"" + m_BadLine + "\" is not a message header";
            }
            return Status::End;
        }
    }
}

namespace {

// Loops because one write may take only part of the data. A result of 0 counts as failure, which
// keeps the loop from spinning.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Header(std::size_t length) {
    return "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Keeps what is written up to a limit, and counts it all.
class MeasuringSink final : public TextSink {
public:
    explicit MeasuringSink(std::size_t limit) : m_Limit(limit) {}
    void Put(std::string_view text) override {
        // Counted before the test, so the piece that crosses the limit is not kept: with a limit
        // of 10, pieces of 6 and 5 bytes make 11 and the first is dropped too. The size only
        // grows, so nothing is kept after that.
        m_Size += text.size();
        if (m_Size <= m_Limit) {
            m_Text.append(text.data(), text.size());
        } else if (!m_Text.empty()) {
            m_Text = std::string();
        }
    }
    bool Kept() const { return m_Size <= m_Limit; }
    std::size_t Size() const { return m_Size; }
    const std::string& Text() const { return m_Text; }

private:
    std::size_t m_Limit;
    std::size_t m_Size = 0;
    std::string m_Text;
};

class FdSink final : public TextSink {
public:
    explicit FdSink(int fd) : m_Fd(fd) {}
    void Put(std::string_view text) override {
        m_Size += text.size();
        // After one failed write the later pieces are counted but not sent, so no bytes go out
        // after a gap.
        m_Ok = m_Ok && WriteAll(m_Fd, text.data(), text.size());
    }
    bool Ok() const { return m_Ok; }
    std::size_t Size() const { return m_Size; }

private:
    int m_Fd;
    bool m_Ok = true;
    std::size_t m_Size = 0;
};

constexpr std::size_t kKeptBody = std::size_t{1} << 20;

} // namespace

bool WriteFrame(int fd, std::string_view body) {
    const std::string header = Header(body.size());
    // An iovec has no const form; writev only reads through these pointers.
    iovec parts[2] = {{const_cast<char*>(header.data()), header.size()},
                      {const_cast<char*>(body.data()), body.size()}};
    ssize_t n;
    do {
        n = ::writev(fd, parts, 2);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return false;
    }
    // What one call did not write goes out piece by piece.
    std::size_t done = static_cast<std::size_t>(n);
    // A body of 120 bytes has a header of 23. If 30 bytes went out, 7 of them were body and 113
    // remain; if only 10 did, the other 13 header bytes go first and the body starts at 0.
    if (done < header.size()) {
        if (!WriteAll(fd, header.data() + done, header.size() - done)) {
            return false;
        }
        done = header.size();
    }
    const std::size_t bodyDone = done - header.size();
    return WriteAll(fd, body.data() + bodyDone, body.size() - bodyDone);
}

// The writer may run twice and must produce the same bytes each time, because the length sent
// comes from the first run.
bool WriteMessage(int fd, const BodyWriter& body) {
    MeasuringSink measured(kKeptBody);
    {
        JsonOut out(measured);
        body(out);
        // The sink's size and text are complete only after this flush, and both are read below.
        out.Flush();
    }
    if (measured.Kept()) {
        return WriteFrame(fd, measured.Text());
    }
    const std::string header = Header(measured.Size());
    if (!WriteAll(fd, header.data(), header.size())) {
        return false;
    }
    FdSink sink(fd);
    JsonOut out(sink);
    body(out);
    out.Flush();
    // The header has already promised a size, so a second run of another length is reported as
    // failure even if each write succeeded.
    return sink.Ok() && sink.Size() == measured.Size();
}

} // namespace cexpr_lsp
