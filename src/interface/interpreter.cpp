// The interpreter: owns the syntaxer and the host's evaluator, runs checks and evaluations, and
// keeps the record of its last run.
//
// A run works on the syntaxer's record and copies it (or the evaluator's verdict) into the
// interpreter's record only when the run completes, so that an exception from the evaluator or an
// allocation failure leaves the previous result in place.
//
// While the interpreter is destroyed its syntaxer pointer is null: a run started then (from the
// evaluator's destructor) is refused as a run from inside the evaluator is, before it touches the
// syntaxer.
//
// SPDX-License-Identifier: MIT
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
    C_Expr_Syntaxer* const syntaxer = m_pSyntaxer;
    m_pSyntaxer = nullptr;
    delete syntaxer;
    delete m_pSemanter;
}

// The syntaxer of a run that may start now; throws when the interpreter is being destroyed or a
// run is already under way.
static C_Expr_Syntaxer& SyntaxerForRun(C_Expr_Syntaxer* syntaxer) {
    if (syntaxer == nullptr) {
        ThrowRunWhileBusy();
    }
    return *syntaxer;
}

C_Expr_Interpreter& C_Expr_Interpreter::operator=(const C_Expr_Interpreter&) {
    return *this;
}

const C_Expr_Error& C_Expr_Interpreter::Evaluate(const std::string& text) {
    C_Expr_Syntaxer& syntaxer = SyntaxerForRun(m_pSyntaxer);
    CheckRunAllowed(syntaxer, text.size());
    C_Expr_RunGuard guard(syntaxer);
    if (m_pSemanter != nullptr) {
        m_pSemanter->Initialise();
    }
    syntaxer.Reset();
    syntaxer.RunEvaluation(text);
    if (m_pSemanter != nullptr && !syntaxer.Failed()) {
        m_Error = m_pSemanter->Evaluate();
    } else {
        m_Error = syntaxer.GetRecord();
    }
    return m_Error;
}

const C_Expr_Error& C_Expr_Interpreter::CheckSyntax(const std::string& text) {
    m_Error = CheckSyntaxOn(SyntaxerForRun(m_pSyntaxer), text);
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
