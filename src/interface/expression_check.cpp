// The one-call syntax check of a NUL-terminated text, on an interpreter of its own that lives for
// the length of the call.
#include "cexpr.h"

#include "interface/run_entry.h"

#include <cstring>
#include <string_view>

C_Expr_ErrorDescription C_Expr_ExpressionCheck(const char* text) {
    C_Expr_InterpreterWrapper wrapper(nullptr);
    // A null pointer holds no text: it is checked as the empty text. No std::string of the text
    // is built: its bytes go straight into the lexer's padded copy, as the wrapper's CheckSyntax
    // would copy them; the wrapper's own record, which nothing reads before the wrapper goes, is
    // not written.
    const std::string_view expression =
        text != nullptr ? std::string_view(text, std::strlen(text)) : std::string_view();
    const C_Expr_Error record = CheckSyntaxOn(*wrapper.GetSyntaxer(), expression);
    C_Expr_ErrorDescription description;
    description.ErrorType = record.GetErrorType();
    description.ErrorPos = record.GetErrorPos();
    return description;
}
