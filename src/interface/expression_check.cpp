// The one-call syntax check of a NUL-terminated text, on a syntaxer of its own that lives on the
// caller's stack for the length of the call: a check has no evaluator to deliver to, so it needs
// no interpreter around the syntaxer, and a text that fits the syntaxer's inline buffers is
// checked without touching the heap.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include "interface/run_entry.h"

#include <cstring>
#include <string_view>

C_Expr_ErrorDescription C_Expr_ExpressionCheck(const char* text) {
    // A null pointer holds no text: it is checked as the empty text. No std::string of the text
    // is built; the lexer copies the bytes into its padded buffer as for any run.
    const std::string_view expression =
        text != nullptr ? std::string_view(text, std::strlen(text)) : std::string_view();
    C_Expr_Syntaxer syntaxer(nullptr);
    const C_Expr_Error& record = CheckSyntaxOn(syntaxer, expression);
    // A run without error leaves a default record.
    C_Expr_ErrorDescription description{C_Expr_Error::ERR_NONE, -1};
    if (syntaxer.Failed()) {
        description.ErrorType = record.GetErrorType();
        description.ErrorPos = record.GetErrorPos();
    }
    return description;
}
