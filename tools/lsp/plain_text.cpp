// Plain text: a client's positions found by walking the lines, which costs the bytes before
// them, and offsets placed in the order of the text.
//
// SPDX-License-Identifier: MIT
#include "plain_text.h"

#include "line_breaks.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace cexpr_lsp {

// Turns byte offsets into client places and client positions into byte offsets, both by walking
// line ends from the start of the text and leaving the column within a line to ColumnMap.
// PlaceOffsets visits its offsets in ascending order through an index, so line and columns only
// move forward, and stores each place at its original index. Edit goes through Offset for both
// ends, then checks the size before it touches m_Text.
std::vector<LinePlace> PlaceOffsets(std::string_view text, Encoding encoding,
                                    const std::vector<std::size_t>& offsets) {
    std::vector<std::size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    std::vector<LinePlace> places(offsets.size());
    LineEnds ends(text);
    std::size_t line = 0;
    std::size_t start = 0;
    LineEnd end = ends.Find(0);
    ColumnMap columns(text.substr(0, end.contentEnd), encoding);
    for (const std::size_t i : order) {
        const std::size_t offset = std::min(offsets[i], text.size());
        while (end.next != std::string_view::npos && offset >= end.next) {
            ++line;
            start = end.next;
            end = ends.Find(start);
            columns = ColumnMap(text.substr(start, end.contentEnd - start), encoding);
        }
        const std::size_t inLine = std::min(offset, end.contentEnd) - start;
        places[i] = {line,
                     columns.Column(static_cast<int>(std::min<std::size_t>(inLine, INT_MAX)))};
    }
    return places;
}

PlainText::PlainText(std::string text, Encoding encoding) : m_Encoding(encoding) {
    Replace(std::move(text));
}

void PlainText::Replace(std::string text) {
    if (text.size() > kMaxSize) {
        throw std::length_error("the file is longer than the server holds");
    }
    m_Text = std::move(text);
}

std::size_t PlainText::Offset(Position position) const {
    LineEnds ends(m_Text);
    std::size_t start = 0;
    LineEnd end = ends.Find(0);
    for (std::int64_t line = 0; line < position.line; ++line) {
        if (end.next == std::string_view::npos) {
            return m_Text.size(); // a line past the last: the end of the text
        }
        start = end.next;
        end = ends.Find(start);
    }
    ColumnMap columns(std::string_view(m_Text).substr(start, end.contentEnd - start), m_Encoding);
    // The cap comes before the narrowing to int; ColumnMap then clamps to the line, so a column
    // that is too large never reaches into the line break.
    const int character = static_cast<int>(std::min<std::int64_t>(position.character, INT_MAX));
    return start + static_cast<std::size_t>(columns.Offset(character));
}

void PlainText::Edit(Position start, Position end, std::string_view text) {
    std::size_t from = Offset(start);
    std::size_t to = Offset(end);
    if (to < from) {
        std::swap(from, to);
    }
    // After the swap, from <= to <= size, so the subtraction cannot wrap.
    if (m_Text.size() - (to - from) + text.size() > kMaxSize) {
        throw std::length_error("the file would be longer than the server holds");
    }
    m_Text.replace(from, to - from, text.data(), text.size());
}

} // namespace cexpr_lsp
