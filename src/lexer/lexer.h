// The lexer: turns one expression text into tokens, one token per call, and records a malformed
// word or number as an error with its position. It knows nothing of the grammar; its syntaxer
// hands it each text and pulls the tokens.
//
// A token is either a number (a run of digits and dots that begins with a digit) or a word (any
// bytes between two "%%" delimiters). Only the byte 0x20 separates tokens; every byte is read as
// unsigned, so bytes from 0x80 up and NUL are ordinary word bytes, never digits.
#ifndef CEXPR_LEXER_LEXER_H
#define CEXPR_LEXER_LEXER_H

#include "cexpr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Buffers reused from run to run keep their capacity up to this size, so that a reused interpreter
// does not allocate per run, and give back what is beyond it, so that one huge text does not hold
// memory for the rest of the interpreter's life.
inline constexpr std::size_t g_KeptCapacityBytes = std::size_t{64} * 1024;

// Empties a reused string, keeping its capacity only up to the bound.
inline void ClearKeepingBoundedCapacity(std::string& s) {
    if (s.capacity() > g_KeptCapacityBytes) {
        std::string().swap(s);
    } else {
        s.clear();
    }
}

class C_Expr_Lexer {
public:
    C_Expr_Lexer();
    C_Expr_Lexer(const C_Expr_Lexer&) = delete;
    C_Expr_Lexer& operator=(const C_Expr_Lexer&) = delete;

    // Starts over on a copy of the text: position 0, no token, no variable kind, no error.
    void SetExpression(const std::string& text);
    // Scans the next token. Past the end of the text every call gives TOKEN_END again. An error
    // is never cleared by a later call, only by SetExpression.
    const C_Expr_Error& NextToken();

    // Index of the next byte to examine: just past the current token, or at the error's token.
    std::uint32_t GetPos() const { return m_Pos; }
    C_Expr_Tokens GetToken() const { return m_Token; }
    C_Expr_TokensVarType GetVarType() const { return m_VarType; }
    // The current token's text; a variable's text loses its prefix.
    std::string GetTokenText() const { return std::string(TokenTextView()); }
    // The same bytes without a copy, valid until the next scan or SetExpression.
    std::string_view TokenTextView() const;

private:
    void SkipBlanks();
    void ScanNumber();
    void ScanWordToken();
    void ScanWord();
    bool MatchOperatorKeyword();
    bool MatchVarPrefix();
    void SetTextToken();
    void SetError(C_Expr_Error::C_Expr_ErrorType code, std::uint32_t pos);

    std::uint32_t m_Pos;
    C_Expr_Tokens m_Token;
    C_Expr_TokensVarType m_VarType;
    // As scanned: a number's digits and dots, or a word's content with a variable's prefix still
    // in front.
    std::string m_TokenText;
    std::string m_Expression;
    C_Expr_Error m_Error;
};

#endif
