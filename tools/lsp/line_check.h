// One line's check, reduced to what the server keeps of it: the line's state, and its error
// (code, message detail, offending span) or the token at which its expression ended. The
// report the check fills lists the line's variables. And the line's check against the declared
// variables, which the declarations component makes from a report that keeps every token.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_LINE_CHECK_H
#define CEXPR_LSP_LINE_CHECK_H

#include "report/lines.h"
#include "report/parse_report.h"

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"

#include <optional>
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

// Checks a line (its text without the line break; blank lines and comments are skipped) into
// `report`, which is reused between calls to spare allocations, and keeps only its last token
// unless told to keep them all (for the check against declarations that may follow). The
// report's `variables` then are the line's (none when it is skipped).
LineCheck CheckLine(std::string_view line, C_Expr_ParseReport& report,
                    C_Expr_ReportTokens keep = C_Expr_ReportTokens::LastOnly);

// The declarations a document is checked against: none when its project has no usable
// declarations file, and then its names are not checked at all (declarations that declare
// nothing make every name unknown). `strict` is the client's flag, which makes the findings
// errors whatever the file says.
struct Declared {
    std::optional<cexpr_declarations::Declarations> declarations;
    bool strict = false;
};

// The findings of the declarations component on a line, in the order of their spans; none for a
// skipped line or without declarations. The line is parsed again into `report`, with its tokens.
std::vector<cexpr_declarations::Diagnostic>
CheckDeclared(std::string_view line, const Declared& declared, C_Expr_ParseReport& report);

} // namespace cexpr_lsp

#endif
