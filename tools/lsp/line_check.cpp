// One line's check through the parse report, reduced to what the server keeps.
//
// SPDX-License-Identifier: MIT
#include "line_check.h"

#include <new>
#include <stdexcept>

namespace cexpr_lsp {

LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& scratch) {
    LineCheck check;
    const std::string_view expression = C_Expr_LineExpression(line);
    if (C_Expr_IsSkippedLine(expression)) {
        return check;
    }
    C_Expr_ReportCheck(expression, scratch, C_Expr_ReportTokens::LastOnly);
    check.code = scratch.code;
    if (!scratch.Ok()) {
        check.state = LineState::Error;
        check.detail = scratch.detail;
        check.span = scratch.offending;
    } else if (scratch.endedAt >= 0) {
        check.state = LineState::EndedEarly;
        check.span = scratch.lastToken.span;
    } else {
        check.state = LineState::Ok;
    }
    return check;
}

} // namespace cexpr_lsp
