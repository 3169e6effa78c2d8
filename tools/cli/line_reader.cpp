// Buffered line reading straight from the file descriptor, in binary mode so that no byte is
// translated. The buffer is a block of malloc's, so that growing it for a long line can move it
// without a copy (large blocks are remapped) and the reader never holds more than the line.
//
// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include "report/lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cexpr_tool {

namespace {

// The room the buffer starts with, and the most one read asks for.
constexpr std::size_t kInitialCapacity = 1 << 16;
constexpr std::size_t kLargestRead = 1 << 20;

int OpenForReading(const std::string& path) {
#if defined(_WIN32)
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

long ReadSome(int descriptor, char* into, std::size_t size) {
#if defined(_WIN32)
    return _read(descriptor, into, static_cast<unsigned>(size));
#else
    return static_cast<long>(read(descriptor, into, size));
#endif
}

void Close(int descriptor) {
#if defined(_WIN32)
    _close(descriptor);
#else
    close(descriptor);
#endif
}

} // namespace

LineReader::LineReader(const std::string& path, std::size_t limit) : m_Limit(limit) {
    if (path == "-") {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
#endif
        m_Descriptor = 0;
        return;
    }
    m_Descriptor = OpenForReading(path);
    if (m_Descriptor < 0) {
        m_Error = std::strerror(errno);
        return;
    }
    m_bOwned = true;
}

LineReader::~LineReader() {
    if (m_bOwned) {
        Close(m_Descriptor);
    }
    std::free(m_pBuffer);
}

bool LineReader::Fill() {
    for (;;) {
        const std::size_t room = std::min(m_Capacity - m_End, kLargestRead);
        const long n = ReadSome(m_Descriptor, m_pBuffer + m_End, room);
        if (n > 0) {
            m_End += static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            m_Error = std::strerror(errno);
        }
        m_bEof = true;
        return false;
    }
}

bool LineReader::MakeRoom() {
    if (m_Begin > 0) {
        std::memmove(m_pBuffer, m_pBuffer + m_Begin, m_End - m_Begin);
        m_End -= m_Begin;
        m_Scanned -= m_Begin;
        m_Begin = 0;
    }
    if (m_End < m_Capacity) {
        return true;
    }
    // The buffered part of the line is at most the limit and a CR (longer is refused before), so
    // this room is always more than it holds.
    const std::size_t most = std::max(m_Limit + 2, kInitialCapacity);
    const std::size_t grown = m_Capacity == 0 ? kInitialCapacity : std::min(most, 2 * m_Capacity);
    void* moved = std::realloc(m_pBuffer, grown);
    if (moved == nullptr) {
        return false;
    }
    m_pBuffer = static_cast<char*>(moved);
    m_Capacity = grown;
    return true;
}

LineReader::Result LineReader::TakeLine(std::size_t end, std::size_t next, std::string_view& line) {
    line = C_Expr_LineExpression(std::string_view(m_pBuffer + m_Begin, end - m_Begin));
    m_Begin = next;
    m_Scanned = next;
    return line.size() > m_Limit ? TooLongLine() : Result::Line;
}

LineReader::Result LineReader::Next(std::string_view& line) {
    line = {};
    if (m_Descriptor < 0) {
        return Result::Error;
    }
    for (;;) {
        const void* found = m_Scanned < m_End
                                ? std::memchr(m_pBuffer + m_Scanned, '\n', m_End - m_Scanned)
                                : nullptr;
        if (found != nullptr) {
            const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - m_pBuffer);
            return TakeLine(end, end + 1, line);
        }
        m_Scanned = m_End;
        if (m_End - m_Begin > m_Limit + 1) {
            return TooLongLine();
        }
        if (m_bEof) {
            if (!m_Error.empty()) {
                return Result::Error;
            }
            if (m_Begin == m_End) {
                return Result::End;
            }
            return TakeLine(m_End, m_End, line);
        }
        if (!MakeRoom()) {
            return SkipLine();
        }
        Fill();
    }
}

LineReader::Result LineReader::SkipLine() {
    if (m_Capacity == 0) {
        // Not even the first block: nothing can be read.
        m_Error = std::strerror(ENOMEM);
        m_bEof = true;
        return Result::Error;
    }
    std::size_t skipped = m_End - m_Begin;
    m_Begin = m_End = m_Scanned = 0;
    // What the line took is given back, so that the next lines have it.
    if (m_Capacity > kInitialCapacity) {
        void* smaller = std::realloc(m_pBuffer, kInitialCapacity);
        if (smaller != nullptr) {
            m_pBuffer = static_cast<char*>(smaller);
            m_Capacity = kInitialCapacity;
        }
    }
    while (Fill()) {
        const void* found = std::memchr(m_pBuffer, '\n', m_End);
        const std::size_t end =
            found == nullptr
                ? m_End
                : static_cast<std::size_t>(static_cast<const char*>(found) - m_pBuffer);
        skipped += end;
        if (skipped > m_Limit + 1) {
            return TooLongLine();
        }
        if (found != nullptr) {
            m_Begin = m_Scanned = end + 1;
            return Result::NoMemory;
        }
        m_End = 0;
    }
    return Result::NoMemory;
}

LineReader::Result LineReader::TooLongLine() {
    m_bEof = true;
    m_Begin = m_End = m_Scanned = 0;
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_Capacity = 0;
    return Result::TooLong;
}

} // namespace cexpr_tool
