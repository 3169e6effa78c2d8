// One line's check through the parse report, reduced to what the server keeps.
//
// SPDX-License-Identifier: MIT
#include "line_check.h"

#include <new>
#include <stdexcept>

namespace cexpr_lsp {

std::string_view Expression(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool IsComment(std::string_view expression) {
    const std::size_t first = expression.find_first_not_of(" \t");
    return first != std::string_view::npos && expression[first] == '#';
}

// As `cexpr check -f` reads a file: blank lines (nothing but blanks and tabs) and lines whose
// first other byte is '#'.
bool IsSkipped(std::string_view expression) {
    return IsComment(expression) || expression.find_first_not_of(" \t") == std::string_view::npos;
}

LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& scratch) {
    LineCheck check;
    const std::string_view expression = Expression(line);
    if (IsSkipped(expression)) {
        return check;
    }
    C_Expr_ReportCheck(expression, scratch, C_Expr_ReportTokens::LastOnly);
    check.code = scratch.code;
    if (!scratch.Ok()) {
        check.state = LineState::Error;
        check.errorAtEnd = scratch.errorAtEnd;
        check.hasOpeningDelimiter = scratch.hasOpeningDelimiter;
        check.span = scratch.offending;
    } else if (scratch.endedAt >= 0) {
        check.state = LineState::EndedEarly;
        check.span = scratch.lastToken.span;
    } else {
        check.state = LineState::Ok;
    }
    return check;
}

C_Expr_ParseReport MessageReport(const LineCheck& check) {
    C_Expr_ParseReport report;
    report.code = check.code;
    report.errorAtEnd = check.errorAtEnd;
    report.hasOpeningDelimiter = check.hasOpeningDelimiter;
    report.offending = check.span;
    return report;
}

} // namespace cexpr_lsp
