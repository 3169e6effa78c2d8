// Document text kept as lines; edits splice the lines they touch and check only those.
//
// SPDX-License-Identifier: MIT
#include "document.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace cexpr_lsp {

Document::Document(std::string_view text, long version, Encoding encoding)
    : m_Version(version), m_Encoding(encoding) {
    Replace(text);
}

void Document::Split(std::string_view text, std::vector<Line>& out) {
    std::size_t begin = 0;
    while (true) {
        const std::size_t lf = text.find('\n', begin);
        const std::string_view piece =
            text.substr(begin, lf == std::string_view::npos ? std::string_view::npos : lf - begin);
        Line line;
        line.text.assign(piece.data(), piece.size());
        line.check = CheckLine(line.text, m_Scratch);
        ++m_CheckedLines;
        out.push_back(std::move(line));
        if (lf == std::string_view::npos) {
            return;
        }
        begin = lf + 1;
    }
}

void Document::Replace(std::string_view text) {
    std::vector<Line> lines;
    Split(text, lines);
    m_Lines = std::move(lines);
}

std::pair<std::size_t, std::size_t> Document::Locate(Position position) const {
    if (position.line < 0) {
        return {0, 0};
    }
    if (static_cast<std::size_t>(position.line) >= m_Lines.size()) {
        const std::size_t last = m_Lines.size() - 1;
        return {last, m_Lines[last].text.size()};
    }
    const std::size_t index = static_cast<std::size_t>(position.line);
    // A column past the line's end stands for the end before its CR, so that an insertion
    // there does not separate the CR from its LF.
    const std::string_view expression = C_Expr_LineExpression(m_Lines[index].text);
    ColumnMap columns(expression, m_Encoding);
    const long character = std::min<long>(position.character, static_cast<long>(INT32_MAX));
    return {index, static_cast<std::size_t>(columns.Offset(static_cast<int>(character)))};
}

void Document::Edit(Position start, Position end, std::string_view text) {
    std::pair<std::size_t, std::size_t> from = Locate(start);
    std::pair<std::size_t, std::size_t> to = Locate(end);
    if (to < from) {
        std::swap(from, to);
    }
    const std::string& first = m_Lines[from.first].text;
    const std::string& last = m_Lines[to.first].text;
    std::string joined;
    joined.reserve(from.second + text.size() + (last.size() - to.second));
    joined.append(first, 0, from.second);
    joined.append(text.data(), text.size());
    joined.append(last, to.second, std::string::npos);

    std::vector<Line> replacement;
    Split(joined, replacement);
    const auto replacedBegin = m_Lines.begin() + static_cast<std::ptrdiff_t>(from.first);
    const auto replacedEnd = m_Lines.begin() + static_cast<std::ptrdiff_t>(to.first) + 1;
    const std::size_t common = std::min<std::size_t>(replacement.size(), to.first - from.first + 1);
    std::move(replacement.begin(), replacement.begin() + static_cast<std::ptrdiff_t>(common),
              replacedBegin);
    if (replacement.size() > common) {
        m_Lines.insert(
            replacedEnd,
            std::make_move_iterator(replacement.begin() + static_cast<std::ptrdiff_t>(common)),
            std::make_move_iterator(replacement.end()));
    } else {
        m_Lines.erase(replacedBegin + static_cast<std::ptrdiff_t>(common), replacedEnd);
    }
}

} // namespace cexpr_lsp
