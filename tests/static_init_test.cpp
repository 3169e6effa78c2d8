// A host linked to the static library that checks and evaluates texts with words from the
// constructor and the destructor of one of its own global objects. Objects of the program are
// constructed before those of the libraries it links and destroyed after them, so these runs
// happen while the library's own objects with static storage are not yet, or no longer, alive.
// Exits non-zero when a run gives a wrong answer; AddressSanitizer builds catch any access to an
// object outside its life.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TokenTexts : public C_Expr_Semanter {
public:
    explicit TokenTexts(std::string& out) : m_Out(out) {}
    void Initialise() override { m_Out.clear(); }
    void AddToken(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType) override {
        m_Out += text + "/" + std::to_string(static_cast<int>(token)) + " ";
    }

private:
    std::string& m_Out;
};

struct CheckCase {
    const char* text;
    int code;
    int pos;
};

const CheckCase g_Checks[] = {
    {"%%LVF_speed%% %%GT%% 3", 0, -1},
    {"%%OBRA%% %%LVF_speed%% %%ADD%% 2", 2, 32},
    {"%%LBT_mode%% %%EQU%% %%auto", 6, 21},
    {"%%LBT_mode%% %%EQU%% %%a long text literal, longer than thirty-two bytes%%", 0, -1},
};

// The failures found, printed by main or, at exit, here.
int RunAll(const char* when) {
    int failures = 0;
    for (const CheckCase& c : g_Checks) {
        const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(c.text);
        if (d.ErrorType != c.code || d.ErrorPos != c.pos) {
            std::fprintf(stderr, "%s: check of '%s' gave %d at %d, not %d at %d\n", when, c.text,
                         static_cast<int>(d.ErrorType), d.ErrorPos, c.code, c.pos);
            ++failures;
        }
    }
    std::string tokens;
    C_Expr_Interpreter interpreter(new TokenTexts(tokens));
    const C_Expr_Error& result = interpreter.Evaluate("%%LBT_mode%% %%EQU%% %%auto%%");
    const std::string expected = "mode/20 EQU/7 auto/22 ";
    if (result.GetErrorType() != C_Expr_Error::ERR_NONE || tokens != expected) {
        std::fprintf(stderr, "%s: evaluation gave code %d and tokens '%s', not '%s'\n", when,
                     static_cast<int>(result.GetErrorType()), tokens.c_str(), expected.c_str());
        ++failures;
    }
    return failures;
}

struct RunsAtStartAndExit {
    RunsAtStartAndExit() : failuresAtStart(RunAll("global constructor")) {}
    ~RunsAtStartAndExit() {
        if (RunAll("global destructor") != 0) {
            std::_Exit(1);
        }
    }
    int failuresAtStart;
};

RunsAtStartAndExit g_Host;

} // namespace

int main() {
    return g_Host.failuresAtStart == 0 && RunAll("main") == 0 ? 0 : 1;
}
