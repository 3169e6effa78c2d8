// Formatting: in each well-formed line read to its end, one blank between tokens; blanks before
// the first token and after the last stay, and so do lines with an error, lines whose expression
// ends early (their rest was not read), blank lines and comments.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include <string>

namespace cexpr_lsp {

Json Formatting(const Document& document) {
    Json edits = Json::array();
    C_Expr_ParseReport report;
    const std::vector<Line>& lines = document.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].check.state != LineState::Ok) {
            continue;
        }
        const std::string_view text = C_Expr_LineExpression(lines[i].text);
        C_Expr_ReportCheck(text, report);
        if (report.tokens.empty()) {
            continue;
        }
        const int first = report.tokens.front().span.start;
        const int last = report.tokens.back().span.end;
        std::string formatted;
        formatted.reserve(static_cast<std::size_t>(last - first));
        for (const C_Expr_ReportedToken& token : report.tokens) {
            if (!formatted.empty()) {
                formatted += ' ';
            }
            formatted += C_Expr_ParseReport::Slice(text, token.span);
        }
        if (formatted == C_Expr_ParseReport::Slice(text, {first, last})) {
            continue;
        }
        edits.push_back({{"range", MakeRange(i, text, first, last, document.GetEncoding())},
                         {"newText", std::move(formatted)}});
    }
    return edits;
}

} // namespace cexpr_lsp
