// Content-Length framing with plain read and write calls, so that the server can tell what has
// already arrived (to see a cancellation before the request it cancels) without blocking.
//
// SPDX-License-Identifier: MIT
#include "framing.h"

#include <cerrno>
#include <string_view>

#include <unistd.h>

namespace cexpr_lsp {

namespace {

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
    if (digits.empty() || digits.size() > 18) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

} // namespace

FrameReader::FrameReader(int fd, std::size_t maxBody) : m_Fd(fd), m_MaxBody(maxBody) {}

bool FrameReader::Fill() {
    if (m_Pos > 0 && m_Pos >= m_Buffer.size() / 2) {
        m_Buffer.erase(0, m_Pos);
        m_Pos = 0;
        // A large message read earlier leaves no large buffer behind.
        if (m_Buffer.capacity() > (std::size_t{1} << 20) &&
            m_Buffer.size() < (std::size_t{1} << 16)) {
            m_Buffer.shrink_to_fit();
        }
    }
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(m_Fd, chunk, sizeof chunk);
        if (n > 0) {
            m_Buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

void FrameReader::ResetHeaders() {
    m_State = State::Headers;
    m_SawHeader = false;
    m_BadHeader = false;
    m_HaveLength = false;
    m_Length = 0;
}

bool FrameReader::TakeHeaderLine(std::string_view line, std::string& problem, bool& dropped) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (!line.empty()) {
        m_SawHeader = true;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            m_BadHeader = true;
        } else if (EqualsIgnoringCase(Trim(line.substr(0, colon)), "content-length")) {
            std::size_t length = 0;
            if (ParseLength(Trim(line.substr(colon + 1)), length)) {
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
    if (!m_HaveLength) {
        problem = m_BadHeader ? "malformed header" : "no Content-Length header";
        dropped = true;
        ResetHeaders();
        return true;
    }
    m_State = m_Length > m_MaxBody ? State::Discard : State::Body;
    return true;
}

FrameReader::Status FrameReader::Next(std::string& body, std::string& problem, bool onlyBuffered) {
    while (true) {
        if (m_State == State::Headers) {
            const std::size_t lf = m_Buffer.find('\n', m_Pos);
            if (lf != std::string::npos) {
                const std::string_view line(m_Buffer.data() + m_Pos, lf - m_Pos);
                m_Pos = lf + 1;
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
                body.assign(m_Buffer, m_Pos, m_Length);
                m_Pos += m_Length;
                if (m_Length > (std::size_t{1} << 20)) {
                    // Not two copies of a large message at once.
                    m_Buffer.erase(0, m_Pos);
                    m_Buffer.shrink_to_fit();
                    m_Pos = 0;
                }
                ResetHeaders();
                return Status::Frame;
            }
        } else {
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
        if (onlyBuffered) {
            return Status::Pending;
        }
        if (!Fill()) {
            return Status::End;
        }
    }
}

bool WriteFrame(int fd, const std::string& body) {
    const std::string message =
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t n = ::write(fd, message.data() + written, message.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace cexpr_lsp
