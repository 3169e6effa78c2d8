/* Declared variables through the C interface, from C99: loading from a file and from JSON in
   memory, the source's diagnostics (partial loads, sources that cannot be used), a checker's
   findings (severities, strict, suggestions, texts with a syntax error), a checker that outlives
   its declarations, compiling against declarations, and the argument errors. Built without the
   loader, the loaders must say so. The first argument is examples/cexpr.json. The shared table of
   findings is read by declarations_table_test.c.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

#include "expect.h"

/* Expands to two arguments, the text and its length without the terminator: TEXT("1") passes "1"
   and 1. It needs a literal or an array, as sizeof a pointer would not give the length. */
#define TEXT(s) s, sizeof(s) - 1

/* One checker serves the tests in turn, so declarations left on it would reach the next test.
   Those that attach a set take it off again with a null before they return. */
static cexpr_checker* checker;

#if CEXPR_C_TEST_DECLARATIONS

/* A load that ends in CEXPR_FAILED still hands back an object, which holds the diagnostics. The
   caller frees it whatever the status. */
static cexpr_decls* from_json(const char* json, int expected_status) {
    cexpr_decls* d = NULL;
    EXPECT(cexpr_decls_from_json(json, strlen(json), "project.json", &d) == expected_status);
    EXPECT(d != NULL);
    return d;
}

/* The size is set after the memset, which would otherwise clear it; the call needs it to know how
   large the caller's struct is. */
static cexpr_file_diagnostic file_diagnostic(const cexpr_decls* d, size_t index) {
    cexpr_file_diagnostic f;
    memset(&f, 0, sizeof f);
    f.size = sizeof f;
    EXPECT(cexpr_decls_diagnostic_at(d, index, &f) == CEXPR_OK);
    return f;
}

/* Reads from the shared checker, so it describes the latest cexpr_check, and a later check
   replaces what it would return. */
static cexpr_diagnostic finding(size_t index) {
    cexpr_diagnostic f;
    memset(&f, 0, sizeof f);
    f.size = sizeof f;
    EXPECT(cexpr_checker_diagnostic_at(checker, index, &f) == CEXPR_OK);
    return f;
}

static void test_file(const char* path) {
    cexpr_decls* d = NULL;
    cexpr_file_diagnostic f;
    EXPECT(cexpr_decls_load(path, &d) == CEXPR_OK);
    /* Ties the test to the example file: it must declare exactly two variables and load without a
       diagnostic. */
    EXPECT(cexpr_decls_variable_count(d) == 2 && cexpr_decls_diagnostic_count(d) == 0);
    cexpr_decls_free(d);
    /* A file that cannot be read: one diagnostic, with no place, and nothing a checker takes. */
    EXPECT(cexpr_decls_load("no/such/cexpr.json", &d) == CEXPR_FAILED);
    EXPECT(cexpr_decls_variable_count(d) == 0 && cexpr_decls_diagnostic_count(d) == 1);
    f = file_diagnostic(d, 0);
    EXPECT(f.severity == CEXPR_SEVERITY_ERROR && strcmp(f.code, "cannot_read") == 0);
    EXPECT(same_bytes(f.file, f.file_length, "no/such/cexpr.json") && f.key_length == 0);
    /* Lines and columns count from 1, so 0 stands for no place. */
    EXPECT(f.start.line == 0 && f.start.column == 0);
    EXPECT(cexpr_checker_set_decls(checker, d) == CEXPR_E_INVALID);
    cexpr_decls_free(d);
}

static void test_partial_load(void) {
    /* Each problem on its member, with its place; the rest loads. */
    cexpr_decls* d = from_json("{\"variables\": {\"speed\": {},\n"
                               "  \"LVF_a\": {\"doc\": 3}}, \"strikt\": true}",
                               CEXPR_OK);
    cexpr_file_diagnostic f;
    /* Only "speed" is dropped. LVF_a stays declared although its doc is bad, which gives one
       variable beside three diagnostics. */
    EXPECT(cexpr_decls_variable_count(d) == 1 && cexpr_decls_diagnostic_count(d) == 3);
    f = file_diagnostic(d, 0);
    EXPECT(f.severity == CEXPR_SEVERITY_ERROR && strcmp(f.code, "bad_name") == 0);
    EXPECT(same_bytes(f.key, f.key_length, "/variables/speed"));
    EXPECT(same_bytes(f.file, f.file_length, "project.json"));
    /* The offset counts from 0 and the column from 1. The quoted name "speed" fills offsets 15 to
       21, and the end is one past it: 22, column 23. */
    EXPECT(f.start.offset == 15 && f.start.line == 1 && f.start.column == 16);
    EXPECT(f.end.offset == 22 && f.end.line == 1 && f.end.column == 23);
    EXPECT(same_bytes(f.message, f.message_length,
                      "\"speed\" has no variable prefix (LVF_, GVF_, LBB_, GBB_, LBT_ or GBT_); "
                      "the variable is not declared"));
    EXPECT(f.message[f.message_length] == '\0' && f.key[f.key_length] == '\0');
    f = file_diagnostic(d, 1);
    /* Here the place is that of the value, the 3 in column 20 of the second line, whereas a bad
       name is marked at the member's key. */
    EXPECT(strcmp(f.code, "bad_doc") == 0 && f.start.line == 2 && f.start.column == 20);
    EXPECT(same_bytes(f.key, f.key_length, "/variables/LVF_a/doc"));
    f = file_diagnostic(d, 2);
    EXPECT(f.severity == CEXPR_SEVERITY_WARNING && strcmp(f.code, "unknown_key") == 0);
    /* The valid indices are 0 to 2; an index equal to the count is already refused. */
    EXPECT(cexpr_decls_diagnostic_at(d, 3, &f) == CEXPR_E_INVALID);
    cexpr_decls_free(d);
}

static void test_unusable_sources(void) {
    /* The first text breaks off after the colon, and the last holds the byte 0xFF, which UTF-8
       does not allow. Valid JSON of the wrong shape gets codes of its own. */
    static const struct {
        const char* json;
        const char* code;
    } cases[] = {{"{\"variables\": ", "not_json"},
                 {"[1]", "not_an_object"},
                 {"{\"strict\": true}", "no_variables"},
                 {"{\"variables\": {\"LVF_\xff\": {}}}", "not_json"}};
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        cexpr_decls* d = from_json(cases[i].json, CEXPR_FAILED);
        cexpr_file_diagnostic f;
        EXPECT(cexpr_decls_diagnostic_count(d) == 1);
        f = file_diagnostic(d, 0);
        EXPECT(strcmp(f.code, cases[i].code) == 0);
        /* Repeats the comparison to print which source failed, as the expectation alone does not
           tell the loop's rounds apart. */
        if (strcmp(f.code, cases[i].code) != 0) {
            fprintf(stderr, "  %s: %s\n", cases[i].json, f.code);
        }
        /* The object exists but declares nothing usable, so the checker refuses it; it must be
           freed all the same. */
        EXPECT(cexpr_checker_set_decls(checker, d) == CEXPR_E_INVALID);
        cexpr_decls_free(d);
    }
}

static void test_findings(void) {
    cexpr_decls* d = from_json("{\"variables\": {\"LVF_speed\": {}, \"LBT_mode\": {\"values\": "
                               "[\"auto\", \"manual\"]}}}",
                               CEXPR_OK);
    cexpr_check_result r;
    cexpr_diagnostic f;
    r.size = sizeof r;
    EXPECT(cexpr_checker_set_decls(checker, d) == CEXPR_OK);
    /* The checker keeps its own reference. */
    cexpr_decls_free(d);
    /* Two misspellings in one text: the variable LVF_sped at 0 to 12, and the value atuo, which is
       not among those declared for LBT_mode, at 51 to 59. The text is valid, so the result's code
       stays CEXPR_ERR_NONE. */
    EXPECT(cexpr_check(checker, TEXT("%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%"),
                       0, &r) == CEXPR_OK);
    EXPECT(r.code == CEXPR_ERR_NONE && cexpr_checker_diagnostic_count(checker) == 2);
    f = finding(0);
    EXPECT(f.severity == CEXPR_SEVERITY_WARNING && strcmp(f.code, "unknown_variable") == 0);
    EXPECT(f.span.start == 0 && f.span.end == 12);
    EXPECT(same_bytes(f.message, f.message_length,
                      "LVF_sped is not a declared variable; did you mean LVF_speed?"));
    EXPECT(same_bytes(f.suggestion, f.suggestion_length, "%%LVF_speed%%"));
    /* The strings come with a length and are terminated as well, so C callers may use either. */
    EXPECT(f.message[f.message_length] == '\0' && f.suggestion[f.suggestion_length] == '\0');
    f = finding(1);
    EXPECT(strcmp(f.code, "unknown_value") == 0 && f.span.start == 51 && f.span.end == 59);
    EXPECT(same_bytes(f.suggestion, f.suggestion_length, "%%auto%%"));
    EXPECT(cexpr_checker_diagnostic_at(checker, 2, &f) == CEXPR_E_INVALID);
    /* Strict: errors. No suggestion: null. */
    EXPECT(cexpr_check(checker, TEXT("%%LVF_xyzzy%% %%GT%% 3"), CEXPR_CHECK_STRICT, NULL) ==
           CEXPR_OK);
    f = finding(0);
    EXPECT(f.severity == CEXPR_SEVERITY_ERROR && f.suggestion == NULL && f.suggestion_length == 0);
    /* A text with a syntax error gets unknown variables, not values; the token read past a
       complete expression is not checked. */
    EXPECT(cexpr_check(checker, TEXT("%%LBT_mode%% %%EQU%% %%x%% %%AND%% %%LVF_q%% %%GT%%"), 0,
                       &r) == CEXPR_OK);
    /* The text ends where %%GT%% needs an operand. The value x is not declared for LBT_mode
       either, yet the one finding is LVF_q, which starts at 35. */
    EXPECT(r.code == CEXPR_ERR_UNEXPECTED_TOKEN && cexpr_checker_diagnostic_count(checker) == 1);
    EXPECT(finding(0).span.start == 35);
    /* The expression is complete after the 1, so LVF_q is the token read past it: the check
       reports ended_early and no finding. */
    EXPECT(cexpr_check(checker, TEXT("1 %%LVF_q%%"), 0, &r) == CEXPR_OK && r.ended_early == 1);
    EXPECT(cexpr_checker_diagnostic_count(checker) == 0);
    /* The declarations read the tokens, but the caller did not ask for them. */
    EXPECT(cexpr_check(checker, TEXT("%%LVF_q%% %%GT%% 1"), 0, &r) == CEXPR_OK);
    /* The result still counts the three tokens, while the checker offers none without
       CEXPR_CHECK_KEEP_TOKENS. */
    EXPECT(cexpr_checker_token_count(checker) == 0 && r.token_count == 3);
    EXPECT(cexpr_check(checker, TEXT("%%LVF_q%% %%GT%% 1"), CEXPR_CHECK_KEEP_TOKENS, &r) ==
           CEXPR_OK);
    EXPECT(cexpr_checker_token_count(checker) == 3 && cexpr_checker_diagnostic_count(checker) == 1);
    /* Taken away: no findings. */
    EXPECT(cexpr_checker_set_decls(checker, NULL) == CEXPR_OK);
    /* The strict flag only raises the severity of findings; with no declarations there is nothing
       to compare with. */
    EXPECT(cexpr_check(checker, TEXT("%%LVF_q%% %%GT%% 1"), CEXPR_CHECK_STRICT, &r) == CEXPR_OK);
    EXPECT(cexpr_checker_diagnostic_count(checker) == 0);
}

/* The declarations the file says are strict give errors without the flag. */
static void test_strict_file(void) {
    cexpr_decls* d = from_json("{\"variables\": {\"LVF_speed\": {}}, \"strict\": true}", CEXPR_OK);
    EXPECT(cexpr_checker_set_decls(checker, d) == CEXPR_OK);
    EXPECT(cexpr_check(checker, TEXT("%%LVF_sped%%"), 0, NULL) == CEXPR_OK);
    /* The check ran with flags 0, so the severity can only come from the "strict" member of the
       JSON. */
    EXPECT(finding(0).severity == CEXPR_SEVERITY_ERROR);
    EXPECT(cexpr_checker_set_decls(checker, NULL) == CEXPR_OK);
    cexpr_decls_free(d);
}

static void test_sizes_and_arguments(void) {
    cexpr_decls* d = from_json("{\"variables\": {\"LVF_speed\": {}}, \"x\": 1}", CEXPR_OK);
    /* Plays a caller whose struct is larger than the library's: the extra bytes stand for fields
       the library does not know. */
    struct {
        cexpr_diagnostic f;
        unsigned char later[8];
    } grown;
    cexpr_file_diagnostic small;
    size_t i;
    /* One byte short of the struct is refused. The unknown key "x" gives the set a diagnostic at
       index 0, so the error is due to the size, not the index. */
    small.size = sizeof small - 1;
    EXPECT(cexpr_decls_diagnostic_at(d, 0, &small) == CEXPR_E_INVALID);
    EXPECT(cexpr_checker_set_decls(checker, d) == CEXPR_OK);
    EXPECT(cexpr_check(checker, TEXT("%%LVF_a%%"), 0, NULL) == CEXPR_OK);
    /* The fill makes any write past the known fields visible. It comes before the size is set,
       which it would overwrite. */
    memset(&grown, 0xAB, sizeof grown);
    grown.f.size = sizeof grown;
    EXPECT(cexpr_checker_diagnostic_at(checker, 0, &grown.f) == CEXPR_OK);
    /* The caller's size is left as it was, and %%LVF_a%% is 9 bytes long, which shows that the
       known fields were filled. */
    EXPECT(grown.f.size == sizeof grown && grown.f.span.end == 9);
    for (i = 0; i < sizeof grown.later; ++i) {
        EXPECT(grown.later[i] == 0xAB);
    }
    EXPECT(cexpr_checker_set_decls(checker, NULL) == CEXPR_OK);
    cexpr_decls_free(d);
    /* Any non-null address will do; it is never followed. Were d null beforehand, the check below
       could not tell whether the failed call had set it. */
    d = (cexpr_decls*)&i; /* must be overwritten */
    EXPECT(cexpr_decls_from_json(NULL, 3, NULL, &d) == CEXPR_E_INVALID && d == NULL);
    EXPECT(cexpr_decls_from_json("{}", 2, NULL, NULL) == CEXPR_E_INVALID);
    EXPECT(cexpr_decls_load(NULL, &d) == CEXPR_E_INVALID && d == NULL);
    /* A null name is the empty one; a null text of length 0 is the empty text, not JSON. */
    EXPECT(cexpr_decls_from_json(NULL, 0, NULL, &d) == CEXPR_FAILED);
    EXPECT(file_diagnostic(d, 0).file_length == 0);
    cexpr_decls_free(d);
    /* Null handles are accepted by the counts, which give 0, and by the free function, which does
       nothing; only attaching to a null checker is an error. */
    EXPECT(cexpr_checker_set_decls(NULL, NULL) == CEXPR_E_INVALID);
    EXPECT(cexpr_checker_diagnostic_count(NULL) == 0 && cexpr_decls_diagnostic_count(NULL) == 0);
    EXPECT(cexpr_decls_variable_count(NULL) == 0);
    cexpr_decls_free(NULL);
}

/* Compiling against declarations: the first undeclared use fails with its token and span and the
   suggestion in the message; a syntax error comes first; a declared text evaluates as usual; the
   token read past a complete expression is not checked. */
static void test_compile_declared(void) {
    cexpr_decls* d = from_json("{\"variables\": {\"LVF_speed\": {}, \"GVF_limit\": {}}}", CEXPR_OK);
    /* Kept until the end of the test to show that compiling refuses declarations that failed to
       load. */
    cexpr_decls* unusable = from_json("[]", CEXPR_FAILED);
    cexpr_program* program = NULL;
    cexpr_result* result = NULL;
    cexpr_span span;
    /* Starting values that no expected result matches, so an output left unwritten fails the
       comparison. */
    int32_t failure = -1;
    int32_t token = -1;
    const char* message = NULL;
    size_t length = 0;
    double number = 0;
    EXPECT(cexpr_result_new(&result) == CEXPR_OK);
    EXPECT(cexpr_compile_declared(TEXT("%%LVF_speed%% %%ADD%% %%GVF_limt%% %%ADD%% %%LVF_x%%"), d,
                                  &program, result) == CEXPR_FAILED);
    EXPECT(program == NULL);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_UNKNOWN_VARIABLE);
    /* Tokens count from 0: LVF_speed, ADD, then GVF_limt as 2, at bytes 22 to 34. LVF_x is
       undeclared too but comes later, so it is not the one reported. */
    EXPECT(cexpr_result_token(result, &token) == CEXPR_OK && token == 2);
    EXPECT(cexpr_result_span(result, &span) == CEXPR_OK && span.start == 22 && span.end == 34);
    EXPECT(cexpr_result_message(result, &message, &length) == CEXPR_OK);
    EXPECT(strstr(message, "did you mean GVF_limit?") != NULL);
    /* LVF_x is undeclared and ADD lacks its right operand; the failure reported is the syntax one. */
    EXPECT(cexpr_compile_declared(TEXT("%%LVF_x%% %%ADD%%"), d, &program, result) == CEXPR_FAILED);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK && failure == CEXPR_FAILURE_SYNTAX);
    EXPECT(cexpr_compile_declared(TEXT("%%LVF_speed%% %%ADD%% 1 %%LVF_x%%"), d, &program, result) ==
           CEXPR_OK);
    EXPECT(program != NULL);
    {
        cexpr_named_value speed;
        memset(&speed, 0, sizeof speed);
        speed.name = "LVF_speed";
        speed.name_length = 9;
        speed.kind = CEXPR_KIND_NUMBER;
        speed.number = 2;
        /* Compiling accepted the leftover LVF_x; evaluating does not. The value for LVF_speed is
           supplied so that a missing one cannot be the cause. */
        EXPECT(cexpr_evaluate(program, &speed, 1, result) == CEXPR_FAILED);
        EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
               failure == CEXPR_FAILURE_LEFTOVER_TOKENS);
    }
    cexpr_program_free(program);
    EXPECT(cexpr_compile_declared(TEXT("%%LVF_speed%% %%ADD%% 1"), d, &program, NULL) == CEXPR_OK);
    /* Being declared gives a variable no value: evaluated without one, the program fails. */
    EXPECT(cexpr_evaluate(program, NULL, 0, result) == CEXPR_FAILED);
    cexpr_program_free(program);
    EXPECT(cexpr_compile_declared(TEXT("2 %%MULT%% 3"), d, &program, NULL) == CEXPR_OK);
    EXPECT(cexpr_evaluate(program, NULL, 0, result) == CEXPR_OK);
    EXPECT(cexpr_result_number(result, &number) == CEXPR_OK && number == 6);
    cexpr_program_free(program);
    program = (cexpr_program*)&failure; /* must be overwritten */
    /* Null declarations are an error here, unlike in cexpr_checker_set_decls, where null takes
       them away. */
    EXPECT(cexpr_compile_declared(TEXT("1"), NULL, &program, NULL) == CEXPR_E_INVALID);
    EXPECT(program == NULL);
    EXPECT(cexpr_compile_declared(TEXT("1"), unusable, &program, NULL) == CEXPR_E_INVALID);
    EXPECT(cexpr_compile_declared(NULL, 1, d, &program, NULL) == CEXPR_E_INVALID);
    EXPECT(cexpr_compile_declared(TEXT("1"), d, NULL, NULL) == CEXPR_E_INVALID);
    cexpr_result_free(result);
    cexpr_decls_free(unusable);
    cexpr_decls_free(d);
}

#else

/* A build without the loader: the functions are there and say so. */
static void test_unsupported(void) {
    /* The address of checker serves only as a non-null start, so that the null checks below prove
       the outputs were written. */
    cexpr_decls* d = (cexpr_decls*)&checker;
    cexpr_program* program = (cexpr_program*)&checker;
    EXPECT(cexpr_decls_from_json(TEXT("{}"), NULL, &d) == CEXPR_E_UNSUPPORTED && d == NULL);
    EXPECT(cexpr_decls_load("cexpr.json", &d) == CEXPR_E_UNSUPPORTED && d == NULL);
    EXPECT(cexpr_checker_set_decls(checker, NULL) == CEXPR_OK);
    EXPECT(cexpr_checker_diagnostic_count(checker) == 0);
    /* The declarations are null here too, but the missing loader decides the status:
       CEXPR_E_UNSUPPORTED, not CEXPR_E_INVALID. */
    EXPECT(cexpr_compile_declared(TEXT("1"), NULL, &program, NULL) == CEXPR_E_UNSUPPORTED);
    EXPECT(program == NULL);
}

#endif

int main(int argc, char** argv) {
    /* The path is required in both builds, even though the one without the loader does not read
       it, so the test can be started the same way. */
    if (argc != 2) {
        fprintf(stderr, "usage: %s examples/cexpr.json\n", argv[0]);
        return 2;
    }
    /* Has to come before the tests, which use this checker without creating one. */
    EXPECT(cexpr_checker_new(&checker) == CEXPR_OK);
#if CEXPR_C_TEST_DECLARATIONS
    test_file(argv[1]);
    test_partial_load();
    test_unusable_sources();
    test_findings();
    test_strict_file();
    test_sizes_and_arguments();
    test_compile_declared();
#else
    (void)argv;
    test_unsupported();
#endif
    cexpr_checker_free(checker);
    return expect_finish();
}
