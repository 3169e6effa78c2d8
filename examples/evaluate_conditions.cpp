// A small host program: evaluates a few conditions with the example evaluator and prints each
// value, or why there is none. Copy it, with the evaluator's sources, as a start for a host of
// your own.
#include "example_evaluator.h"

#include <cexpr.h>

#include <cstdio>
#include <string>

int main() {
    // The interpreter owns the evaluator from here on; keep a pointer to read its results.
    auto* evaluator = new cexpr_example::ExampleEvaluator;
    C_Expr_Interpreter interpreter(evaluator);
    evaluator->SetNumber("LVF_speed", 3.5);
    evaluator->SetText("LBT_mode", "auto");

    const char* const texts[] = {
        "%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
        "10 %%SUB%% 2 %%SUB%% 3",
        "%%OBRA%% %%LVF_speed%% %%ADD%% 1 %%CBRA%% %%MULT%% 2",
        "%%LBT_mode%% %%ADD%% %%-%% %%ADD%% %%LVF_speed%%",
        "%%LVF_speed%% %%DIV%% 0",
        "%%OBRA%% %%LVF_speed%% %%GT%%",
    };
    for (const char* text : texts) {
        const C_Expr_Error& record = interpreter.Evaluate(text);
        if (record.GetErrorType() == C_Expr_Error::ERR_NONE) {
            std::printf("%s\n  = %s\n", text,
                        cexpr_example::FormatValue(evaluator->GetValue()).c_str());
        } else if (record.GetErrorPos() < 0) {
            // Well formed, but the evaluator could not compute it.
            std::printf("%s\n  cannot be evaluated: %s\n", text, evaluator->GetMessage().c_str());
        } else {
            std::printf("%s\n  syntax error %d at byte %d\n", text,
                        static_cast<int>(record.GetErrorType()), record.GetErrorPos());
        }
    }
    return 0;
}
