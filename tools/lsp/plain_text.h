// The text of a file the server reads but does not check line by line (a declarations file the
// editor holds open): edits by the client's positions, and byte offsets turned into the client's
// lines and columns. Lines end as the protocol ends them (LF, CRLF, a lone CR).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_PLAIN_TEXT_H
#define CEXPR_LSP_PLAIN_TEXT_H

#include "positions.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_lsp {

// A line from 0 and a column in the client's units.
struct LinePlace {
    std::size_t line = 0;
    int character = 0;
};

// The places of byte offsets of a text, in the order given, in one pass over the text whatever
// that order: an offset inside a line break is the end of its line, one past the text its end.
std::vector<LinePlace> PlaceOffsets(std::string_view text, Encoding encoding,
                                    const std::vector<std::size_t>& offsets);

class PlainText {
public:
    // The longest text held, as for a document.
    static constexpr std::size_t kMaxSize = 2147483647;

    PlainText(std::string text, Encoding encoding);

    // Replaces the text between two positions (in either order), clamped to the text as a
    // document's edit is. Throws std::length_error when the text would pass kMaxSize (the text
    // is then unchanged).
    void Edit(Position start, Position end, std::string_view text);
    void Replace(std::string text);
    const std::string& Content() const { return m_Text; }

private:
    std::size_t Offset(Position position) const;

    std::string m_Text;
    Encoding m_Encoding;
};

} // namespace cexpr_lsp

#endif
