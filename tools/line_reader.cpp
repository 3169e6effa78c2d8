// Buffered line reading with stdio, in binary mode so that no byte is translated.
#include "line_reader.h"

#include <cerrno>
#include <cstring>

namespace cexpr_tool {

// Next hands out lines from a fixed buffer, which Fill reloads once m_Begin has reached m_End. A
// failure to open or read leaves its reason in m_Error and makes Next return false. Standard input
// is used without being owned, so the destructor leaves it open.
LineReader::LineReader(const std::string& path) {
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
    // Cleared so that a value left by an earlier call is not reported as the reason for this
    // read's failure.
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

bool LineReader::Next(std::string& line) {
    line.clear();
    if (m_pFile == nullptr) {
        return false;
    }
    bool any = false;
    for (;;) {
        if (m_Begin == m_End && !Fill()) {
            break;
        }
        any = true;
        const void* found = std::memchr(m_Buffer + m_Begin, '\n', m_End - m_Begin);
        if (found == nullptr) {
            line.append(m_Buffer + m_Begin, m_End - m_Begin);
            m_Begin = m_End;
            continue;
        }
        const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - m_Buffer);
        line.append(m_Buffer + m_Begin, newline - m_Begin);
        m_Begin = newline + 1;
        // Looks at the collected line and not at the buffer, so a CR that ended one buffer is
        // still dropped when its LF starts the next.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    // A line cut short by a read error is not returned as a line. Without an error, any tells a
    // last line without LF from an input that ended at its LF.
    if (!m_Error.empty() || !any) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

} // namespace cexpr_tool
