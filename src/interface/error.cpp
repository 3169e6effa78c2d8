// The error record: a code and a byte position, copied from one owner to the next as an outcome
// travels from the lexer to the host.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

C_Expr_Error::C_Expr_Error() : m_ErrorType(ERR_NONE), m_ErrorPos(-1) {}

C_Expr_Error::~C_Expr_Error() = default;

C_Expr_Error& C_Expr_Error::operator=(const C_Expr_Error& other) {
    m_ErrorType = other.m_ErrorType;
    m_ErrorPos = other.m_ErrorPos;
    return *this;
}

C_Expr_Error::C_Expr_ErrorType C_Expr_Error::GetErrorType() const {
    return m_ErrorType;
}

int C_Expr_Error::GetErrorPos() const {
    return m_ErrorPos;
}

void C_Expr_Error::SetErrorType(C_Expr_ErrorType type) {
    m_ErrorType = type;
}

void C_Expr_Error::SetErrorPos(int pos) {
    m_ErrorPos = pos;
}

bool C_Expr_Error::Error() {
    return m_ErrorType != ERR_NONE;
}
