// The evaluator base class. Its operations do nothing: an instance accepts every token and reports
// no error. Host evaluators derive from it and override what they need.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

C_Expr_Semanter::C_Expr_Semanter() = default;

C_Expr_Semanter::C_Expr_Semanter(const C_Expr_Semanter& other) : m_Error(other.m_Error) {}

C_Expr_Semanter& C_Expr_Semanter::operator=(const C_Expr_Semanter& other) {
    m_Error = other.m_Error;
    return *this;
}

C_Expr_Semanter::~C_Expr_Semanter() = default;

void C_Expr_Semanter::Initialise() {}

void C_Expr_Semanter::AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType) {}

const C_Expr_Error& C_Expr_Semanter::Evaluate() {
    return m_Error;
}
