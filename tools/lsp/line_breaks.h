// Where lines end, as the protocol counts them: at LF, at CRLF, and at a CR that no LF follows.
// (A file given to `cexpr check -f` ends its lines at LF only; a lone CR there is a byte of the
// line.)
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LINE_BREAKS_H
#define CEXPR_LSP_LINE_BREAKS_H

#include <cstddef>
#include <string_view>

namespace cexpr_lsp {

struct LineEnd {
    std::size_t contentEnd; // where the line's text ends: its break starts here
    std::size_t next;       // where the next line starts; npos when the line has no break
};

// Finds the ends of a text's lines, from its start on. It remembers where the next LF is, so
// that a text of lone CRs with no LF, or of LFs with no CR, is scanned once, not once a line.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : m_Text(text) {}

    // The end of the line that starts at `from`, at or after the previous call's `from`.
    LineEnd Find(std::size_t from);

private:
    std::string_view m_Text;
    // The first LF at or after the last search's start (the text's size when there is none);
    // valid while `from` has not passed it.
    std::size_t m_NextLf = 0;
    bool m_Searched = false;
};

} // namespace cexpr_lsp

#endif
