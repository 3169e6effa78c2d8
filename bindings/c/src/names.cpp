// Names of codes, token kinds and variable kinds, and numbers written as text: the project's own
// tables (src/report/names.h) and the evaluator's number format, handed out as they are. The
// header's constants are checked against the core's enumerations here.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"

#include "report/names.h"

#include <cexpr_eval.h>

#include <string>

// Error codes cross the interface by plain conversion, here and in the result and record readers,
// with no table between them. Inserting or reordering a code in the core would silently change
// what callers see, so it must fail here.
static_assert(CEXPR_ERR_NONE == C_Expr_Error::ERR_NONE &&
                  CEXPR_ERR_NOT_EXPECTED == C_Expr_Error::ERR_NOT_EXPECTED &&
                  CEXPR_ERR_CBRA_EXPECTED == C_Expr_Error::ERR_CBRA_EXPECTED &&
                  CEXPR_ERR_OBRA_EXPECTED == C_Expr_Error::ERR_OBRA_EXPECTED &&
                  CEXPR_ERR_TYPE_MISMATCH == C_Expr_Error::ERR_TYPE_MISMATCH &&
                  CEXPR_ERR_UNEXPECTED_TOKEN == C_Expr_Error::ERR_UNEXPECTED_TOKEN &&
                  CEXPR_ERR_WORD_DELIMITER == C_Expr_Error::ERR_WORD_DELIMITER &&
                  CEXPR_ERR_NUMBER_FORMAT == C_Expr_Error::ERR_NUMBER_FORMAT,
              "error codes differ from cexpr.h");
// The result reader passes an error's token on as a bare number, and cexpr_token_name casts it
// back: both rely on these equalities.
static_assert(CEXPR_TOKEN_MULT == TOKEN_MULT && CEXPR_TOKEN_DIV == TOKEN_DIV &&
                  CEXPR_TOKEN_IMULT == TOKEN_IMULT && CEXPR_TOKEN_IDIV == TOKEN_IDIV &&
                  CEXPR_TOKEN_MOD == TOKEN_MOD && CEXPR_TOKEN_ADD == TOKEN_ADD &&
                  CEXPR_TOKEN_SUB == TOKEN_SUB && CEXPR_TOKEN_EQU == TOKEN_EQU &&
                  CEXPR_TOKEN_DIFF == TOKEN_DIFF && CEXPR_TOKEN_GT == TOKEN_GT &&
                  CEXPR_TOKEN_LT == TOKEN_LT && CEXPR_TOKEN_LE == TOKEN_LE &&
                  CEXPR_TOKEN_GE == TOKEN_GE && CEXPR_TOKEN_AND == TOKEN_AND &&
                  CEXPR_TOKEN_OR == TOKEN_OR && CEXPR_TOKEN_XOR == TOKEN_XOR &&
                  CEXPR_TOKEN_NOT == TOKEN_NOT && CEXPR_TOKEN_OBRA == TOKEN_OBRA &&
                  CEXPR_TOKEN_CBRA == TOKEN_CBRA && CEXPR_TOKEN_NUMVAR == TOKEN_NUMVAR &&
                  CEXPR_TOKEN_TEXTVAR == TOKEN_TEXTVAR && CEXPR_TOKEN_NUMBER == TOKEN_NUMBER &&
                  CEXPR_TOKEN_TEXT == TOKEN_TEXT,
              "token kinds differ from cexpr.h");
// Both cexpr_var_type_name and cexpr_var_prefix cast the caller's number to the core's enumeration
// on the strength of this.
static_assert(CEXPR_VARTYPE_LVF == VARTYPE_LVF && CEXPR_VARTYPE_GVF == VARTYPE_GVF &&
                  CEXPR_VARTYPE_LBB == VARTYPE_LBB && CEXPR_VARTYPE_LBT == VARTYPE_LBT &&
                  CEXPR_VARTYPE_GBB == VARTYPE_GBB && CEXPR_VARTYPE_GBT == VARTYPE_GBT &&
                  CEXPR_VARTYPE_NONE == VARTYPE_NONE,
              "variable kinds differ from cexpr.h");

extern "C" {

const char* cexpr_code_name(int32_t code) {
    return cexpr_names::CodeName(static_cast<C_Expr_Error::C_Expr_ErrorType>(code));
}

const char* cexpr_token_name(int32_t kind) {
    return cexpr_names::TokenName(static_cast<C_Expr_Tokens>(kind));
}

const char* cexpr_var_type_name(int32_t var_type) {
    return cexpr_names::VarTypeName(static_cast<C_Expr_TokensVarType>(var_type));
}

const char* cexpr_var_prefix(int32_t var_type) {
    return cexpr_names::VarPrefix(static_cast<C_Expr_TokensVarType>(var_type));
}

int cexpr_format_number(double number, char* buffer, size_t capacity, size_t* length) {
    // A null buffer is accepted with capacity 0 only, which is the way to ask for the length
    // alone.
    if (buffer == nullptr && capacity != 0) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded([&] {
        const std::string text = cexpr_eval::to_string(number);
        // Set before the capacity is tested, so a call that fails for lack of room still tells how
        // much is needed: the length plus one byte for the NUL.
        if (length != nullptr) {
            *length = text.size();
        }
        // Equality fails as well, because of the closing NUL: a number written in 4 characters
        // needs a capacity of 5. With capacity 0 this always returns, so a null buffer never
        // reaches the copy, and a buffer that is too small is left untouched.
        if (text.size() >= capacity) {
            return CEXPR_E_INVALID;
        }
        // The extra byte copies the NUL that c_str() guarantees.
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return CEXPR_OK;
    });
}

} // extern "C"
