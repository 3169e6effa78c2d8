// The lexer's rare paths: words longer than the inline search covers, and a malformed token.
// The scan, the lexer's lifetime and its reset for a new text are inline in lexer.h.
//
// SPDX-License-Identifier: MIT
#include "lexer/lexer.h"

std::size_t cexpr_lexer_detail::FindDelimiterFrom(const char* text, std::size_t at,
                                                  std::size_t end) {
    const char first = g_Delimiter[0];
    const char second = g_Delimiter[1];
    while (at < end) {
        const void* hit = std::memchr(text + at, first, end - at);
        if (hit == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        if (text[at + 1] == second) {
            return at;
        }
        ++at;
    }
    return std::string::npos;
}

C_Expr_Tokens C_Expr_Lexer::Fail(C_Expr_Error::C_Expr_ErrorType code, std::size_t errorPos,
                                 std::size_t pos) {
    m_Pos = static_cast<std::uint32_t>(pos);
    m_Error.SetErrorType(code);
    m_Error.SetErrorPos(static_cast<int>(errorPos));
    m_bFailed = true;
    return TOKEN_NONE;
}
