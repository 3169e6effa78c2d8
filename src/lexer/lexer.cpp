// The lexer's lifetime, its reset for a new text, and the rare paths: words longer than the inline
// search covers, and a malformed token. The scan itself is inline in lexer.h.
#include "lexer/lexer.h"

void C_Expr_Lexer::SetExpression(const char* text, std::size_t size) {
    // The state of a fresh text first: if the copy fails to allocate, the lexer holds no token
    // that points into a copy that has gone.
    m_Pos = 0;
    m_Token = TOKEN_NONE;
    m_VarType = VARTYPE_NONE;
    m_TextStart = 0;
    m_TextLength = 0;
    if (m_bFailed) {
        m_Error = C_Expr_Error();
        m_bFailed = false;
    }
    m_Expression.Assign(text, size);
}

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
