// Files of expressions hold one expression a line. Which lines hold none (blank lines and
// comments) is a rule of the project's front ends, not of the language: the tool's -f, the
// language server's documents and Python's command line all read files through these two calls.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_REPORT_LINES_H
#define CEXPR_REPORT_LINES_H

#include <cstddef>
#include <string_view>

// The expression on a line: the line without the CR of a CRLF ending (the LF already removed).
constexpr std::string_view C_Expr_LineExpression(std::string_view line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Whether a line is a comment: '#' is its first byte that is neither a blank nor a tab.
constexpr bool C_Expr_IsCommentLine(std::string_view expression) {
    const std::size_t first = expression.find_first_not_of(" \t");
    return first != std::string_view::npos && expression[first] == '#';
}

// Whether a line holds no expression: nothing but blanks and tabs, or '#' as the first byte that is
// neither. Neither can be a well-formed expression, so skipping them hides no error.
constexpr bool C_Expr_IsSkippedLine(std::string_view expression) {
    const std::size_t first = expression.find_first_not_of(" \t");
    return first == std::string_view::npos || expression[first] == '#';
}

#endif
