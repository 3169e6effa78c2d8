// One line's check through the parse report, reduced to what the server keeps, and its check
// against the declarations.
//
// SPDX-License-Identifier: MIT
#include "line_check.h"

#include "cexpr_declarations/check.h"

namespace cexpr_lsp {

// Both functions parse into a report the caller owns, so its contents last only until the next
// call. CheckLine copies out a line's state, error and span, while CheckDeclared parses again with
// all tokens kept, since the check against declarations reads them.
LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& report, C_Expr_ReportTokens keep) {
    LineCheck check;
    if (C_Expr_IsSkippedLine(line)) {
        // A skipped line never reaches the parser, so the reused report would still hold the
        // previous line's variables.
        report.variables.clear();
        report.tokens.clear();
        return check;
    }
    C_Expr_ReportCheck(line, report, keep);
    check.code = report.code;
    if (!report.Ok()) {
        check.state = LineState::Error;
        check.detail = report.detail;
        // A line can parse without error and still have tokens left over; endedAt is then not
        // negative.
        check.span = report.offending;
    } else if (report.endedAt >= 0) {
        check.state = LineState::EndedEarly;
        check.span = report.lastToken.span;
    } else {
        check.state = LineState::Ok;
    }
    return check;
}

std::vector<cexpr_declarations::Diagnostic>
CheckDeclared(std::string_view line, const Declared& declared, C_Expr_ParseReport& report) {
    if (!declared.declarations || C_Expr_IsSkippedLine(line)) {
        return {};
    }
    C_Expr_ReportCheck(line, report, C_Expr_ReportTokens::Keep);
    return cexpr_declarations::Check(report, line, *declared.declarations, declared.strict);
}

} // namespace cexpr_lsp
