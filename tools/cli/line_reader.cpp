// Buffered line reading with stdio, in binary mode so that no byte is translated.
//
// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace cexpr_tool {

LineReader::LineReader(const std::string& path, std::size_t limit) : m_Limit(limit) {
    if (path == "-") {
        m_pFile = stdin;
        return;
    }
    m_pFile = std::fopen(path.c_str(), "rb");
    if (m_pFile == nullptr) {
        m_Error = std::strerror(errno);
        return;
    }
    m_bOwned = true;
}

LineReader::~LineReader() {
    if (m_bOwned) {
        std::fclose(m_pFile);
    }
}

bool LineReader::Fill() {
    if (m_bEof) {
        return false;
    }
    m_Begin = 0;
    errno = 0;
    m_End = std::fread(m_Buffer, 1, sizeof m_Buffer, m_pFile);
    if (m_End == 0) {
        m_bEof = true;
        if (std::ferror(m_pFile)) {
            m_Error = errno != 0 ? std::strerror(errno) : "read error";
        }
        return false;
    }
    return true;
}

void LineReader::SkipLine() {
    for (;;) {
        if (m_Begin == m_End && !Fill()) {
            return;
        }
        const void* found = std::memchr(m_Buffer + m_Begin, '\n', m_End - m_Begin);
        if (found != nullptr) {
            m_Begin = static_cast<std::size_t>(static_cast<const char*>(found) - m_Buffer) + 1;
            return;
        }
        m_Begin = m_End;
    }
}

LineReader::Result LineReader::Next(std::string& line) {
    line.clear();
    if (m_pFile == nullptr) {
        return Result::Error;
    }
    bool any = false;
    try {
        for (;;) {
            if (m_Begin == m_End && !Fill()) {
                break;
            }
            any = true;
            const void* found = std::memchr(m_Buffer + m_Begin, '\n', m_End - m_Begin);
            const std::size_t stop =
                found == nullptr
                    ? m_End
                    : static_cast<std::size_t>(static_cast<const char*>(found) - m_Buffer);
            // One byte more than the limit may be a CR that ends the line.
            if (line.size() + (stop - m_Begin) > m_Limit + 1) {
                return TooLongLine(line);
            }
            const std::size_t need = line.size() + (stop - m_Begin);
            if (need > line.capacity()) {
                // Doubling, but never past the longest line there can be.
                line.reserve(std::min(std::max(need, 2 * line.capacity()), m_Limit + 1));
            }
            line.append(m_Buffer + m_Begin, stop - m_Begin);
            if (found == nullptr) {
                m_Begin = m_End;
                continue;
            }
            m_Begin = stop + 1;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line.size() > m_Limit ? TooLongLine(line) : Result::Line;
        }
    } catch (const std::bad_alloc&) {
        line.clear();
        line.shrink_to_fit();
        SkipLine();
        return Result::NoMemory;
    }
    if (!m_Error.empty()) {
        return Result::Error;
    }
    if (!any) {
        return Result::End;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line.size() > m_Limit ? TooLongLine(line) : Result::Line;
}

LineReader::Result LineReader::TooLongLine(std::string& line) {
    m_bEof = true;
    m_Begin = m_End;
    line.clear();
    line.shrink_to_fit();
    return Result::TooLong;
}

} // namespace cexpr_tool
