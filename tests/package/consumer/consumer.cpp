// A program that uses the installed library the way a host does: an evaluator derived from
// C_Expr_Semanter collects the variables of each text and counts its tokens, and the interpreter
// runs a few texts through it. It prints what the evaluator saw, one line a text, for the install
// checks to compare.
//
// SPDX-License-Identifier: MIT
#include <cexpr.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class VariableCollector : public C_Expr_Semanter {
public:
    void Initialise() override {
        m_Tokens = 0;
        m_Variables.clear();
        m_Evaluated = false;
    }

    void AddToken(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType) override {
        ++m_Tokens;
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            m_Variables.push_back(text);
        }
    }

    const C_Expr_Error& Evaluate() override {
        m_Evaluated = true;
        return m_Error;
    }

    int m_Tokens = 0;
    std::vector<std::string> m_Variables;
    bool m_Evaluated = false;
};

} // namespace

int main() {
    std::printf("cexpr %d.%d.%d\n", CEXPR_VERSION_MAJOR, CEXPR_VERSION_MINOR, CEXPR_VERSION_PATCH);

    auto* collector = new VariableCollector;
    C_Expr_Interpreter interpreter(collector);
    const char* texts[] = {
        "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% "
        "%%CBRA%%",
        "%%OBRA%% 1",
        "1 %%ADD%% %%abc%%",
    };
    for (const char* text : texts) {
        const C_Expr_Error& result = interpreter.Evaluate(text);
        std::printf("code %d at %d, %d tokens, evaluated %s, variables:", result.GetErrorType(),
                    result.GetErrorPos(), collector->m_Tokens,
                    collector->m_Evaluated ? "yes" : "no");
        for (const std::string& name : collector->m_Variables) {
            std::printf(" %s", name.c_str());
        }
        std::printf("\n");
    }

    C_Expr_ErrorDescription check = C_Expr_ExpressionCheck("2 1.2.3");
    std::printf("check: code %d at %d\n", check.ErrorType, check.ErrorPos);
    return 0;
}
