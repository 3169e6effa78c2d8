// The wrapper: one interpreter held by value, every operation forwarded to it.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

// The inner interpreter deletes this evaluator in its destructor, so it must come from new and
// have no other owner; null is accepted.
C_Expr_InterpreterWrapper::C_Expr_InterpreterWrapper(C_Expr_Semanter* semanter)
    : m_Interpreter(semanter) {}

C_Expr_InterpreterWrapper::~C_Expr_InterpreterWrapper() = default;

// Assignment copies nothing, so each side keeps its own evaluator and last record.
C_Expr_InterpreterWrapper& C_Expr_InterpreterWrapper::operator=(const C_Expr_InterpreterWrapper&) {
    return *this;
}

// The returned reference is to the interpreter's own record, which the next completed run
// overwrites.
const C_Expr_Error& C_Expr_InterpreterWrapper::Evaluate(const std::string& text) {
    return m_Interpreter.Evaluate(text);
}

const C_Expr_Error& C_Expr_InterpreterWrapper::CheckSyntax(const std::string& text) {
    return m_Interpreter.CheckSyntax(text);
}

C_Expr_Syntaxer* C_Expr_InterpreterWrapper::GetSyntaxer() const {
    return m_Interpreter.GetSyntaxer();
}

C_Expr_Semanter* C_Expr_InterpreterWrapper::GetSemanter() const {
    return m_Interpreter.GetSemanter();
}
