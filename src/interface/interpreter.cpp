// The interpreter: owns the syntaxer and the host's evaluator, runs checks and evaluations, and
// keeps the record of its last run.
//
// A run works on a local record and copies it into the interpreter's record only when the run
// completes, so that an exception from the evaluator or an allocation failure leaves the previous
// result in place.
#include "cexpr.h"

#include "interface/run_entry.h"
#include "syntaxer/syntaxer.h"

#include <stdexcept>

void ThrowRunWhileBusy() {
    throw std::logic_error(
        "C_Expr_Interpreter: a run was started from inside its own evaluator's call");
}

void ThrowTextTooLong() {
    throw std::length_error("C_Expr_Interpreter: expression text longer than INT_MAX bytes");
}

C_Expr_Interpreter::C_Expr_Interpreter(C_Expr_Semanter* semanter)
    : m_pSyntaxer(new C_Expr_Syntaxer(this)), m_pSemanter(semanter) {}

C_Expr_Interpreter::~C_Expr_Interpreter() {
    delete m_pSyntaxer;
    delete m_pSemanter;
}

C_Expr_Interpreter& C_Expr_Interpreter::operator=(const C_Expr_Interpreter&) {
    return *this;
}

const C_Expr_Error& C_Expr_Interpreter::Evaluate(const std::string& text) {
    CheckRunAllowed(*m_pSyntaxer, text.size());
    C_Expr_RunGuard guard(*m_pSyntaxer);
    if (m_pSemanter != nullptr) {
        m_pSemanter->Initialise();
    }
    m_pSyntaxer->Reset();
    C_Expr_Error result = m_pSyntaxer->Evaluate(text);
    if (m_pSemanter != nullptr && !result.Error()) {
        result = m_pSemanter->Evaluate();
    }
    m_Error = result;
    return m_Error;
}

const C_Expr_Error& C_Expr_Interpreter::CheckSyntax(const std::string& text) {
    m_Error = CheckSyntaxOn(*m_pSyntaxer, text);
    return m_Error;
}

void C_Expr_Interpreter::AddToken(const std::string& text, C_Expr_Tokens token,
                                  C_Expr_TokensVarType varType) {
    if (m_pSemanter != nullptr) {
        m_pSemanter->AddToken(text, token, varType);
    }
}

C_Expr_Syntaxer* C_Expr_Interpreter::GetSyntaxer() const {
    return m_pSyntaxer;
}

C_Expr_Semanter* C_Expr_Interpreter::GetSemanter() const {
    return m_pSemanter;
}
