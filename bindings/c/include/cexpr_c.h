/* cexpr_c: the C interface of cexpr, for hosts that cannot call C++ (C, Rust, Go, C#, Java,
   Swift). It checks expression texts ("%%LVF_speed%% %%GT%% 3") with the core library, lists their
   tokens and variables, checks them against a project's declared variables, and compiles and
   evaluates them with the evaluator component. Every answer is the one the C++ library and the
   cexpr tool give for the same text.

   Conventions:
    - Texts are bytes with an explicit length: NUL and bytes that are not UTF-8 pass through. A
      null text pointer is the empty text when the length is 0.
    - Objects are opaque handles, made by a *_new or cexpr_compile call and released by the
      matching *_free call (which accepts NULL).
    - Functions return a status: CEXPR_OK (0), CEXPR_FAILED (1) where a compile or an evaluation
      ends in a failure that the result holds, or a negative CEXPR_E_* code. No C++ exception
      leaves the library: each becomes a code (running out of memory is CEXPR_E_NO_MEMORY).
    - Result structs begin with their size: the caller sets `size` to sizeof the struct it was
      compiled with, and the library fills the fields that fit, so later versions may add fields
      at the end. A size smaller than this version's struct is CEXPR_E_INVALID. Structs that the
      library hands to a callback carry the library's own size.
    - Spans are byte offsets [start, end) into the text the caller gave.
    - Thread safety is stated at each function. In short: a checker and a result are used by one
      thread at a time; a program and declarations are immutable and any number of threads may
      use them at once; the functions that take no handle may run on any number of threads.

   The header is C89 with <stddef.h> and <stdint.h>, and C++ can include it too.

   SPDX-License-Identifier: MIT */
#ifndef CEXPR_C_H
#define CEXPR_C_H

#include <stddef.h>
#include <stdint.h>

/* The version of the library, the same as the core's (cexpr.h). The shared library's SONAME
   carries the major number. */
#define CEXPR_C_VERSION_MAJOR 1
#define CEXPR_C_VERSION_MINOR 0
#define CEXPR_C_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(CEXPR_C_BUILDING_LIBRARY)
#define CEXPR_C_API __declspec(dllexport)
#elif defined(CEXPR_C_STATIC)
#define CEXPR_C_API
#else
#define CEXPR_C_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define CEXPR_C_API __attribute__((visibility("default")))
#else
#define CEXPR_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
#define CEXPR_OK 0
#define CEXPR_FAILED 1 /* the compile or evaluation failed; the result says how */
/* A null handle or pointer, a struct size too small, an index past the end, or a text pointer
   null with a length. */
#define CEXPR_E_INVALID (-1)
#define CEXPR_E_NO_MEMORY (-2) /* an allocation failed; the handles stay usable */
#define CEXPR_E_TOO_LONG (-3)  /* a text longer than INT32_MAX bytes */
#define CEXPR_E_STOPPED (-4)   /* a callback stopped the run */
#define CEXPR_E_KIND (-5)      /* a result read as what it does not hold */
#define CEXPR_E_INTERNAL (-6)  /* any other failure inside the library */
/* This build of the library has no loader of declarations (it was built without nlohmann-json). */
#define CEXPR_E_UNSUPPORTED (-7)

/* The core's error codes (C_Expr_Error::C_Expr_ErrorType). Codes 1 and 3 are never reported. */
#define CEXPR_ERR_NONE 0
#define CEXPR_ERR_NOT_EXPECTED 1
#define CEXPR_ERR_CBRA_EXPECTED 2
#define CEXPR_ERR_OBRA_EXPECTED 3
#define CEXPR_ERR_TYPE_MISMATCH 4
#define CEXPR_ERR_UNEXPECTED_TOKEN 5
#define CEXPR_ERR_WORD_DELIMITER 6
#define CEXPR_ERR_NUMBER_FORMAT 7

/* Token kinds (C_Expr_Tokens): 0 to 18 are the operators, in the order of their keywords. */
#define CEXPR_TOKEN_MULT 0
#define CEXPR_TOKEN_DIV 1
#define CEXPR_TOKEN_IMULT 2
#define CEXPR_TOKEN_IDIV 3
#define CEXPR_TOKEN_MOD 4
#define CEXPR_TOKEN_ADD 5
#define CEXPR_TOKEN_SUB 6
#define CEXPR_TOKEN_EQU 7
#define CEXPR_TOKEN_DIFF 8
#define CEXPR_TOKEN_GT 9
#define CEXPR_TOKEN_LT 10
#define CEXPR_TOKEN_LE 11
#define CEXPR_TOKEN_GE 12
#define CEXPR_TOKEN_AND 13
#define CEXPR_TOKEN_OR 14
#define CEXPR_TOKEN_XOR 15
#define CEXPR_TOKEN_NOT 16
#define CEXPR_TOKEN_OBRA 17
#define CEXPR_TOKEN_CBRA 18
#define CEXPR_TOKEN_NUMVAR 19
#define CEXPR_TOKEN_TEXTVAR 20
#define CEXPR_TOKEN_NUMBER 21
#define CEXPR_TOKEN_TEXT 22

/* Variable kinds (C_Expr_TokensVarType): the prefixes LVF_, GVF_, LBB_, LBT_, GBB_, GBT_. */
#define CEXPR_VARTYPE_LVF 0
#define CEXPR_VARTYPE_GVF 1
#define CEXPR_VARTYPE_LBB 2
#define CEXPR_VARTYPE_LBT 3
#define CEXPR_VARTYPE_GBB 4
#define CEXPR_VARTYPE_GBT 5
#define CEXPR_VARTYPE_NONE 6

/* Kinds of values. */
#define CEXPR_KIND_NUMBER 0
#define CEXPR_KIND_TEXT 1
#define CEXPR_KIND_TRUTH 2

/* Kinds of failure (cexpr_eval::Failure). */
#define CEXPR_FAILURE_SYNTAX 0           /* the core rejects the text (compile only) */
#define CEXPR_FAILURE_UNKNOWN_VARIABLE 1 /* no value for a variable the evaluation needs */
#define CEXPR_FAILURE_DIVISION_BY_ZERO 2
#define CEXPR_FAILURE_WRONG_KIND 3      /* an operand or a variable's value of the wrong kind */
#define CEXPR_FAILURE_LEFTOVER_TOKENS 4 /* a token after a complete expression ("1 2") */
#define CEXPR_FAILURE_NOT_A_NUMBER 5    /* the result, or a number joined to a text, is NaN */

/* Bytes [start, end) of a text. */
typedef struct cexpr_span {
    int32_t start;
    int32_t end;
} cexpr_span;

/* The version, "1.0.0", as a static string; any thread. */
CEXPR_C_API const char* cexpr_version(void);
/* MAJOR * 10000 + MINOR * 100 + PATCH of the library loaded; any thread. */
CEXPR_C_API uint32_t cexpr_version_number(void);

/* Names as a host developer writes them ("ERR_CBRA_EXPECTED", "TOKEN_NUMVAR", "VARTYPE_LVF"),
   and the prefix of a variable kind ("LVF_", "" for CEXPR_VARTYPE_NONE); static strings, any
   thread. An unknown value gives "ERR_UNKNOWN", "TOKEN_UNKNOWN", "VARTYPE_UNKNOWN" or "". */
CEXPR_C_API const char* cexpr_code_name(int32_t code);
CEXPR_C_API const char* cexpr_token_name(int32_t kind);
CEXPR_C_API const char* cexpr_var_type_name(int32_t var_type);
CEXPR_C_API const char* cexpr_var_prefix(int32_t var_type);

/* The shortest text that reads back as the same double, as the evaluator and the tool print
   numbers ("100000", "0.1", "1e+21", "inf"). Writes at most `capacity` bytes and a NUL when they
   fit, and sets *length (if not null) to the length without the NUL; CEXPR_E_INVALID when the
   buffer is too small (*length then says how much is needed). Any thread. */
CEXPR_C_API int cexpr_format_number(double number, char* buffer, size_t capacity, size_t* length);

/* The record alone, as C_Expr_ExpressionCheck gives it but for a text with a length: the code
   and the byte position (-1 for a well-formed text). Nothing else is kept, so this is the
   cheapest check. Any thread. */
CEXPR_C_API int cexpr_check_record(const char* text, size_t length, int32_t* code,
                                   int32_t* position);

/* A checker holds what one check found: the record, its message, the early end, the variables
   and, when asked, every token. It keeps its memory from one check to the next. One thread at a
   time; distinct checkers share nothing. */
typedef struct cexpr_checker cexpr_checker;

/* Making and freeing a checker: any thread. */
CEXPR_C_API int cexpr_checker_new(cexpr_checker** checker);
CEXPR_C_API void cexpr_checker_free(cexpr_checker* checker);

/* What a check found. */
typedef struct cexpr_check_result {
    size_t size;         /* set by the caller: sizeof(cexpr_check_result) */
    int32_t code;        /* CEXPR_ERR_*; CEXPR_ERR_NONE for a well-formed text */
    int32_t position;    /* the error's byte position, -1 for a well-formed text */
    const char* name;    /* the code's name, static */
    const char* message; /* for people, NUL-terminated; kept by the checker until its next check */
    size_t message_length;
    /* The offending token of an error (codes 2, 4, 5: the token where it was found, empty at
       the position at the end of the text; 6: the malformed word; 7: the malformed number);
       {-1, -1} for a well-formed text. */
    cexpr_span offending;
    /* For a well-formed text whose expression is complete before the text ends: 1, the index of
       the token at which it ended (read but not part of it; the text after it was not read) and
       that token's span. Otherwise 0, -1 and {-1, -1}. */
    int32_t ended_early;
    int32_t reserved; /* 0 */
    int64_t ended_at;
    cexpr_span ended_at_span;
    /* How many tokens were read and delivered. */
    uint64_t token_count;
} cexpr_check_result;

/* One token as an evaluator receives it. */
typedef struct cexpr_token {
    size_t size;
    uint64_t index;          /* from 0, in text order */
    int32_t kind;            /* CEXPR_TOKEN_* */
    int32_t var_type;        /* CEXPR_VARTYPE_*: a variable's prefix; for others see cexpr.h */
    cexpr_span span;         /* as written: a word with its %% delimiters */
    cexpr_span text;         /* what is delivered: without delimiters, a variable without prefix */
    int32_t ends_expression; /* 1 for the token read past a complete expression */
    int32_t reserved;        /* 0 */
} cexpr_token;

/* A variable the expression uses (the token read past a complete expression does not count). */
typedef struct cexpr_variable {
    size_t size;
    int32_t kind;     /* CEXPR_TOKEN_NUMVAR or CEXPR_TOKEN_TEXTVAR */
    int32_t var_type; /* CEXPR_VARTYPE_* of its prefix */
    cexpr_span name;  /* its full name, prefix included ("LVF_speed"), in the text */
} cexpr_variable;

/* Flags of cexpr_check. */
#define CEXPR_CHECK_KEEP_TOKENS 1u /* keep every token, for cexpr_checker_token_at */
/* The findings against the checker's declarations are errors, whatever the declarations say (see
   cexpr_checker_set_decls); without declarations the flag changes nothing. */
#define CEXPR_CHECK_STRICT 2u

/* Checks the text and keeps what it found in the checker, replacing the previous check's; fills
   *result when it is not null. CEXPR_OK whether the text is well formed or not: the code says.
   A checker given declarations also checks the text against them (cexpr_checker_diagnostic_at).
   Flags other than those above are reserved (CEXPR_E_INVALID). One thread at a time per
   checker. */
CEXPR_C_API int cexpr_check(cexpr_checker* checker, const char* text, size_t length, unsigned flags,
                            cexpr_check_result* result);

/* The last check's answers, read again. The tokens are there when it kept them (otherwise the
   count is 0); the variables always, each once, in order of first use. Any number of threads at
   once while no check runs on the checker. */
CEXPR_C_API int cexpr_checker_result(const cexpr_checker* checker, cexpr_check_result* result);
CEXPR_C_API size_t cexpr_checker_token_count(const cexpr_checker* checker);
CEXPR_C_API int cexpr_checker_token_at(const cexpr_checker* checker, size_t index,
                                       cexpr_token* token);
CEXPR_C_API size_t cexpr_checker_variable_count(const cexpr_checker* checker);
CEXPR_C_API int cexpr_checker_variable_at(const cexpr_checker* checker, size_t index,
                                          cexpr_variable* variable);

/* Receives the tokens one by one: return 0 to go on, anything else to stop (the call then
   returns CEXPR_E_STOPPED). The token is valid during the call. Callbacks must not throw or
   unwind; a C++ exception from one ends the call with CEXPR_E_INTERNAL. */
typedef int (*cexpr_token_callback)(void* user, const cexpr_token* token);

/* Checks the text keeping every token, then hands each to the callback in order. The checker
   keeps the check as cexpr_check does. One thread at a time per checker. */
CEXPR_C_API int cexpr_tokens(cexpr_checker* checker, const char* text, size_t length,
                             cexpr_token_callback callback, void* user, cexpr_check_result* result);

/* Declared variables: what a project declares in a JSON file (cexpr.json by convention),

     {"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"},
                    "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}},
      "strict": false}

   loaded once into a cexpr_decls handle, with the file's own problems as its diagnostics, and
   given to checkers, which then find in each text every use of a variable that is not declared
   ("unknown_variable") and every text literal compared with EQU or DIFF against a variable that
   lists its values, when the literal is not among them ("unknown_value"), each with the word to
   write instead when one is close. The findings are warnings, or errors when the file says
   "strict": true or the check has CEXPR_CHECK_STRICT. They are those of the tool's
   `cexpr check --variables FILE`.

   Declarations are immutable: any number of threads may read them and give them to checkers at
   once; free them once no call uses them. A checker keeps what it needs of them. */
typedef struct cexpr_decls cexpr_decls;

/* Severities of diagnostics. */
#define CEXPR_SEVERITY_ERROR 0
#define CEXPR_SEVERITY_WARNING 1

/* Loads declarations from a file (a path as fopen takes it, NUL-terminated) or from JSON text
   with a length, which `name` (NUL-terminated; NULL for none) names in the diagnostics. Sets
   *declarations in either case, to be freed with cexpr_decls_free, and returns CEXPR_OK
   when they can be used: a problem of one member (a name without a prefix, a member of the wrong
   type, an unknown key) is among their diagnostics and the rest is loaded. CEXPR_FAILED when they
   cannot: the file cannot be read, is not JSON (invalid UTF-8 included), does not hold an object
   or has no "variables" object; they then hold that one diagnostic, and no checker takes them.
   CEXPR_E_UNSUPPORTED in a build without the loader, *declarations null. Any thread. */
CEXPR_C_API int cexpr_decls_load(const char* path, cexpr_decls** declarations);
CEXPR_C_API int cexpr_decls_from_json(const char* json, size_t length, const char* name,
                                      cexpr_decls** declarations);
CEXPR_C_API void cexpr_decls_free(cexpr_decls* declarations);

/* How many variables are declared; 0 for declarations that cannot be used. */
CEXPR_C_API size_t cexpr_decls_variable_count(const cexpr_decls* declarations);

/* A place in a declarations file: a byte offset from 0, and its line and column from 1 (the
   column counts bytes). Line and column 0 when there is no place (a file that cannot be read). */
typedef struct cexpr_file_place {
    uint64_t offset;
    int32_t line;
    int32_t column;
} cexpr_file_place;

/* A problem of a declarations file. The strings are the declarations', valid while they live,
   and NUL-terminated. */
typedef struct cexpr_file_diagnostic {
    size_t size;
    int32_t severity; /* CEXPR_SEVERITY_* */
    int32_t reserved; /* 0 */
    const char* code; /* a stable name ("not_json", "bad_name", "unknown_key", ...), static */
    const char* message;
    size_t message_length;
    const char* file; /* the path or name as given */
    size_t file_length;
    /* The offending member as a JSON Pointer ("/variables/speed"); empty for the whole file. */
    const char* key;
    size_t key_length;
    /* The offending key, value or byte: [start, end). */
    cexpr_file_place start;
    cexpr_file_place end;
} cexpr_file_diagnostic;

/* The problems of the file, in its order. Any number of threads at once. */
CEXPR_C_API size_t cexpr_decls_diagnostic_count(const cexpr_decls* declarations);
CEXPR_C_API int cexpr_decls_diagnostic_at(const cexpr_decls* declarations, size_t index,
                                          cexpr_file_diagnostic* diagnostic);

/* Gives the checker declarations that its checks from now on read texts against, or takes them
   away (NULL). The checker keeps its own reference: the declarations may be freed afterwards.
   CEXPR_E_INVALID for declarations that cannot be used (the checker then keeps what it had). One
   thread at a time per checker. */
CEXPR_C_API int cexpr_checker_set_decls(cexpr_checker* checker, const cexpr_decls* declarations);

/* A finding of the last check against the checker's declarations. The strings are kept by the
   checker until its next check, NUL-terminated. */
typedef struct cexpr_diagnostic {
    size_t size;
    int32_t severity; /* CEXPR_SEVERITY_* */
    int32_t reserved; /* 0 */
    const char* code; /* "unknown_variable" or "unknown_value", static */
    const char* message;
    size_t message_length;
    cexpr_span span; /* the variable or the text literal as written, delimiters included */
    /* The whole word to write in place of the span, delimiters included ("%%LVF_speed%%");
       NULL and 0 when there is none. */
    const char* suggestion;
    size_t suggestion_length;
} cexpr_diagnostic;

/* The last check's findings, in text order: none for a checker without declarations. A text
   with a syntax error gets unknown variables only, and the token read past a complete expression
   is not checked. Any number of threads at once while no check runs on the checker. */
CEXPR_C_API size_t cexpr_checker_diagnostic_count(const cexpr_checker* checker);
CEXPR_C_API int cexpr_checker_diagnostic_at(const cexpr_checker* checker, size_t index,
                                            cexpr_diagnostic* diagnostic);

/* A compiled expression: immutable, holds no reference to the text, and may be evaluated by any
   number of threads at once. */
typedef struct cexpr_program cexpr_program;
/* A value or a failure: what a compile or an evaluation gave. One thread at a time; it keeps
   its memory from one evaluation to the next, and the bindings of the last program it evaluated
   (the place of each variable's value), so that evaluating the same program again makes nothing.
   Those hold a reference to the program: its memory goes once it is freed and the result has
   evaluated another program or is freed too. */
typedef struct cexpr_result cexpr_result;

/* Making and freeing a result: any thread. */
CEXPR_C_API int cexpr_result_new(cexpr_result** result);
CEXPR_C_API void cexpr_result_free(cexpr_result* result);

/* Compiles the text. CEXPR_OK with *program set, or CEXPR_FAILED with *program null and the
   syntax failure in *failure (when not null). Any thread (the failure's result one thread at a
   time). */
CEXPR_C_API int cexpr_compile(const char* text, size_t length, cexpr_program** program,
                              cexpr_result* failure);
/* Compiles the text against declarations: as cexpr_compile, and a text that uses a variable they
   do not declare fails with CEXPR_FAILURE_UNKNOWN_VARIABLE at the first use of such a variable
   (its token's index and span), the closest declared name of its kind in the message when one is
   close, so that a host learns it once and not at each evaluation. A syntax error comes first;
   the token read past a complete expression is not checked. CEXPR_E_INVALID for null
   declarations or declarations that cannot be used; CEXPR_E_UNSUPPORTED in a build without the
   loader. Any thread, declarations included (the failure's result one thread at a time). */
CEXPR_C_API int cexpr_compile_declared(const char* text, size_t length,
                                       const cexpr_decls* declarations, cexpr_program** program,
                                       cexpr_result* failure);
/* Any thread, once no evaluation of the program runs. */
CEXPR_C_API void cexpr_program_free(cexpr_program* program);

/* A variable of a program, in order of first use; the name is the program's, valid while it
   lives. */
typedef struct cexpr_program_variable {
    size_t size;
    const char* name; /* full name, prefix included; NUL-terminated */
    size_t name_length;
    int32_t kind; /* what its prefix needs: CEXPR_KIND_NUMBER or CEXPR_KIND_TEXT */
    int32_t reserved;
} cexpr_program_variable;

/* Any thread, at once. */
CEXPR_C_API size_t cexpr_program_variable_count(const cexpr_program* program);
CEXPR_C_API int cexpr_program_variable_at(const cexpr_program* program, size_t index,
                                          cexpr_program_variable* variable);

/* A variable's value by its full name. A numeric prefix needs a number, a text prefix a text;
   any other kind fails as CEXPR_FAILURE_WRONG_KIND where the variable is used. */
typedef struct cexpr_named_value {
    const char* name;
    size_t name_length;
    int32_t kind;     /* CEXPR_KIND_* */
    int32_t reserved; /* 0 */
    double number;    /* a number; for a truth value, nonzero is true */
    const char* text; /* a text's bytes */
    size_t text_length;
} cexpr_named_value;

/* Evaluates the program with the values given, which are read during the call (nothing is
   copied). A name given twice takes its first value; a variable not given is unknown. Values
   whose names are the program's variables in its order (cexpr_program_variable_at) are taken
   without a lookup; the others are found by name. CEXPR_OK with the value in *result,
   CEXPR_FAILED with the failure there. The result is replaced whatever the status; after a
   negative one it holds neither. The program from any thread; the result one thread at a
   time. */
CEXPR_C_API int cexpr_evaluate(const cexpr_program* program, const cexpr_named_value* values,
                               size_t count, cexpr_result* result);

/* A value: handed back by a resolver, or one of an array in the order of the program's
   variables. */
typedef struct cexpr_value {
    size_t size;
    int32_t kind; /* CEXPR_KIND_* */
    int32_t reserved;
    double number;
    const char* text; /* copied when the resolver returns */
    size_t text_length;
} cexpr_value;

/* Called once for each variable of the program, with its full name, in the order of
   cexpr_program_variable_at and before the computation starts (so also for a variable that a
   step failing before its use never reads): fill *value and return 1, return 0 when the name is
   unknown, or a negative number to stop the evaluation (which then returns CEXPR_E_STOPPED).
   Called on the thread of cexpr_evaluate_with; as for the token callback, a C++ exception from
   it ends the call with CEXPR_E_INTERNAL. */
typedef int (*cexpr_resolver)(void* user, const char* name, size_t name_length, cexpr_value* value);

CEXPR_C_API int cexpr_evaluate_with(const cexpr_program* program, cexpr_resolver resolver,
                                    void* user, cexpr_result* result);

/* Evaluates the program with one value for each of its variables, in the order of
   cexpr_program_variable_at, for hosts that evaluate one program against many rows: no name is
   looked up. A variable whose index is past `count` is unknown, and elements past the program's
   variables are not read. Each element's `size` is set as for a result struct; the array is read
   with the first element's size as its stride. Otherwise as cexpr_evaluate. */
CEXPR_C_API int cexpr_evaluate_values(const cexpr_program* program, const cexpr_value* values,
                                      size_t count, cexpr_result* result);

/* Values kept in the library's own form between evaluations, in the order of a program's
   variables: a host that evaluates rows sets only what changed, and an evaluation converts
   nothing (the C++ interface's bindings). The list keeps the bindings of the last program
   evaluated with it, which a set value changes at once; evaluating another program makes its
   own from the list. One thread at a time; a set value is copied. */
typedef struct cexpr_values cexpr_values;

/* Making and freeing a values list: any thread. */
CEXPR_C_API int cexpr_values_new(cexpr_values** values);
CEXPR_C_API void cexpr_values_free(cexpr_values* values);
/* Makes the list `count` long; new places hold the number 0. */
CEXPR_C_API int cexpr_values_resize(cexpr_values* values, size_t count);
CEXPR_C_API size_t cexpr_values_count(const cexpr_values* values);
CEXPR_C_API int cexpr_values_set(cexpr_values* values, size_t index, const cexpr_value* value);
/* As cexpr_evaluate_values, with the list kept in `values`. The values from one thread at a
   time, evaluations included (they keep the program's bindings in the list). */
CEXPR_C_API int cexpr_evaluate_prepared(const cexpr_program* program, const cexpr_values* values,
                                        cexpr_result* result);

/* Reading a result. One thread at a time, like the result. */
/* 1 when it holds a value, 0 otherwise (a failure, or nothing yet). */
CEXPR_C_API int cexpr_result_has_value(const cexpr_result* result);
/* CEXPR_E_KIND when it holds no value, or a value of another kind. */
CEXPR_C_API int cexpr_result_kind(const cexpr_result* result, int32_t* kind);
CEXPR_C_API int cexpr_result_number(const cexpr_result* result, double* number);
CEXPR_C_API int cexpr_result_truth(const cexpr_result* result, int32_t* truth);
/* The text's bytes, kept by the result until it is replaced or freed (NUL-terminated); they may
   be given as a value to the evaluation that replaces them, which reads them first. */
CEXPR_C_API int cexpr_result_text(const cexpr_result* result, const char** bytes, size_t* length);
/* The failure; CEXPR_E_KIND when it holds none. */
CEXPR_C_API int cexpr_result_failure(const cexpr_result* result, int32_t* failure);
/* What failed, for people ("division by zero in %%DIV%%"), NUL-terminated. */
CEXPR_C_API int cexpr_result_message(const cexpr_result* result, const char** bytes,
                                     size_t* length);
/* The failing token's index (from 0; -1 for a syntax error not at a token) and its bytes. */
CEXPR_C_API int cexpr_result_token(const cexpr_result* result, int32_t* token);
CEXPR_C_API int cexpr_result_span(const cexpr_result* result, cexpr_span* span);
/* The record of cexpr's evaluator protocol: for a syntax failure the core's code and position;
   otherwise CEXPR_ERR_UNEXPECTED_TOKEN for left-over tokens, CEXPR_ERR_TYPE_MISMATCH for the
   rest, and position -1. */
CEXPR_C_API int cexpr_result_record(const cexpr_result* result, int32_t* code, int32_t* position);

#ifdef __cplusplus
}
#endif

#endif
