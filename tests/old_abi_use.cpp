// Files compiled with libstdc++'s old std::string that use one of the library's string-taking
// classes. Each case must fail to compile with the header's message under
// -D_GLIBCXX_USE_CXX11_ABI=0, and compile without it; CEXPR_OLD_ABI_CASE picks the case.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <string>

#if CEXPR_OLD_ABI_CASE == 1
// An evaluator, reached by the library only through its table of virtual functions.
class Evaluator : public C_Expr_Semanter {
public:
    void AddToken(const std::string& text, C_Expr_Tokens, C_Expr_TokensVarType) override {
        size += text.size();
    }
    std::size_t size = 0;
};
C_Expr_Semanter* Make() {
    return new Evaluator;
}
#elif CEXPR_OLD_ABI_CASE == 2
int Check(const std::string& text) {
    C_Expr_Interpreter interpreter(nullptr);
    return interpreter.CheckSyntax(text).GetErrorPos();
}
#elif CEXPR_OLD_ABI_CASE == 3
int Check(const std::string& text) {
    C_Expr_InterpreterWrapper wrapper(nullptr);
    return wrapper.Evaluate(text).GetErrorPos();
}
#elif CEXPR_OLD_ABI_CASE == 4
// A run through an interpreter that some other file made.
int Check(C_Expr_Interpreter& interpreter) {
    return interpreter.Evaluate("1").GetErrorPos();
}
#else
#error "CEXPR_OLD_ABI_CASE must be 1 to 4"
#endif
