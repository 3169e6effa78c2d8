// One word checked by the core, keeping only the first token.
//
// SPDX-License-Identifier: MIT
#include "words.h"

#include <stdexcept>

namespace cexpr_declarations::detail {

WordKind WordReader::Read(std::string_view content) {
    m_Text.assign("%%").append(content).append("%%");
    try {
        C_Expr_ReportCheck(m_Text, m_Report, C_Expr_ReportTokens::LastOnly);
    } catch (const std::length_error&) {
        // Longer than any text the core reads.
        return {};
    }
    // A whole word is the first token and ends where the text does; a keyword alone is an
    // error of the grammar but still one word.
    if (m_Report.tokenCount == 0) {
        return {};
    }
    const C_Expr_ReportedToken& first =
        m_Report.tokenCount == 1 ? m_Report.lastToken : C_Expr_ReportedToken::None();
    WordKind kind;
    kind.whole = m_Report.tokenCount == 1 && first.span.start == 0 &&
                 static_cast<std::size_t>(first.span.end) == m_Text.size();
    kind.token = first.token;
    kind.varType = first.varType;
    return kind;
}

} // namespace cexpr_declarations::detail
