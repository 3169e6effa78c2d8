/* The C interface from C99: checks (record, message, offending span, early end) on a table of
   texts, NUL and bytes that are not UTF-8, tokens through the callback and the index, variables,
   compile and evaluate with named values and with a resolver, reading results, the struct size
   rule and the argument errors. The grammar table shared with the C++ suite is read by
   grammar_table_test.c.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

#include "expect.h"

#include <math.h>
#include <stdlib.h>

/* Expands to two arguments, the bytes and their count. sizeof counts NULs inside the literal where
   strlen would stop at the first: TEXT("1 \0") passes 3 bytes. It works on arrays only, as sizeof
   of a pointer is the size of the pointer. */
#define TEXT(s) s, sizeof(s) - 1

/* One checker serves all tests, so each test finds it as the previous one left it. Tests that read
   tokens, variables or the last result run their own check first. */
static cexpr_checker* checker;
/* Shared by the evaluating tests; each evaluation or compile that is handed it replaces what it
   held. */
static cexpr_result* result;

static void test_version(void) {
    char expected[32];
    /* The expected text is built from the header's numbers, while the call below returns the text
       built into the library. A header and a library of different versions would disagree here. */
    sprintf(expected, "%d.%d.%d", CEXPR_C_VERSION_MAJOR, CEXPR_C_VERSION_MINOR,
            CEXPR_C_VERSION_PATCH);
    EXPECT(strcmp(cexpr_version(), expected) == 0);
    /* Two decimal digits each for minor and patch: a version 1.2.3 would be 10203. */
    EXPECT(cexpr_version_number() ==
           (uint32_t)(CEXPR_C_VERSION_MAJOR * 10000 + CEXPR_C_VERSION_MINOR * 100 +
                      CEXPR_C_VERSION_PATCH));
}

/* One text with the complete result expected of it. Spans are byte offsets with the end excluded,
   and {-1, -1} stands for no span. */
struct check_case {
    const char* text;
    size_t length;
    /* 0 for a well-formed text, which then has position -1. */
    int32_t code;
    /* In this table, an error about a whole token has the end of the offending span as its
       position, and an error inside a word or number has its start. "%%OBRA%% 1 2" gives 12 for
       the span {11, 12}, "1.2.3 %%ADD%% 1" gives 0 for {0, 5}. */
    int32_t position;
    const char* message;
    cexpr_span offending;
    int64_t ended_at; /* -1: did not end early */
    cexpr_span ended_at_span;
    /* Counts the tokens read, including one read past the end of the expression. "1 2 %%bad" gives
       2: the expression is complete after 1, the 2 shows that, and the broken word behind it is
       never reached. */
    uint64_t tokens;
};

/* Reading stops at the first error, which the token counts show: with %%MULT%% at {18, 26}
   refused, 4 tokens were read and the final 2 was not. An early end is no error: code 0 goes
   together with an ended_at of 0 or more. */
static const struct check_case check_cases[] = {
    {TEXT("%%LVF_speed%% %%GT%% 3"), 0, -1, "well formed", {-1, -1}, -1, {-1, -1}, 3},
    {TEXT("%%OBRA%% 1"),
     2,
     10,
     "a closing bracket %%CBRA%% was expected before the end of the text",
     {10, 10},
     -1,
     {-1, -1},
     2},
    {TEXT("%%OBRA%% 1 2"),
     2,
     12,
     "a closing bracket %%CBRA%% was expected",
     {11, 12},
     -1,
     {-1, -1},
     3},
    {TEXT("1 2 %%bad"), 0, -1, "well formed", {-1, -1}, 1, {2, 3}, 2},
    {TEXT(""), 5, 0, "the text ends where an operand was expected", {0, 0}, -1, {-1, -1}, 0},
    {TEXT("1 %%ADD%%  "),
     5,
     11,
     "the text ends where an operand was expected",
     {11, 11},
     -1,
     {-1, -1},
     2},
    {TEXT("1 %%ADD%% %%CBRA%%"),
     5,
     18,
     "this token can neither start nor continue an operand here",
     {10, 18},
     -1,
     {-1, -1},
     3},
    {TEXT("%%abc"), 6, 0, "this word lacks its closing %% delimiter", {0, 5}, -1, {-1, -1}, 0},
    {TEXT("abc%% 1"), 6, 0, "a word must begin with the %% delimiter", {0, 5}, -1, {-1, -1}, 0},
    {TEXT("1.2.3 %%ADD%% 1"), 7, 0, "a number may hold only one dot", {0, 5}, -1, {-1, -1}, 0},
    {TEXT("%%abc%% %%ADD%% 1 %%MULT%% 2"),
     4,
     26,
     "an operand or operator of the wrong kind for its place (such as a text where a number is "
     "needed)",
     {18, 26},
     -1,
     {-1, -1},
     4},
    /* NUL inside a word and a byte that is not UTF-8 are bytes like any other. */
    {TEXT("%%a\0b%% %%EQU%% %%\xff%%"), 0, -1, "well formed", {-1, -1}, -1, {-1, -1}, 3},
    {TEXT("1 \0"), 6, 2, "a word must begin with the %% delimiter", {2, 3}, -1, {-1, -1}, 1},
};

static void test_check_table(void) {
    size_t i;
    for (i = 0; i < sizeof check_cases / sizeof check_cases[0]; ++i) {
        const struct check_case* c = &check_cases[i];
        cexpr_check_result r;
        /* No case expects -9, so an output that the call leaves unwritten fails the comparison. */
        int32_t code = -9;
        int32_t position = -9;
        /* The size must be set before each call; it tells the library which fields the caller's
           struct has. */
        r.size = sizeof r;
        EXPECT(cexpr_check(checker, c->text, c->length, 0, &r) == CEXPR_OK);
        EXPECT(r.code == c->code);
        EXPECT(r.position == c->position);
        EXPECT(strcmp(r.name, cexpr_code_name(c->code)) == 0);
        EXPECT(same_bytes(r.message, r.message_length, c->message));
        /* The message is terminated as well as counted, so C callers may use it as a plain string. */
        EXPECT(r.message[r.message_length] == '\0');
        EXPECT(r.offending.start == c->offending.start && r.offending.end == c->offending.end);
        /* The comparison gives 0 or 1, so the flag must be exactly 1, not merely non-zero. */
        EXPECT(r.ended_early == (c->ended_at >= 0));
        EXPECT(r.ended_at == c->ended_at);
        EXPECT(r.ended_at_span.start == c->ended_at_span.start &&
               r.ended_at_span.end == c->ended_at_span.end);
        EXPECT(r.token_count == c->tokens);
        /* The record-only check gives the same record. */
        EXPECT(cexpr_check_record(c->text, c->length, &code, &position) == CEXPR_OK);
        EXPECT(code == c->code && position == c->position);
        /* EXPECT does not say which row it was working on, so the index is printed for a row with
           a wrong code or position. */
        if (expect_failed > 0 && (r.code != c->code || r.position != c->position)) {
            fprintf(stderr, "  case %u: code %d at %d\n", (unsigned)i, (int)r.code,
                    (int)r.position);
        }
    }
}

/* A result struct of a later version, larger than this one: the fields it adds stay as they
   were, and so does its size. */
static void test_struct_sizes(void) {
    /* Stands in for the longer struct of a newer header: the known fields first, then 16 bytes
       that this library knows nothing of. */
    struct {
        cexpr_check_result r;
        unsigned char later[16];
    } grown;
    cexpr_check_result small;
    cexpr_token token;
    size_t i;
    /* A fill pattern that makes any write beyond the known fields visible in the loop below. */
    memset(&grown, 0xAB, sizeof grown);
    grown.r.size = sizeof grown;
    EXPECT(cexpr_check(checker, TEXT("%%OBRA%% 1"), 0, &grown.r) == CEXPR_OK);
    /* The caller's size must survive, or a second call with the same struct would be read with a
       different length. */
    EXPECT(grown.r.size == sizeof grown);
    EXPECT(grown.r.code == 2 && grown.r.position == 10);
    for (i = 0; i < sizeof grown.later; ++i) {
        EXPECT(grown.later[i] == 0xAB);
    }
    /* Smaller than this version: refused, and the checker is not run. */
    small.size = sizeof small - 1;
    EXPECT(cexpr_check(checker, TEXT("1"), 0, &small) == CEXPR_E_INVALID);
    small.size = sizeof small;
    /* Code 2 belongs to the "%%OBRA%% 1" checked above. Had the refused check of "1" run, the
       checker would now hold code 0. */
    EXPECT(cexpr_checker_result(checker, &small) == CEXPR_OK && small.code == 2);
    /* The token exists, so the size alone is the reason for the refusal. */
    token.size = 0;
    /* A null result is accepted by a caller who wants only the tokens. */
    EXPECT(cexpr_check(checker, TEXT("1"), CEXPR_CHECK_KEEP_TOKENS, NULL) == CEXPR_OK);
    EXPECT(cexpr_checker_token_at(checker, 0, &token) == CEXPR_E_INVALID);
}

static void test_arguments(void) {
    cexpr_check_result r;
    int32_t code = -9;
    int32_t position = -9;
    cexpr_program* program = (cexpr_program*)&code; /* must be overwritten */
    r.size = sizeof r;
    EXPECT(cexpr_check(NULL, TEXT("1"), 0, &r) == CEXPR_E_INVALID);
    EXPECT(cexpr_check(checker, NULL, 1, 0, &r) == CEXPR_E_INVALID);
    /* An unknown flag bit is refused rather than ignored. */
    EXPECT(cexpr_check(checker, TEXT("1"), 4u, &r) == CEXPR_E_INVALID);
    /* A null text of length 0 is the empty text. */
    EXPECT(cexpr_check(checker, NULL, 0, 0, &r) == CEXPR_OK && r.code == 5 && r.position == 0);
    EXPECT(cexpr_check_record(NULL, 0, &code, &position) == CEXPR_OK && code == 5);
    /* Null with a length other than 0 has no bytes to read, unlike the empty text just above. */
    EXPECT(cexpr_check_record(NULL, 3, &code, &position) == CEXPR_E_INVALID);
    EXPECT(cexpr_checker_new(NULL) == CEXPR_E_INVALID);
    /* The counting functions have no status to return, so a null handle counts as holding nothing. */
    EXPECT(cexpr_checker_token_count(NULL) == 0 && cexpr_checker_variable_count(NULL) == 0);
    EXPECT(cexpr_compile(NULL, 2, &program, NULL) == CEXPR_E_INVALID);
    /* The place for the program is required; only the result may be left null. */
    EXPECT(cexpr_compile(TEXT("1"), NULL, NULL) == CEXPR_E_INVALID);
    EXPECT(cexpr_evaluate(NULL, NULL, 0, result) == CEXPR_E_INVALID);
    EXPECT(cexpr_evaluate_with(NULL, NULL, NULL, result) == CEXPR_E_INVALID);
    EXPECT(cexpr_program_variable_count(NULL) == 0);
    /* Freeing null must do nothing, as with free(), so that clean-up code needs no test of its
       own. */
    cexpr_checker_free(NULL);
    cexpr_result_free(NULL);
    cexpr_program_free(NULL);
}

/* What the callback gathers. A text used with it may deliver at most 8 tokens, since `collect`
   writes to the next place without comparing the count with the array's size. */
struct collected {
    cexpr_token tokens[8];
    int count;
    /* The count at which to stop. 0 never stops, because the count is already 1 when it is first
       compared. */
    int stop_after;
};

/* Copies the token so that it can be examined after the run. With stop_after at 2 the first call
   returns 0 and the second returns 1, which ends the run. */
static int collect(void* user, const cexpr_token* token) {
    struct collected* c = (struct collected*)user;
    c->tokens[c->count++] = *token;
    return c->count == c->stop_after;
}

static void test_tokens(void) {
    /* The variable's delivered text is its name without prefix; its span is the word as
       written. The token read past the end is delivered and flagged. */
    static const char text[] = "%%LBT_a\0%% %%ADD%% 1 2";
    struct collected c;
    cexpr_check_result r;
    cexpr_token token;
    memset(&c, 0, sizeof c);
    r.size = sizeof r;
    EXPECT(cexpr_tokens(checker, text, sizeof text - 1, collect, &c, &r) == CEXPR_OK);
    /* Four tokens arrive although the expression ends after three: the 2 at index 3 is the one
       that shows the end. */
    EXPECT(c.count == 4 && r.ended_at == 3 && r.ended_early == 1);
    EXPECT(c.tokens[0].kind == CEXPR_TOKEN_TEXTVAR && c.tokens[0].var_type == CEXPR_VARTYPE_LBT);
    /* Ten bytes: two delimiters of 2, the prefix LBT_ of 4, the letter and the NUL. */
    EXPECT(c.tokens[0].span.start == 0 && c.tokens[0].span.end == 10);
    EXPECT(c.tokens[0].text.start == 6 && c.tokens[0].text.end == 8); /* "a\0" */
    /* An operator is no variable, yet it carries the type of the variable read before it. Look at
       the kind before relying on var_type. */
    EXPECT(c.tokens[1].kind == CEXPR_TOKEN_ADD && c.tokens[1].var_type == CEXPR_VARTYPE_LBT);
    /* The word begins at 11, so its text starts at 13, after the delimiter. */
    EXPECT(c.tokens[1].text.start == 13 && c.tokens[1].text.end == 16);
    EXPECT(c.tokens[2].kind == CEXPR_TOKEN_NUMBER && c.tokens[2].ends_expression == 0);
    EXPECT(c.tokens[3].index == 3 && c.tokens[3].ends_expression == 1);
    EXPECT(c.tokens[3].size == sizeof(cexpr_token));
    /* The same tokens through the index. */
    EXPECT(cexpr_checker_token_count(checker) == 4);
    token.size = sizeof token;
    EXPECT(cexpr_checker_token_at(checker, 2, &token) == CEXPR_OK);
    EXPECT(memcmp(&token, &c.tokens[2], sizeof token) == 0);
    /* Indices run from 0 to 3 here; the count itself is already out of range. */
    EXPECT(cexpr_checker_token_at(checker, 4, &token) == CEXPR_E_INVALID);
    /* A callback stops the run by its return value. */
    memset(&c, 0, sizeof c);
    /* The count was cleared with the rest, so this stops the run on the second token of the four. */
    c.stop_after = 2;
    EXPECT(cexpr_tokens(checker, text, sizeof text - 1, collect, &c, NULL) == CEXPR_E_STOPPED);
    /* No token may be delivered after the callback has asked to stop. */
    EXPECT(c.count == 2);
    EXPECT(cexpr_tokens(checker, text, sizeof text - 1, NULL, NULL, NULL) == CEXPR_E_INVALID);
    /* A check without the flag keeps no tokens, but counts them. */
    EXPECT(cexpr_check(checker, text, sizeof text - 1, 0, &r) == CEXPR_OK);
    /* The tokens kept by the runs above must be gone too, or the checker would offer tokens of an
       older check. */
    EXPECT(cexpr_checker_token_count(checker) == 0 && r.token_count == 4);
}

static void test_variables(void) {
    static const char text[] =
        "%%LVF_speed%% %%GT%% %%GVF_limit%% %%AND%% %%LVF_speed%% %%LT%% 3 %%LBT_x%%";
    cexpr_variable v;
    v.size = sizeof v;
    /* TEXT works on this variable because it is an array, not a pointer. */
    EXPECT(cexpr_check(checker, TEXT(text), 0, NULL) == CEXPR_OK);
    /* Each once, in order of first use; the token past the end does not count. */
    EXPECT(cexpr_checker_variable_count(checker) == 2);
    EXPECT(cexpr_checker_variable_at(checker, 0, &v) == CEXPR_OK);
    EXPECT(v.kind == CEXPR_TOKEN_NUMVAR && v.var_type == CEXPR_VARTYPE_LVF);
    /* The span points into the caller's text, which must still be there when the name is read.
       Unlike a token's text, a variable's name includes its prefix. */
    EXPECT(same_bytes(text + v.name.start, (size_t)(v.name.end - v.name.start), "LVF_speed"));
    EXPECT(cexpr_checker_variable_at(checker, 1, &v) == CEXPR_OK);
    EXPECT(v.var_type == CEXPR_VARTYPE_GVF);
    EXPECT(same_bytes(text + v.name.start, (size_t)(v.name.end - v.name.start), "GVF_limit"));
    /* LBT_x stands after the complete expression, so there is no third variable. */
    EXPECT(cexpr_checker_variable_at(checker, 2, &v) == CEXPR_E_INVALID);
}

static void test_names(void) {
    EXPECT(strcmp(cexpr_code_name(CEXPR_ERR_CBRA_EXPECTED), "ERR_CBRA_EXPECTED") == 0);
    /* A number without a name still gives a string, never null, so callers may print or compare it
       directly. */
    EXPECT(strcmp(cexpr_code_name(99), "ERR_UNKNOWN") == 0);
    EXPECT(strcmp(cexpr_token_name(CEXPR_TOKEN_NUMVAR), "TOKEN_NUMVAR") == 0);
    EXPECT(strcmp(cexpr_token_name(23), "TOKEN_UNKNOWN") == 0);
    EXPECT(strcmp(cexpr_var_type_name(CEXPR_VARTYPE_GBT), "VARTYPE_GBT") == 0);
    EXPECT(strcmp(cexpr_var_prefix(CEXPR_VARTYPE_LBT), "LBT_") == 0);
    /* No type means an empty prefix, again not a null pointer. */
    EXPECT(strcmp(cexpr_var_prefix(CEXPR_VARTYPE_NONE), "") == 0);
}

/* Covers the choices a number's text depends on: plain digits for 100000 but an exponent for 1e21
   and 1e-7, the shortest form for 0.1, no sign on a negative zero, and a word for infinity. */
static void test_format_number(void) {
    static const struct {
        double number;
        const char* text;
    } cases[] = {{100000, "100000"}, {0.1, "0.1"},   {1e21, "1e+21"},  {1e-7, "1e-7"},
                 {-0.0, "0"},        {-2.5, "-2.5"}, {HUGE_VAL, "inf"}};
    char buffer[32];
    size_t length = 0;
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        EXPECT(cexpr_format_number(cases[i].number, buffer, sizeof buffer, &length) == CEXPR_OK);
        /* The length leaves out the terminator, as strlen does. */
        EXPECT(strcmp(buffer, cases[i].text) == 0 && length == strlen(cases[i].text));
    }
    /* Too small: nothing written past the buffer, the length needed told. */
    EXPECT(cexpr_format_number(100000, buffer, 6, &length) == CEXPR_E_INVALID && length == 6);
    /* A null buffer of size 0 is a way to ask for the length alone. */
    EXPECT(cexpr_format_number(1, NULL, 0, &length) == CEXPR_E_INVALID && length == 1);
}

/* Compiles the text or records a failure and returns NULL. */
static cexpr_program* compile(const char* text, size_t length) {
    cexpr_program* program = NULL;
    /* EXPECT records a failure and goes on, so a caller may receive null. The evaluate and free
       functions accept that, as test_arguments shows, and the failure stays a failed expectation.
       The caller frees the program. */
    EXPECT(cexpr_compile(text, length, &program, NULL) == CEXPR_OK);
    return program;
}

/* Folds status and kind into one number, so that a missing value can be compared like a kind: -1
   means that there is none. */
static int32_t kind_of(const cexpr_result* r) {
    int32_t kind = -1;
    return cexpr_result_kind(r, &kind) == CEXPR_OK ? kind : -1;
}

static void test_readme_examples(void) {
    static const char condition[] = "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% "
                                    "%%LBT_mode%% %%EQU%% %%auto%% %%CBRA%%";
    cexpr_named_value values[2];
    cexpr_program* program = compile(TEXT(condition));
    int32_t truth = -1;
    double number = 0;
    const char* message = NULL;
    size_t length = 0;
    int32_t token = -9;
    cexpr_span span;
    int32_t code = -9;
    int32_t position = -9;
    int32_t failure = -9;
    /* Clears the fields that a kind does not use, such as the text pointer of a number. */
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
    EXPECT(cexpr_evaluate(program, values, 2, result) == CEXPR_OK);
    EXPECT(cexpr_result_has_value(result) == 1 && kind_of(result) == CEXPR_KIND_TRUTH);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 1);
    /* Only the value changes. The same program and result are used again, so a value remembered
       from the first evaluation would show as a wrong answer. */
    values[1].text = "manual";
    values[1].text_length = 6;
    EXPECT(cexpr_evaluate(program, values, 2, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 0);
    cexpr_program_free(program);

    /* Subtraction groups from the left: (10 - 2) - 3 is 5, where grouping from the right would
       give 11. */
    program = compile(TEXT("10 %%SUB%% 2 %%SUB%% 3"));
    EXPECT(cexpr_evaluate(program, NULL, 0, result) == CEXPR_OK);
    EXPECT(cexpr_result_number(result, &number) == CEXPR_OK && number == 5);
    cexpr_program_free(program);

    /* Well formed, so it compiles; the division by zero only appears when the program is
       evaluated. */
    program = compile(TEXT("1 %%DIV%% 0"));
    EXPECT(cexpr_evaluate(program, NULL, 0, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_has_value(result) == 0);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_DIVISION_BY_ZERO);
    EXPECT(cexpr_result_message(result, &message, &length) == CEXPR_OK &&
           same_bytes(message, length, "division by zero in %%DIV%%"));
    /* The failure names the operator, token 1, and the span {2, 9} covers its seven bytes in the
       text. */
    EXPECT(cexpr_result_token(result, &token) == CEXPR_OK && token == 1);
    EXPECT(cexpr_result_span(result, &span) == CEXPR_OK && span.start == 2 && span.end == 9);
    /* An evaluation that fails has code 4 and no position in its record; the place is told by the
       token and the span instead. */
    EXPECT(cexpr_result_record(result, &code, &position) == CEXPR_OK && code == 4 &&
           position == -1);
    /* A failure holds no value, of any kind. */
    EXPECT(cexpr_result_kind(result, &code) == CEXPR_E_KIND);
    EXPECT(cexpr_result_number(result, &number) == CEXPR_E_KIND);
    cexpr_program_free(program);
}

/* One program evaluated with shared_values. The status decides how the next two fields are read:
   as a value's kind and text, or as a failure and its message. */
struct evaluate_case {
    const char* text;
    int status;
    int32_t kind_or_failure; /* the value's kind, or the failure */
    /* For a number, its formatted text. A null message means that only the failure and its token
       are compared. */
    const char* value_or_message;
    /* Given separately because a text value may hold a NUL, as "a\0bx" does with 4 bytes. */
    size_t value_length;
    /* The index of the token to which the failure belongs; it is not compared when the status is
       CEXPR_OK. */
    int32_t token;
};

/* Values for every case: LVF_a 1, LBT_a "x", LBT_nul "a\0b", LVF_t a text, LVF_d twice. */
static const cexpr_named_value shared_values[] = {
    {"LVF_a", 5, CEXPR_KIND_NUMBER, 0, 1, NULL, 0},
    {"LBT_a", 5, CEXPR_KIND_TEXT, 0, 0, "x", 1},
    {"LBT_nul", 7, CEXPR_KIND_TEXT, 0, 0, "a\0b", 3},
    {"LVF_t", 5, CEXPR_KIND_TEXT, 0, 0, "3", 1},
    {"LVF_d", 5, CEXPR_KIND_NUMBER, 0, 7, NULL, 0},
    {"LVF_d", 5, CEXPR_KIND_NUMBER, 0, 8, NULL, 0},
    {"LVF_truth", 9, CEXPR_KIND_TRUTH, 0, 1, NULL, 0},
};

/* Each row fixes one rule. A number joined to a text is formatted first ("x1.5"), and of two
   values for LVF_d the first counts, so the product is 7 and not 8. A text or truth value given to
   a number variable fails at the variable's own token, 0. "1 2" compiles, and its leftover token
   is reported only by the evaluation. */
static const struct evaluate_case evaluate_cases[] = {
    {"%%LBT_a%% %%ADD%% 1.5", CEXPR_OK, CEXPR_KIND_TEXT, "x1.5", 4, -1},
    {"%%LBT_nul%% %%ADD%% %%LBT_a%%", CEXPR_OK, CEXPR_KIND_TEXT, "a\0bx", 4, -1},
    {"%%LVF_d%% %%MULT%% 1", CEXPR_OK, CEXPR_KIND_NUMBER, "7", 1, -1},
    {"%%LVF_a%% %%ADD%% %%LVF_b%%", CEXPR_FAILED, CEXPR_FAILURE_UNKNOWN_VARIABLE,
     "unknown variable LVF_b", 22, 2},
    {"%%NOT%% 1", CEXPR_FAILED, CEXPR_FAILURE_WRONG_KIND,
     "%%NOT%% needs a truth value, not a number", 41, 0},
    {"%%LVF_t%% %%GT%% 0", CEXPR_FAILED, CEXPR_FAILURE_WRONG_KIND, NULL, 0, 0},
    {"%%LVF_truth%% %%GT%% 0", CEXPR_FAILED, CEXPR_FAILURE_WRONG_KIND, NULL, 0, 0},
    {"1 2", CEXPR_FAILED, CEXPR_FAILURE_LEFTOVER_TOKENS,
     "the expression is complete before 2; the tokens from there on were not evaluated", 80, 1},
};

static void test_evaluate_table(void) {
    size_t i;
    for (i = 0; i < sizeof evaluate_cases / sizeof evaluate_cases[0]; ++i) {
        const struct evaluate_case* c = &evaluate_cases[i];
        /* strlen is enough because no program text in the table holds a NUL; the one in the result
           comes from the value of LBT_nul. */
        cexpr_program* program = compile(c->text, strlen(c->text));
        const char* bytes = NULL;
        size_t length = 0;
        int32_t got = -9;
        double number = 0;
        char formatted[32];
        EXPECT(cexpr_evaluate(program, shared_values,
                              sizeof shared_values / sizeof shared_values[0], result) == c->status);
        if (c->status == CEXPR_OK) {
            EXPECT(kind_of(result) == c->kind_or_failure);
            if (c->kind_or_failure == CEXPR_KIND_TEXT) {
                EXPECT(cexpr_result_text(result, &bytes, &length) == CEXPR_OK);
                /* The lengths are compared first, so memcmp never reads beyond the expected bytes. */
                EXPECT(length == c->value_length &&
                       memcmp(bytes, c->value_or_message, length) == 0);
                EXPECT(bytes[length] == '\0');
            } else {
                /* A value in this table that is not a text is a number; it is compared through its
                   formatted text, so the table needs no field for doubles. */
                EXPECT(cexpr_result_number(result, &number) == CEXPR_OK);
                EXPECT(cexpr_format_number(number, formatted, sizeof formatted, NULL) == CEXPR_OK);
                EXPECT(strcmp(formatted, c->value_or_message) == 0);
            }
        } else {
            EXPECT(cexpr_result_failure(result, &got) == CEXPR_OK && got == c->kind_or_failure);
            EXPECT(cexpr_result_token(result, &got) == CEXPR_OK && got == c->token);
            if (c->value_or_message != NULL) {
                EXPECT(cexpr_result_message(result, &bytes, &length) == CEXPR_OK);
                EXPECT(length == c->value_length &&
                       memcmp(bytes, c->value_or_message, length) == 0);
            }
            /* The position may be left null by a caller who wants only the code. */
            EXPECT(cexpr_result_record(result, &got, NULL) == CEXPR_OK);
            /* Leftover tokens have their own code in the record, 5; the other evaluation failures
               in the table give 4. */
            EXPECT(got == (c->kind_or_failure == CEXPR_FAILURE_LEFTOVER_TOKENS ? 5 : 4));
        }
        cexpr_program_free(program);
    }
}

static void test_compile_failure(void) {
    /* Starts as its own address, which is not null, so the null found below must have been written
       by the failed compile. */
    cexpr_program* program = (cexpr_program*)&program;
    int32_t got = -9;
    int32_t position = -9;
    cexpr_span span;
    const char* message = NULL;
    size_t length = 0;
    EXPECT(cexpr_compile(TEXT("%%OBRA%% 1"), &program, result) == CEXPR_FAILED);
    EXPECT(program == NULL);
    EXPECT(cexpr_result_failure(result, &got) == CEXPR_OK && got == CEXPR_FAILURE_SYNTAX);
    EXPECT(cexpr_result_record(result, &got, &position) == CEXPR_OK && got == 2 && position == 10);
    /* A text that did not compile has no token to point at; the span alone gives the place. */
    EXPECT(cexpr_result_token(result, &got) == CEXPR_OK && got == -1);
    /* An empty span at the end of the 10 bytes: nothing wrong stands there, something is lacking. */
    EXPECT(cexpr_result_span(result, &span) == CEXPR_OK && span.start == 10 && span.end == 10);
    EXPECT(cexpr_result_message(result, &message, &length) == CEXPR_OK &&
           same_bytes(message, length,
                      "a closing bracket %%CBRA%% was expected before the end of the text"));
    /* Without a result to hold it, the failure is only the status. */
    EXPECT(cexpr_compile(TEXT("1 %%ADD%%"), &program, NULL) == CEXPR_FAILED && program == NULL);
}

static void test_program_variables(void) {
    cexpr_program* program = compile(TEXT("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% "
                                          "%%auto%% %%AND%% %%LVF_speed%% %%LT%% 9"));
    cexpr_program_variable v;
    v.size = sizeof v;
    /* LVF_speed is used twice and listed once. */
    EXPECT(cexpr_program_variable_count(program) == 2);
    EXPECT(cexpr_program_variable_at(program, 0, &v) == CEXPR_OK);
    /* The kind of value each variable needs follows from how its name begins: a number for LVF_, a
       text for LBT_. */
    EXPECT(same_bytes(v.name, v.name_length, "LVF_speed") && v.kind == CEXPR_KIND_NUMBER);
    EXPECT(cexpr_program_variable_at(program, 1, &v) == CEXPR_OK);
    /* The name is terminated too, so strcmp works without the length. */
    EXPECT(strcmp(v.name, "LBT_mode") == 0 && v.kind == CEXPR_KIND_TEXT);
    EXPECT(cexpr_program_variable_at(program, 2, &v) == CEXPR_E_INVALID);
    cexpr_program_free(program);
}

/* More variables than a scan serves: the sum of 40, given in reverse order; then one missing. */
static void test_many_variables(void) {
    /* An enum constant, because in C a const int could not give the static array below its size. */
    enum { count = 40 };
    /* The longest name, "LVF_v39", takes 7 bytes and its terminator. */
    static char names[count][8];
    cexpr_named_value values[count + 1];
    /* A term needs at most 20 bytes: 9 for the separator with its spaces, 4 for the delimiters and
       7 for the name. 24 for each leaves room for the terminator. */
    char* text = (char*)malloc(count * 24);
    cexpr_program* program;
    double number = 0;
    const char* message = NULL;
    size_t length = 0;
    int32_t failure = -9;
    int i;
    /* The loop appends at strlen(text), which needs a terminated string from the start. */
    text[0] = '\0';
    for (i = 0; i < count; ++i) {
        sprintf(names[i], "LVF_v%d", i);
        /* In the format, %%%% prints the two signs of one delimiter. The separator is an argument,
           not part of the format, so its signs are copied unchanged: for i = 1 this adds " %%ADD%%
           %%LVF_v1%%". */
        sprintf(text + strlen(text), "%s%%%%%s%%%%", i == 0 ? "" : " %%ADD%% ", names[i]);
        /* Filled from the back: LVF_v0 goes to place 39 and LVF_v39 to place 0, so values taken by
           position instead of by name would not match their variables. */
        memset(&values[count - 1 - i], 0, sizeof values[0]);
        values[count - 1 - i].name = names[i];
        values[count - 1 - i].name_length = strlen(names[i]);
        values[count - 1 - i].kind = CEXPR_KIND_NUMBER;
        values[count - 1 - i].number = i;
    }
    program = compile(text, strlen(text));
    EXPECT(cexpr_program_variable_count(program) == count);
    EXPECT(cexpr_evaluate(program, values, count, result) == CEXPR_OK);
    /* The numbers 0 to 39 add up to 780. */
    EXPECT(cexpr_result_number(result, &number) == CEXPR_OK && number == count * (count - 1) / 2);
    /* A name given again later keeps its first value. */
    values[count] = values[count - 1 - 5];
    /* The extra entry is a second LVF_v5, copied from place 34. If it won over the first, the sum
       would be 1775 instead of 780. */
    values[count].number = 1000;
    EXPECT(cexpr_evaluate(program, values, count + 1, result) == CEXPR_OK);
    EXPECT(cexpr_result_number(result, &number) == CEXPR_OK && number == count * (count - 1) / 2);
    /* Place 22 holds LVF_v17. With another name there, the count of values is still 40 but that
       variable has none. */
    values[count - 1 - 17].name = "LVF_other";
    values[count - 1 - 17].name_length = 9;
    EXPECT(cexpr_evaluate(program, values, count, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_message(result, &message, &length) == CEXPR_OK &&
           same_bytes(message, length, "unknown variable LVF_v17"));
    /* A value with a kind that does not exist is refused; the result then holds nothing. */
    values[count - 1 - 17].name = names[17];
    /* The name is put right again, so that the kind changed on the next line is the only reason
       for the refusal. */
    values[count - 1 - 17].name_length = strlen(names[17]);
    values[3].kind = 7;
    EXPECT(cexpr_evaluate(program, values, count, result) == CEXPR_E_INVALID);
    EXPECT(cexpr_result_has_value(result) == 0 &&
           cexpr_result_failure(result, &failure) == CEXPR_E_KIND);
    cexpr_program_free(program);
    free(text);
}

/* Steers `resolve` from the test and counts its calls. It is cleared before each evaluation, since
   a count left from the last run would move the call at which it stops. */
struct resolver_state {
    int calls;
    int stop_at; /* 0: never */
    int bad_kind;
};

/* Answers by its return value: 1 for a value supplied, 0 for a name it does not know, negative to
   stop the evaluation. */
static int resolve(void* user, const char* name, size_t length, cexpr_value* value) {
    struct resolver_state* s = (struct resolver_state*)user;
    ++s->calls;
    /* The library fills in the size before it calls, so a resolver can tell which fields it may
       write. */
    EXPECT(value->size == sizeof(cexpr_value));
    /* Calls are counted from 1, so a stop_at of 0 never matches. */
    if (s->calls == s->stop_at) {
        return -1;
    }
    if (same_bytes(name, length, "LVF_speed")) {
        /* 9 is no kind of value; the evaluation has to refuse it even though the resolver reports
           success. */
        value->kind = s->bad_kind ? 9 : CEXPR_KIND_NUMBER;
        value->number = 3.5;
        return 1;
    }
    if (same_bytes(name, length, "LBT_mode")) {
        /* The bytes are copied when the resolver returns: a buffer of the caller's will do. */
        static char mode[8];
        strcpy(mode, "auto");
        value->kind = CEXPR_KIND_TEXT;
        value->text = mode;
        value->text_length = 4;
        return 1;
    }
    return 0;
}

static void test_resolver(void) {
    cexpr_program* program = compile(TEXT(
        "%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%% %%AND%% %%LVF_x%% %%GT%% 1"));
    cexpr_program* known =
        compile(TEXT("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%"));
    struct resolver_state s;
    int32_t got = -9;
    memset(&s, 0, sizeof s);
    EXPECT(cexpr_evaluate_with(known, resolve, &s, result) == CEXPR_OK);
    /* Two calls for two variables: the resolver is asked once for each. */
    EXPECT(cexpr_result_truth(result, &got) == CEXPR_OK && got == 1 && s.calls == 2);
    memset(&s, 0, sizeof s);
    /* This program also uses LVF_x, for which the resolver returns 0; that is an ordinary failed
       evaluation, not an error of the call. */
    EXPECT(cexpr_evaluate_with(program, resolve, &s, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_failure(result, &got) == CEXPR_OK && got == CEXPR_FAILURE_UNKNOWN_VARIABLE);
    memset(&s, 0, sizeof s);
    s.stop_at = 2;
    EXPECT(cexpr_evaluate_with(known, resolve, &s, result) == CEXPR_E_STOPPED && s.calls == 2);
    /* Neither a value nor a failure: the unknown variable reported by the evaluation before must
       not still be readable after a stopped one. */
    EXPECT(cexpr_result_has_value(result) == 0 &&
           cexpr_result_failure(result, &got) == CEXPR_E_KIND);
    memset(&s, 0, sizeof s);
    s.bad_kind = 1;
    EXPECT(cexpr_evaluate_with(known, resolve, &s, result) == CEXPR_E_INVALID);
    /* The program is as it was. */
    memset(&s, 0, sizeof s);
    EXPECT(cexpr_evaluate_with(known, resolve, &s, result) == CEXPR_OK);
    cexpr_program_free(program);
    cexpr_program_free(known);
}

/* Values in the program's order: an array (read with its first element's size as the stride, so
   a later version's longer elements work), and a values handle kept between evaluations. */
static void test_positional_values(void) {
    /* An array element of a later version, 8 bytes longer than the struct known here. */
    struct {
        cexpr_value v;
        unsigned char later[8];
    } grown[2];
    cexpr_program* program =
        compile(TEXT("%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%"));
    cexpr_values* values = NULL;
    cexpr_value v;
    int32_t truth = -1;
    int32_t failure = -1;
    memset(grown, 0, sizeof grown);
    /* The first element's size is the distance to the second. Stepping by sizeof(cexpr_value)
       instead would land in `later` and not on the text value. */
    grown[0].v.size = sizeof grown[0];
    grown[0].v.kind = CEXPR_KIND_NUMBER;
    grown[0].v.number = 3.5;
    grown[1].v.size = sizeof grown[1];
    grown[1].v.kind = CEXPR_KIND_TEXT;
    grown[1].v.text = "auto";
    grown[1].v.text_length = 4;
    EXPECT(cexpr_evaluate_values(program, &grown[0].v, 2, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 1);
    /* Past the count, a variable is unknown. */
    EXPECT(cexpr_evaluate_values(program, &grown[0].v, 1, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_UNKNOWN_VARIABLE);
    /* One byte less than the known struct: its last field would not be whole, so the array is
       refused before any value is used. */
    grown[0].v.size = sizeof(cexpr_value) - 1;
    EXPECT(cexpr_evaluate_values(program, &grown[0].v, 2, result) == CEXPR_E_INVALID);

    EXPECT(cexpr_values_new(&values) == CEXPR_OK);
    EXPECT(cexpr_values_resize(values, 2) == CEXPR_OK && cexpr_values_count(values) == 2);
    memset(&v, 0, sizeof v);
    v.size = sizeof v;
    v.kind = CEXPR_KIND_NUMBER;
    v.number = 4;
    /* The handle keeps a copy, so `v` is free to be filled again for the next place. */
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    /* The second place still holds the number 0, which the text variable refuses. */
    EXPECT(cexpr_evaluate_prepared(program, values, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_WRONG_KIND);
    v.kind = CEXPR_KIND_TEXT;
    v.text = "auto";
    v.text_length = 4;
    EXPECT(cexpr_values_set(values, 1, &v) == CEXPR_OK);
    /* Two places were made, so index 2 is out of range; a set does not enlarge the list. */
    EXPECT(cexpr_values_set(values, 2, &v) == CEXPR_E_INVALID);
    /* The evaluation that failed above already made the handle's bindings for this program, so
       this succeeds only if the set also reached those bindings. */
    EXPECT(cexpr_evaluate_prepared(program, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 1);
    /* `text` still points to the old string; a number's text is not looked at. */
    v.kind = CEXPR_KIND_NUMBER;
    v.number = 2;
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(program, values, result) == CEXPR_OK);
    /* 2 is not above 3, so the answer changes to false although the mode still matches. */
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 0);
    cexpr_values_free(values);
    cexpr_program_free(program);
}

/* The shared handles are made before the first test and freed after the last. */
int main(void) {
    EXPECT(cexpr_checker_new(&checker) == CEXPR_OK && checker != NULL);
    EXPECT(cexpr_result_new(&result) == CEXPR_OK && result != NULL);
    test_version();
    test_check_table();
    test_struct_sizes();
    test_arguments();
    test_tokens();
    test_variables();
    test_names();
    test_format_number();
    test_readme_examples();
    test_evaluate_table();
    test_compile_failure();
    test_program_variables();
    test_many_variables();
    test_resolver();
    test_positional_values();
    cexpr_result_free(result);
    cexpr_checker_free(checker);
    /* The exit status comes from the expectations recorded along the way, since a failed one does
       not end the run. */
    return expect_finish();
}
