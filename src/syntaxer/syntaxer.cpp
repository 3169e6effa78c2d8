// The syntaxer's token stream: its lifetime, the reset before each run, the reads that take a
// token from the lexer and deliver it to the owner, and the two entries of a run.
#include "syntaxer/syntaxer.h"

#include "lexer/lexer.h"

C_Expr_Syntaxer::C_Expr_Syntaxer(C_Expr_Interpreter* owner)
    : m_pLexer(new C_Expr_Lexer), m_pInterpreter(owner), m_Token(TOKEN_END),
      m_VarType(VARTYPE_NONE), m_Kind(KIND_NUMERIC), m_bCheckOnly(false), m_bBusy(false) {}

C_Expr_Syntaxer::~C_Expr_Syntaxer() {
    delete m_pLexer;
}

void C_Expr_Syntaxer::Reset() {
    ClearKeepingBoundedCapacity(m_TokenText);
    m_Kind = KIND_NUMERIC;
    m_Token = TOKEN_END;
    m_VarType = VARTYPE_NONE;
    m_Error = C_Expr_Error();
    m_bCheckOnly = false;
}

C_Expr_Error C_Expr_Syntaxer::Evaluate(const std::string& text) {
    return Run(text);
}

C_Expr_Error C_Expr_Syntaxer::CheckSyntax(const std::string& text) {
    // Left set if the run ends in an exception; the next Reset clears it.
    m_bCheckOnly = true;
    C_Expr_Error result = Run(text);
    m_bCheckOnly = false;
    return result;
}

C_Expr_Error C_Expr_Syntaxer::Run(const std::string& text) {
    m_pLexer->SetExpression(text);
    NextToken();
    if (!m_Error.Error()) {
        Parse();
    }
    return m_Error;
}

void C_Expr_Syntaxer::NextToken() {
    m_Error = m_pLexer->NextToken();
    if (m_Error.Error()) {
        return;
    }
    m_Token = m_pLexer->GetToken();
    m_TokenText.assign(m_pLexer->TokenTextView());
    m_VarType = m_pLexer->GetVarType();
    if (!m_bCheckOnly && m_pInterpreter != nullptr && m_Token != TOKEN_END) {
        m_pInterpreter->AddToken(m_TokenText, m_Token, m_VarType);
    }
}

void C_Expr_Syntaxer::Expect(C_Expr_Tokens expected, C_Expr_Error::C_Expr_ErrorType code) {
    if (m_Token != expected) {
        Reject(code);
        return;
    }
    NextToken();
}

void C_Expr_Syntaxer::Reject(C_Expr_Error::C_Expr_ErrorType code) {
    // The lexer is never ahead of the current token, so its position lies just past it.
    m_Error.SetErrorType(code);
    m_Error.SetErrorPos(static_cast<int>(m_pLexer->GetPos()));
}
