// One line's check, reduced to what the server keeps of it: the line's state, its error (code,
// message detail, offending span) or the token at which its expression ended, and the variables
// it uses with the span of each one's first token.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LINE_CHECK_H
#define CEXPR_LSP_LINE_CHECK_H

#include "report/lines.h"
#include "report/parse_report.h"

#include <string_view>
#include <vector>

namespace cexpr_lsp {

enum class LineState : unsigned char {
    Skipped,    // blank, or a comment starting with '#'
    Ok,         // well formed, read to its end
    EndedEarly, // well formed, complete before its last token
    Error,
};

struct LineCheck {
    LineState state = LineState::Skipped;
    C_Expr_Error::C_Expr_ErrorType code = C_Expr_Error::ERR_NONE;
    // What the error's message depends on beside its code.
    C_Expr_MessageDetail detail = C_Expr_MessageDetail::None;
    // Error: the offending token. EndedEarly: the token at which the expression ended.
    C_Expr_Span span{-1, -1};
};

// A variable of a line, at its first use there.
struct LineVariable {
    std::string_view name; // the token's content: the full name
    C_Expr_Tokens token;
    C_Expr_TokensVarType varType;
    C_Expr_Span span; // the token as written
};

// Checks a line (its text without the line break; blank lines and comments are skipped) and
// lists its variables in `variables` (cleared first). `scratch` is reused between calls to spare
// allocations.
LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& scratch,
                    std::vector<LineVariable>& variables);

} // namespace cexpr_lsp

#endif
