// A program compiled with libstdc++'s old std::string that uses what passes no strings: the
// one-call check, the error record and the enumerations. It compiles, links to the library and
// gets the right answers.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <cstdio>

int main() {
    struct Case {
        const char* text;
        C_Expr_Error::C_Expr_ErrorType code;
        int pos;
    };
    const Case cases[] = {
        {"%%LVF_speed%% %%GT%% 3", C_Expr_Error::ERR_NONE, -1},
        {"%%OBRA%% %%LVF_speed%% %%ADD%% 2", C_Expr_Error::ERR_CBRA_EXPECTED, 32},
        {"1.2.3", C_Expr_Error::ERR_NUMBER_FORMAT, 0},
        {nullptr, C_Expr_Error::ERR_UNEXPECTED_TOKEN, 0},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(c.text);
        if (d.ErrorType != c.code || d.ErrorPos != c.pos) {
            std::printf("'%s': %d at %d, not %d at %d\n", c.text != nullptr ? c.text : "(null)",
                        static_cast<int>(d.ErrorType), d.ErrorPos, static_cast<int>(c.code), c.pos);
            ++failures;
        }
    }
    C_Expr_Error record;
    record.SetErrorType(C_Expr_Error::ERR_TYPE_MISMATCH);
    record.SetErrorPos(7);
    if (!record.Error() || record.GetErrorPos() != 7 || TOKEN_TEXT != 22 || VARTYPE_NONE != 6) {
        std::printf("the error record or the enumerations differ\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
