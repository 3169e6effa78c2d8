/* A C program that uses the installed C interface: the version, one check with an error, and one
   condition evaluated with named values. It prints one line each, for the install checks to
   compare.

   SPDX-License-Identifier: MIT */
#include <cexpr_c.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    static const char condition[] = "%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%";
    cexpr_checker* checker = NULL;
    cexpr_check_result r;
    cexpr_program* program = NULL;
    cexpr_result* result = NULL;
    cexpr_named_value values[2];
    int32_t truth = -1;
    printf("cexpr_c %s\n", cexpr_version());
    r.size = sizeof r;
    if (cexpr_checker_new(&checker) != CEXPR_OK ||
        cexpr_check(checker, "%%OBRA%% 1", 10, 0, &r) != CEXPR_OK) {
        return 1;
    }
    printf("check: %s at %d\n", r.name, (int)r.position);
    cexpr_checker_free(checker);
    memset(values, 0, sizeof values);
    values[0].name = "LVF_speed";
    values[0].name_length = 9;
    values[0].kind = CEXPR_KIND_NUMBER;
    values[0].number = 3.5;
    values[1].name = "LBT_mode";
    values[1].name_length = 8;
    values[1].kind = CEXPR_KIND_TEXT;
    values[1].text = "auto";
    values[1].text_length = 4;
    if (cexpr_result_new(&result) != CEXPR_OK ||
        cexpr_compile(condition, sizeof condition - 1, &program, result) != CEXPR_OK ||
        cexpr_evaluate(program, values, 2, result) != CEXPR_OK ||
        cexpr_result_truth(result, &truth) != CEXPR_OK) {
        return 1;
    }
    printf("value: %s\n", truth ? "true" : "false");
    cexpr_program_free(program);
    cexpr_result_free(result);
    return 0;
}
