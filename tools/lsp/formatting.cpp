// Formatting: in each well-formed line read to its end, one blank between tokens; blanks before
// the first token and after the last stay, and so do lines with an error, lines whose expression
// ends early (their rest was not read), blank lines and comments.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include <string>

namespace cexpr_lsp {

void WriteFormatting(JsonOut& out, const Document& document) {
    Comma comma;
    out.Raw('[');
    C_Expr_ParseReport report;
    std::string formatted;
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        if (document.State(i) != LineState::Ok) {
            continue;
        }
        const std::string_view text = document.Text(i);
        C_Expr_ReportCheck(text, report);
        if (report.tokens.empty()) {
            continue;
        }
        const int first = report.tokens.front().span.start;
        const int last = report.tokens.back().span.end;
        formatted.clear();
        for (const C_Expr_ReportedToken& token : report.tokens) {
            if (!formatted.empty()) {
                formatted += ' ';
            }
            formatted += C_Expr_ParseReport::Slice(text, token.span);
        }
        if (formatted == C_Expr_ParseReport::Slice(text, {first, last})) {
            continue;
        }
        ColumnMap columns(text, document.GetEncoding());
        comma(out);
        out.Raw("{\"range\":");
        WriteRange(out, i, columns, first, last);
        out.Raw(",\"newText\":").String(formatted).Raw('}');
    }
    out.Raw(']');
}

} // namespace cexpr_lsp
