// A program that uses the installed evaluator component as the README shows: one call evaluates
// a condition against a map of variables, then one compiled program is evaluated against a few
// rows, and a failure is shown. It prints one line a result, for the install checks to compare.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <cstdio>
#include <string>

int main() {
    const auto value =
        cexpr_eval::Evaluate("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
                             {{"LVF_speed", 3.5}, {"LBT_mode", "auto"}});
    std::printf("value: %s\n", value ? cexpr_eval::to_string(*value).c_str() : "failed");

    const auto program = cexpr_eval::Compile("%%LVF_speed%% %%MULT%% 2 %%DIV%% %%GVF_limit%%");
    if (!program) {
        return 1;
    }
    for (double limit : {4.0, 0.0}) {
        const auto row = program->Evaluate({{"LVF_speed", 3.0}, {"GVF_limit", limit}});
        if (row) {
            std::printf("row: %s\n", cexpr_eval::to_string(*row).c_str());
        } else {
            std::printf("row: %s at token %d, bytes %d-%d\n", row.error().message.c_str(),
                        row.error().token, row.error().span.start, row.error().span.end);
        }
    }
    const auto syntax = cexpr_eval::Compile("%%OBRA%% 1");
    std::printf("compile: code %d at %d\n", syntax ? 0 : static_cast<int>(syntax.error().code),
                syntax ? -1 : syntax.error().position);
    return 0;
}
