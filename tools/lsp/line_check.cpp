// One line's check through the parse report, reduced to what the server keeps.
//
// SPDX-License-Identifier: MIT
#include "line_check.h"

namespace cexpr_lsp {

LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& scratch,
                    std::vector<LineVariable>& variables) {
    variables.clear();
    LineCheck check;
    if (C_Expr_IsSkippedLine(line)) {
        return check;
    }
    C_Expr_ReportCheck(line, scratch);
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
    // The report lists each variable once, by the content of its first token; tokens and that
    // list are both in text order, so one pass pairs them.
    std::size_t t = 0;
    for (const C_Expr_ReportedVariable& v : scratch.variables) {
        while (t < scratch.tokens.size() && scratch.tokens[t].content.start != v.name.start) {
            ++t;
        }
        if (t == scratch.tokens.size()) {
            break;
        }
        variables.push_back(
            {C_Expr_ParseReport::Slice(line, v.name), v.token, v.varType, scratch.tokens[t].span});
    }
    return check;
}

} // namespace cexpr_lsp
