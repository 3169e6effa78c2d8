// The lexer's lifetime, its reset for a new text, and the rare path of a malformed token. The
// scan itself is inline in lexer.h.
#include "lexer/lexer.h"

namespace {

constexpr std::uint32_t g_NoText = 0xFFFFFFFFu; // the position of a lexer that has no text yet

} // namespace

C_Expr_Lexer::C_Expr_Lexer()
    : m_Pos(g_NoText), m_Token(TOKEN_NONE), m_VarType(VARTYPE_NONE), m_TextStart(0),
      m_TextLength(0) {}

void C_Expr_Lexer::SetExpression(const std::string& text) {
    // The state of a fresh text first: if the copy fails to allocate, the lexer holds no token
    // that points into a copy that has gone.
    m_Pos = 0;
    m_Token = TOKEN_NONE;
    m_VarType = VARTYPE_NONE;
    m_TextStart = 0;
    m_TextLength = 0;
    m_Error = C_Expr_Error();
    m_Expression.Assign(text.data(), text.size());
}

std::size_t cexpr_lexer_detail::FindDelimiterFrom(const char* text, std::size_t at, std::size_t end,
                                                  const char* delimiter, std::size_t d) {
    const char first = delimiter[0];
#if defined(CEXPR_LEXER_WORDWISE)
    // A few more blocks of eight in place before memchr, whose call costs more than a short scan.
    const std::size_t wordwiseEnd = at + 24 < end ? at + 24 : end;
    for (; at + 8 <= wordwiseEnd; at += 8) {
        const std::size_t hit = FindDelimiterInEight(text, at, end, delimiter, d);
        if (hit != std::string::npos) {
            return hit;
        }
    }
#endif
    while (at < end) {
        const void* hit = std::memchr(text + at, first, end - at);
        if (hit == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        if (RestOfDelimiterAt(text + at + 1, delimiter, d)) {
            return at;
        }
        ++at;
    }
    return std::string::npos;
}

bool C_Expr_Lexer::Fail(C_Expr_Error::C_Expr_ErrorType code, std::uint32_t pos) {
    m_Error.SetErrorType(code);
    m_Error.SetErrorPos(static_cast<int>(pos));
    return false;
}
