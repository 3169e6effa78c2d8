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

// The end of the line that starts at `from`.
LineEnd FindLineEnd(std::string_view text, std::size_t from);

// The number of lines of a text: one more than its breaks.
std::size_t CountLines(std::string_view text);

} // namespace cexpr_lsp

#endif
