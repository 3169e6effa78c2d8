// The syntaxer's token stream: its lifetime, the reset before each run, the reads that take a
// token from the lexer and deliver it to the owner, and the two entries of a run. The reads
// themselves are inline in syntaxer.h; what is here runs once per run or on the rare paths.
//
// SPDX-License-Identifier: MIT
#include "syntaxer/syntaxer.h"

void C_Expr_Syntaxer::Run(std::string_view text) {
    m_Lexer.SetExpression(text.data(), text.size());
    // Nothing is delivered during a check, without an owner, or when the owner has no evaluator
    // (its AddToken would do nothing); the rest of the run is the same. The owner's AddToken only
    // passes each token on to its evaluator, which it holds for its whole life, so the run hands
    // the tokens to that evaluator itself, one call a token instead of two.
    m_pEvaluator =
        !m_bCheckOnly && m_pInterpreter != nullptr ? m_pInterpreter->GetSemanter() : nullptr;
    if (m_pLog == nullptr) {
        if (m_pEvaluator != nullptr) {
            Read<READS_DELIVER>();
        } else {
            Read<READS_PARSE>();
        }
    } else {
        RunLogged();
    }
}

CEXPR_NEVER_INLINE void C_Expr_Syntaxer::RunLogged() {
    m_pLog->run(*this, m_pEvaluator != nullptr);
}

void C_Expr_Syntaxer::TakeLexerError() {
    m_Error = m_Lexer.NextTokenRecord();
    m_bFailed = true;
}

void C_Expr_Syntaxer::Reject(C_Expr_Error::C_Expr_ErrorType code) {
    // The lexer is never ahead of the current token, so its position lies just past it.
    m_Error.SetErrorType(code);
    m_Error.SetErrorPos(static_cast<int>(m_Lexer.GetPos()));
    m_bFailed = true;
}
