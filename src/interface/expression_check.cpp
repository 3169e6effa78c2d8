// The one-call syntax check of a NUL-terminated text, on an interpreter of its own that lives for
// the length of the call.
#include "cexpr.h"

C_Expr_ErrorDescription C_Expr_ExpressionCheck(const char* text) {
    C_Expr_InterpreterWrapper wrapper(nullptr);
    C_Expr_Error record;
    {
        // A null pointer holds no text: it is checked as the empty text.
        const std::string expression = text != nullptr ? std::string(text) : std::string();
        record = wrapper.CheckSyntax(expression);
    }
    C_Expr_ErrorDescription description;
    description.ErrorType = record.GetErrorType();
    description.ErrorPos = record.GetErrorPos();
    return description;
}
