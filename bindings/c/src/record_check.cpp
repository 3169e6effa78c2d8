// The record-only check: what C_Expr_ExpressionCheck does, for a text given as pointer and length
// (so that NUL passes through), on a syntaxer on the caller's stack that delivers nothing. It
// runs the core's own check entry and reads the core's record; nothing of a report is built.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"

#include "interface/run_entry.h"

extern "C" int cexpr_check_record(const char* text, size_t length, int32_t* code,
                                  int32_t* position) {
    std::string_view view;
    if (!cexpr_c::ReadText(text, length, view)) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded([&] {
        C_Expr_Syntaxer syntaxer(nullptr);
        const C_Expr_Error& record = CheckSyntaxOn(syntaxer, view);
        // A run without error leaves the default record, which is not read.
        const bool failed = syntaxer.Failed();
        if (code != nullptr) {
            *code = failed ? record.GetErrorType() : CEXPR_ERR_NONE;
        }
        if (position != nullptr) {
            *position = failed ? record.GetErrorPos() : -1;
        }
        return CEXPR_OK;
    });
}
