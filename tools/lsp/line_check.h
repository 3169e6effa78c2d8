// One line's check, reduced to what the server keeps of it: the line's state, and its error
// (code, message detail, offending span) or the token at which its expression ended. The
// report the check fills lists the line's variables.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LINE_CHECK_H
#define CEXPR_LSP_LINE_CHECK_H

#include "report/lines.h"
#include "report/parse_report.h"

#include <string_view>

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

// Checks a line (its text without the line break; blank lines and comments are skipped) into
// `report`, which is reused between calls to spare allocations, and keeps only its last token:
// a line's tokens are not held. The report's `variables` then are the line's (none when it is
// skipped).
LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& report);

} // namespace cexpr_lsp

#endif
