// Line breaks found with memchr, which scans many bytes at a time.
//
// SPDX-License-Identifier: MIT
#include "line_breaks.h"

#include <cstring>

namespace cexpr_lsp {

LineEnd LineEnds::Find(std::size_t from) {
    const char* const data = m_Text.data();
    const std::size_t size = m_Text.size();
    if (!m_Searched || (m_NextLf < from && m_NextLf < size)) {
        const void* lf = std::memchr(data + from, '\n', size - from);
        m_NextLf =
            lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        m_Searched = true;
    }
    // A CR before the next LF ends the line first (as a lone CR, or as the CR of a CRLF).
    const void* cr = std::memchr(data + from, '\r', m_NextLf - from);
    if (cr != nullptr) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        const bool crlf = at + 1 < size && data[at + 1] == '\n';
        return {at, at + (crlf ? 2 : 1)};
    }
    if (m_NextLf == size) {
        return {size, std::string_view::npos};
    }
    return {m_NextLf, m_NextLf + 1};
}

} // namespace cexpr_lsp
