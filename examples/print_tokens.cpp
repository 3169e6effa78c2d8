// A hand-written evaluator: it derives from C_Expr_Semanter and prints the calls it receives, so
// that the stream an evaluator sees can be watched. Each argument is a text to run.
//
//   print-tokens '%%LVF_speed%% %%GT%% 3'
//
// SPDX-License-Identifier: MIT
#include <cexpr.h>

#include <cstdio>
#include <string>

namespace {

const char* const kTokenNames[] = {
    "MULT", "DIV",  "IMULT", "IDIV",   "MOD",     "ADD",    "SUB",  "EQU",
    "DIFF", "GT",   "LT",    "LE",     "GE",      "AND",    "OR",   "XOR",
    "NOT",  "OBRA", "CBRA",  "NUMVAR", "TEXTVAR", "NUMBER", "TEXT",
};
const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};

class TokenPrinter : public C_Expr_Semanter {
public:
    // Called first in every run: all state is reset here, since Evaluate() is not called after
    // a syntax error.
    void Initialise() override {
        m_Count = 0;
        std::printf("  Initialise\n");
    }

    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        std::printf("  AddToken %d: %s", m_Count++, kTokenNames[token]);
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            // A variable's text is its name without the prefix, which varType gives.
            std::printf(" %s%s", kPrefixes[varType], text.c_str());
        } else if (token == TOKEN_NUMBER || token == TOKEN_TEXT) {
            std::printf(" \"%s\"", text.c_str());
        }
        std::printf("\n");
    }

    // Called only when the text is well formed. An evaluator that computes values would refuse a
    // token read past the complete expression here; this one accepts everything.
    const C_Expr_Error& Evaluate() override {
        std::printf("  Evaluate after %d tokens\n", m_Count);
        return m_Error;
    }

private:
    int m_Count = 0;
};

} // namespace

int main(int argc, char** argv) {
    // The interpreter owns the printer and deletes it.
    C_Expr_Interpreter interpreter(new TokenPrinter);
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", argv[i]);
        const C_Expr_Error& record = interpreter.Evaluate(argv[i]);
        std::printf("  record: code %d at %d\n", static_cast<int>(record.GetErrorType()),
                    record.GetErrorPos());
    }
    return 0;
}
