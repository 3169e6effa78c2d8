// What the server keeps of one line's check: enough for its diagnostics and for formatting, so
// that a document costs its text and a few words a line. Tokens are not kept; the requests that
// need them check the lines they cover again.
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

// Checks a line's expression (the line without the CR of a CRLF ending; blank lines and comments
// are skipped). `scratch` is reused between calls to spare allocations.
LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& scratch);

} // namespace cexpr_lsp

#endif
