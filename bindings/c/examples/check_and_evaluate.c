/* A C host of cexpr: checks the README's expressions and evaluates its conditions through the C
   interface, printing one line a text.

   SPDX-License-Identifier: MIT */
#include <cexpr_c.h>

#include <stdio.h>
#include <string.h>

/* Checks three texts with one reused checker, then evaluates four more, each with its own program
   and result. Both helpers branch on the returned status before they read an answer, and print the
   text through %s, so its doubled percent signs come out unchanged. */
static void check(cexpr_checker* checker, const char* text) {
    cexpr_check_result r;
    /* Must be set before the call, which rejects a struct size that is too small. */
    r.size = sizeof r;
    if (cexpr_check(checker, text, strlen(text), 0, &r) != CEXPR_OK) {
        printf("%s: the check could not run\n", text);
    } else if (r.code != CEXPR_ERR_NONE) {
        printf("%s: %s at byte %d: %s\n", text, r.name, (int)r.position, r.message);
    } else if (r.ended_early) {
        printf("%s: well formed, complete before byte %d\n", text, (int)r.ended_at_span.start);
    } else {
        printf("%s: well formed\n", text);
    }
}

static void evaluate(const char* text, const cexpr_named_value* values, size_t count) {
    cexpr_program* program = NULL;
    cexpr_result* result = NULL;
    const char* bytes = NULL;
    size_t length = 0;
    /* Matches no kind, so neither of the first two branches is taken unless the call below sets
       it. */
    int32_t kind = -1;
    if (cexpr_result_new(&result) != CEXPR_OK) {
        return;
    }
    /* Evaluation runs only after a successful compile. Both steps write to the same result, so one
       else branch reports a syntax failure and a failed computation alike. */
    if (cexpr_compile(text, strlen(text), &program, result) == CEXPR_OK &&
        cexpr_evaluate(program, values, count, result) == CEXPR_OK) {
        char number[32];
        double x = 0;
        int32_t truth = 0;
        cexpr_result_kind(result, &kind);
        if (kind == CEXPR_KIND_NUMBER && cexpr_result_number(result, &x) == CEXPR_OK &&
            cexpr_format_number(x, number, sizeof number, NULL) == CEXPR_OK) {
            printf("%s = %s\n", text, number);
        } else if (kind == CEXPR_KIND_TRUTH && cexpr_result_truth(result, &truth) == CEXPR_OK) {
            printf("%s = %s\n", text, truth ? "true" : "false");
        } else if (cexpr_result_text(result, &bytes, &length) == CEXPR_OK) {
            /* The precision argument of %.*s must be an int, hence the cast. */
            printf("%s = %.*s\n", text, (int)length, bytes);
        }
    } else if (cexpr_result_message(result, &bytes, &length) == CEXPR_OK) {
        /* Stays at -1 if the result gives no span. */
        cexpr_span span = {-1, -1};
        cexpr_result_span(result, &span);
        printf("%s: cannot evaluate: %.*s (bytes %d-%d)\n", text, (int)length, bytes,
               (int)span.start, (int)span.end);
    }
    /* Reached on success and failure; program is still NULL after a failed compile, which the free
       call accepts. The printed bytes belong to the result, so it is freed last. */
    cexpr_program_free(program);
    cexpr_result_free(result);
}

int main(void) {
    cexpr_checker* checker = NULL;
    cexpr_named_value values[2];
    if (cexpr_checker_new(&checker) != CEXPR_OK) {
        return 1;
    }
    printf("cexpr %s\n", cexpr_version());
    check(checker, "%%LVF_speed%% %%GT%% 3");
    check(checker, "%%OBRA%% %%LVF_speed%% %%ADD%% 2");
    /* Complete after "1": the check stops at the token at byte 2 and does not read the malformed
       word behind it. */
    check(checker, "1 2 %%oops");
    cexpr_checker_free(checker);

    /* Clears the reserved fields and the members that the value's kind does not use. */
    memset(values, 0, sizeof values);
    /* The full name with its prefix, but without the percent delimiters. The prefix decides which
       kind is needed: a number here, a text for LBT_mode. */
    values[0].name = "LVF_speed";
    values[0].name_length = strlen(values[0].name);
    values[0].kind = CEXPR_KIND_NUMBER;
    values[0].number = 3.5;
    values[1].name = "LBT_mode";
    values[1].name_length = strlen(values[1].name);
    values[1].kind = CEXPR_KIND_TEXT;
    values[1].text = "auto";
    values[1].text_length = strlen(values[1].text);
    /* 3.5 is greater than 3 and the mode equals "auto", so this takes the truth branch. */
    evaluate("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% "
             "%%auto%% %%CBRA%%",
             values, 2);
    evaluate("10 %%SUB%% 2 %%SUB%% 3", NULL, 0);
    evaluate("%%LBT_mode%% %%ADD%% 100000", values, 2);
    /* Compiles, then fails in the evaluation, which shows the message and span output. */
    evaluate("1 %%DIV%% 0", NULL, 0);
    return 0;
}
