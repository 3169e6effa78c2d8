/* Evaluations that reuse what a result handle or a values handle keeps between calls: no value
   of one call is left for the next, programs evaluated in turn with one handle each get their own
   variables (a program freed and another compiled, perhaps at its address, included), named
   values in every order and through both ways of finding names, names one byte apart, the
   resolver asked once for each variable, a values handle shared by programs in turn, values
   refused after a call that gave one (the result then holds nothing), and a result's own text
   given back to the evaluation that replaces it.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

#include "expect.h"

#include <stdlib.h>

#define TEXT(s) s, sizeof(s) - 1

static cexpr_result* result;

static cexpr_program* compile(const char* text) {
    cexpr_program* program = NULL;
    EXPECT(cexpr_compile(text, strlen(text), &program, NULL) == CEXPR_OK && program != NULL);
    return program;
}

/* The number in the result, or -1 after a status other than CEXPR_OK. */
static double number_of(int status) {
    double number = -1;
    if (status != CEXPR_OK || cexpr_result_number(result, &number) != CEXPR_OK) {
        return -1;
    }
    return number;
}

/* Whether the result holds an unknown variable failure for that name. */
static int unknown(int status, const char* name) {
    int32_t failure = -1;
    const char* message = NULL;
    size_t length = 0;
    char expected[64];
    sprintf(expected, "unknown variable %s", name);
    return status == CEXPR_FAILED && cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_UNKNOWN_VARIABLE &&
           cexpr_result_message(result, &message, &length) == CEXPR_OK &&
           same_bytes(message, length, expected);
}

static cexpr_named_value named(const char* name, double number) {
    cexpr_named_value v;
    memset(&v, 0, sizeof v);
    v.name = name;
    v.name_length = strlen(name);
    v.kind = CEXPR_KIND_NUMBER;
    v.number = number;
    return v;
}

static cexpr_value positional(double number) {
    cexpr_value v;
    memset(&v, 0, sizeof v);
    v.size = sizeof v;
    v.kind = CEXPR_KIND_NUMBER;
    v.number = number;
    return v;
}

/* A resolver over named values. */
struct store {
    const cexpr_named_value* values;
    size_t count;
    char asked[128]; /* the names asked, each followed by a space */
};

static int resolve_from(void* user, const char* name, size_t length, cexpr_value* value) {
    struct store* s = (struct store*)user;
    size_t i;
    strncat(s->asked, name, length);
    strcat(s->asked, " ");
    for (i = 0; i < s->count; ++i) {
        if (s->values[i].name_length == length && memcmp(s->values[i].name, name, length) == 0) {
            value->kind = s->values[i].kind;
            value->number = s->values[i].number;
            value->text = s->values[i].text;
            value->text_length = s->values[i].text_length;
            return 1;
        }
    }
    return 0;
}

static int evaluate_resolved(const cexpr_program* program, const cexpr_named_value* values,
                             size_t count) {
    struct store s;
    memset(&s, 0, sizeof s);
    s.values = values;
    s.count = count;
    return cexpr_evaluate_with(program, resolve_from, &s, result);
}

/* Each form evaluated with both variables, then with only the first: the second is unknown,
   whatever the call before gave it. */
static void test_nothing_left_from_the_last_call(void) {
    cexpr_program* program = compile("%%LVF_a%% %%ADD%% %%LVF_b%%");
    const cexpr_named_value both[] = {named("LVF_a", 1), named("LVF_b", 2)};
    const cexpr_value rows[] = {positional(1), positional(2)};
    cexpr_values* values = NULL;
    EXPECT(number_of(cexpr_evaluate(program, both, 2, result)) == 3);
    EXPECT(unknown(cexpr_evaluate(program, both, 1, result), "LVF_b"));
    EXPECT(number_of(cexpr_evaluate_values(program, rows, 2, result)) == 3);
    EXPECT(unknown(cexpr_evaluate_values(program, rows, 1, result), "LVF_b"));
    EXPECT(number_of(evaluate_resolved(program, both, 2)) == 3);
    EXPECT(unknown(evaluate_resolved(program, both, 1), "LVF_b"));
    /* Each form after another. */
    EXPECT(number_of(cexpr_evaluate_values(program, rows, 2, result)) == 3);
    EXPECT(unknown(cexpr_evaluate(program, both + 1, 1, result), "LVF_a"));
    EXPECT(number_of(evaluate_resolved(program, both, 2)) == 3);
    EXPECT(unknown(cexpr_evaluate_values(program, rows, 1, result), "LVF_b"));

    EXPECT(cexpr_values_new(&values) == CEXPR_OK);
    EXPECT(cexpr_values_resize(values, 2) == CEXPR_OK);
    EXPECT(cexpr_values_set(values, 0, &rows[0]) == CEXPR_OK);
    EXPECT(cexpr_values_set(values, 1, &rows[1]) == CEXPR_OK);
    EXPECT(number_of(cexpr_evaluate_prepared(program, values, result)) == 3);
    EXPECT(cexpr_values_resize(values, 1) == CEXPR_OK);
    EXPECT(unknown(cexpr_evaluate_prepared(program, values, result), "LVF_b"));
    EXPECT(cexpr_values_resize(values, 2) == CEXPR_OK);
    EXPECT(number_of(cexpr_evaluate_prepared(program, values, result)) == 1);
    cexpr_values_free(values);
    cexpr_program_free(program);
}

/* A value refused after an evaluation that gave one: the result holds neither value nor
   failure, whichever form refused it (a kind that does not exist, a text pointer null with a
   length). */
static void test_refused_values_leave_nothing(void) {
    cexpr_program* program = compile("%%LVF_a%% %%ADD%% %%LVF_b%%");
    cexpr_named_value both[] = {named("LVF_a", 1), named("LVF_b", 2)};
    cexpr_value rows[] = {positional(1), positional(2)};
    int32_t failure = -1;
    EXPECT(number_of(cexpr_evaluate(program, both, 2, result)) == 3);
    both[1].kind = 7;
    EXPECT(cexpr_evaluate(program, both, 2, result) == CEXPR_E_INVALID);
    EXPECT(cexpr_result_has_value(result) == 0 &&
           cexpr_result_failure(result, &failure) == CEXPR_E_KIND);
    EXPECT(number_of(cexpr_evaluate_values(program, rows, 2, result)) == 3);
    rows[0].kind = CEXPR_KIND_TEXT;
    rows[0].text_length = 1;
    EXPECT(cexpr_evaluate_values(program, rows, 2, result) == CEXPR_E_INVALID);
    EXPECT(cexpr_result_has_value(result) == 0 &&
           cexpr_result_failure(result, &failure) == CEXPR_E_KIND);
    cexpr_program_free(program);
}

/* Programs with the same names in other orders, and one with more variables than bindings hold
   inline, evaluated in turn with one result; then a program freed and another compiled. */
static void test_programs_in_turn(void) {
    static const char* const texts[] = {
        "%%LVF_a%% %%SUB%% %%LVF_b%%",
        "%%LVF_b%% %%SUB%% %%LVF_a%%",
        ("%%LVF_a%% %%ADD%% %%LVF_b%% %%ADD%% %%LVF_c%% %%ADD%% %%LVF_d%% %%ADD%% "
         "%%LVF_e%% %%ADD%% %%LVF_f%% %%ADD%% %%LVF_g%% %%ADD%% %%LVF_h%% %%ADD%% "
         "%%LVF_i%% %%MULT%% 100"),
    };
    /* Positional values 1, 2, ..., which give each program its own answer. */
    static const double expected[] = {-1, -1, 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 900};
    /* The same by name, given in reverse order. */
    static const double by_name[] = {-1, 1, 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 900};
    const cexpr_named_value names[] = {named("LVF_i", 9), named("LVF_h", 8), named("LVF_g", 7),
                                       named("LVF_f", 6), named("LVF_e", 5), named("LVF_d", 4),
                                       named("LVF_c", 3), named("LVF_b", 2), named("LVF_a", 1)};
    cexpr_value rows[9];
    cexpr_program* programs[3];
    cexpr_program* other;
    int round;
    size_t i;
    for (i = 0; i < 9; ++i) {
        rows[i] = positional((double)(i + 1));
    }
    for (i = 0; i < 3; ++i) {
        programs[i] = compile(texts[i]);
    }
    for (round = 0; round < 3; ++round) {
        for (i = 0; i < 3; ++i) {
            EXPECT(number_of(cexpr_evaluate_values(programs[i], rows, 9, result)) == expected[i]);
            EXPECT(number_of(cexpr_evaluate(programs[i], names, 9, result)) == by_name[i]);
        }
    }
    /* The result keeps the bindings of the first program after it is freed; another program
       compiled now, whose variables are others, gets its own. */
    EXPECT(number_of(cexpr_evaluate_values(programs[0], rows, 2, result)) == -1);
    cexpr_program_free(programs[0]);
    other = compile("%%LVF_x%% %%MULT%% 10");
    EXPECT(number_of(cexpr_evaluate_values(other, rows + 1, 1, result)) == 20);
    EXPECT(unknown(cexpr_evaluate(other, names, 9, result), "LVF_x"));
    cexpr_program_free(other);
    cexpr_program_free(programs[1]);
    cexpr_program_free(programs[2]);
}

/* a + 10 b + 100 c with named values in many orders: alone, which a scan of the array serves,
   and before or after enough names of no variable that the program's index serves. */
struct order_case {
    const char* names; /* a letter a variable, x a name of none; each value is its place + 1 */
    double expected;
    const char* unknown; /* the unknown variable, or NULL */
};

static const struct order_case order_cases[] = {
    {"abc", 1 + 20 + 300, NULL},  /* the program's order */
    {"acb", 1 + 30 + 200, NULL},  /* in order up to the second */
    {"cba", 3 + 20 + 100, NULL},  /* none in order */
    {"abca", 1 + 20 + 300, NULL}, /* a name again after the order: the first is taken */
    {"accb", 1 + 40 + 200, NULL}, /* a name again out of order: the first is taken */
    {"aacb", 1 + 40 + 300, NULL}, /* a name in order given again before the others */
    {"xabc", 2 + 30 + 400, NULL}, /* another name first */
    {"bab", 0, "LVF_c"},          {"ac", 0, "LVF_b"}, {"", 0, "LVF_a"},
};

static void test_named_orders(void) {
    enum { fill = 400 };
    cexpr_program* program =
        compile("%%LVF_a%% %%ADD%% %%LVF_b%% %%MULT%% 10 %%ADD%% %%LVF_c%% %%MULT%% 100");
    static char fillers[fill][12];
    static const char* const letters[] = {"LVF_a", "LVF_b", "LVF_c", "LVF_x"};
    static cexpr_named_value values[fill + 8];
    size_t i;
    size_t k;
    for (i = 0; i < fill; ++i) {
        sprintf(fillers[i], "GVF_n%u", (unsigned)i);
    }
    for (i = 0; i < sizeof order_cases / sizeof order_cases[0]; ++i) {
        const struct order_case* c = &order_cases[i];
        const size_t n = strlen(c->names);
        int placement; /* no fillers, fillers before, fillers after */
        for (placement = 0; placement < 3; ++placement) {
            const size_t before = placement == 1 ? fill : 0;
            const size_t after = placement == 2 ? fill : 0;
            int status;
            for (k = 0; k < before + n + after; ++k) {
                values[k] = named(fillers[k % fill], 1000);
            }
            for (k = 0; k < n; ++k) {
                const int letter = c->names[k] == 'x' ? 3 : c->names[k] - 'a';
                values[before + k] = named(letters[letter], (double)(k + 1));
            }
            status = cexpr_evaluate(program, values, before + n + after, result);
            if (c->unknown != NULL) {
                EXPECT(unknown(status, c->unknown));
            } else {
                EXPECT(number_of(status) == c->expected);
            }
        }
    }
    cexpr_program_free(program);
}

/* Names of many lengths, given with one byte changed at each place in turn: never taken for the
   program's variable, whether given first (compared in the program's order) or after another
   name (found by a scan of the array). The name itself is taken both ways. */
static void test_names_one_byte_apart(void) {
    static const size_t lengths[] = {5, 7, 8, 9, 15, 16, 17, 24, 33};
    size_t l;
    for (l = 0; l < sizeof lengths / sizeof lengths[0]; ++l) {
        const size_t n = lengths[l];
        char name[40];
        char given[40];
        char text[64];
        cexpr_program* program;
        cexpr_named_value values[2];
        size_t k;
        size_t i;
        memcpy(name, "LVF_", 4);
        for (i = 4; i < n; ++i) {
            name[i] = (char)('a' + i % 26);
        }
        name[n] = '\0';
        sprintf(text, "%%%%%s%%%% %%%%ADD%%%% 1", name);
        program = compile(text);
        values[0] = named("GVF_other", 100);
        values[1] = named(name, 2);
        EXPECT(number_of(cexpr_evaluate(program, values + 1, 1, result)) == 3);
        EXPECT(number_of(cexpr_evaluate(program, values, 2, result)) == 3);
        for (k = 0; k < n; ++k) {
            memcpy(given, name, n + 1);
            given[k] = (char)(given[k] ^ 0x20);
            values[1] = named(given, 2);
            EXPECT(unknown(cexpr_evaluate(program, values + 1, 1, result), name));
            EXPECT(unknown(cexpr_evaluate(program, values, 2, result), name));
        }
        cexpr_program_free(program);
    }
}

/* The resolver: asked once for each variable in the program's order, its texts copied when it
   returns (one buffer serves every answer), and asked for a variable that a failing step before
   it never reads. */
static char buffer[16];
static int resolve_texts(void* user, const char* name, size_t length, cexpr_value* value) {
    struct store* s = (struct store*)user;
    strncat(s->asked, name, length);
    strcat(s->asked, " ");
    value->kind = name[1] == 'B' ? CEXPR_KIND_TEXT : CEXPR_KIND_NUMBER;
    value->number = 2;
    strcpy(buffer, name + 4);
    value->text = buffer;
    value->text_length = length - 4;
    return 1;
}

static void test_resolver_once_each(void) {
    static const char* const texts[] = {
        "%%LBT_one%% %%ADD%% %%LVF_n%% %%ADD%% %%LBT_two%% %%ADD%% %%LVF_n%% %%ADD%% %%LBT_one%%",
        "1 %%DIV%% 0 %%ADD%% %%LVF_late%%",
    };
    static const char* const asked[] = {"LBT_one LVF_n LBT_two ", "LVF_late "};
    struct store s;
    cexpr_program* program = compile(texts[0]);
    const char* bytes = NULL;
    size_t length = 0;
    int32_t failure = -1;
    memset(&s, 0, sizeof s);
    EXPECT(cexpr_evaluate_with(program, resolve_texts, &s, result) == CEXPR_OK);
    EXPECT(strcmp(s.asked, asked[0]) == 0);
    EXPECT(cexpr_result_text(result, &bytes, &length) == CEXPR_OK &&
           same_bytes(bytes, length, "one2two2one"));
    cexpr_program_free(program);

    program = compile(texts[1]);
    memset(&s, 0, sizeof s);
    EXPECT(cexpr_evaluate_with(program, resolve_texts, &s, result) == CEXPR_FAILED);
    EXPECT(strcmp(s.asked, asked[1]) == 0);
    EXPECT(cexpr_result_failure(result, &failure) == CEXPR_OK &&
           failure == CEXPR_FAILURE_DIVISION_BY_ZERO);
    cexpr_program_free(program);
}

/* One values handle for two programs in turn: each evaluation sees the values as last set, and a
   text set is the handle's copy. */
static void test_values_for_programs_in_turn(void) {
    cexpr_program* first = compile("%%LVF_a%% %%GT%% 1 %%AND%% %%LBT_b%% %%EQU%% %%on%%");
    cexpr_program* second = compile("%%LBT_b%% %%ADD%% %%LVF_a%%");
    cexpr_values* values = NULL;
    cexpr_value v = positional(2);
    char text[8];
    int32_t truth = -1;
    const char* bytes = NULL;
    size_t length = 0;
    EXPECT(cexpr_values_new(&values) == CEXPR_OK && cexpr_values_resize(values, 2) == CEXPR_OK);
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    strcpy(text, "on");
    v.kind = CEXPR_KIND_TEXT;
    v.text = text;
    v.text_length = 2;
    EXPECT(cexpr_values_set(values, 1, &v) == CEXPR_OK);
    strcpy(text, "no");
    EXPECT(cexpr_evaluate_prepared(first, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 1);
    /* The second program's first variable is the text: place 0 holds a number. */
    EXPECT(cexpr_evaluate_prepared(second, values, result) == CEXPR_FAILED);
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    v = positional(7);
    EXPECT(cexpr_values_set(values, 1, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(second, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_text(result, &bytes, &length) == CEXPR_OK &&
           same_bytes(bytes, length, "no7"));
    EXPECT(cexpr_evaluate_prepared(first, values, result) == CEXPR_FAILED);
    /* Set while the handle holds the first program's bindings. */
    v = positional(0.5);
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    v.kind = CEXPR_KIND_TEXT;
    v.text = "on";
    v.text_length = 2;
    EXPECT(cexpr_values_set(values, 1, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(first, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 0);
    v = positional(5);
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(first, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_truth(result, &truth) == CEXPR_OK && truth == 1);
    /* Freeing the program leaves the handle usable with another. */
    cexpr_program_free(first);
    v = positional(1);
    v.kind = CEXPR_KIND_TEXT;
    v.text = "off";
    v.text_length = 3;
    EXPECT(cexpr_values_set(values, 0, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(second, values, result) == CEXPR_FAILED);
    v = positional(1);
    EXPECT(cexpr_values_set(values, 1, &v) == CEXPR_OK);
    EXPECT(cexpr_evaluate_prepared(second, values, result) == CEXPR_OK);
    EXPECT(cexpr_result_text(result, &bytes, &length) == CEXPR_OK &&
           same_bytes(bytes, length, "off1"));
    cexpr_values_free(values);
    cexpr_program_free(second);
}

/* The text or failure message of the result handed back as the value of a variable of the
   evaluation that replaces it: it is read before the result is replaced, in every form. */
static void test_result_given_back(void) {
    cexpr_program* program = compile("%%LBT_s%% %%ADD%% %%LBT_s%%");
    const char* bytes = NULL;
    size_t length = 0;
    int form;
    for (form = 0; form < 3; ++form) {
        cexpr_named_value v = named("LBT_s", 0);
        cexpr_value p = positional(0);
        struct store s;
        int round;
        v.kind = CEXPR_KIND_TEXT;
        v.text = "ab";
        v.text_length = 2;
        for (round = 0; round < 4; ++round) {
            int status;
            p.kind = CEXPR_KIND_TEXT;
            p.text = v.text;
            p.text_length = v.text_length;
            memset(&s, 0, sizeof s);
            s.values = &v;
            s.count = 1;
            status = form == 0   ? cexpr_evaluate(program, &v, 1, result)
                     : form == 1 ? cexpr_evaluate_values(program, &p, 1, result)
                                 : cexpr_evaluate_with(program, resolve_from, &s, result);
            EXPECT(status == CEXPR_OK);
            EXPECT(cexpr_result_text(result, &bytes, &length) == CEXPR_OK &&
                   length == v.text_length * 2);
            v.text = bytes;
            v.text_length = length;
        }
        EXPECT(length == 32 && memcmp(bytes, "abababababababababababababababab", 32) == 0);
    }
    cexpr_program_free(program);

    /* A failure's message given back as the text read before the failure. */
    program = compile("%%LBT_s%% %%ADD%% %%LBT_t%%");
    {
        cexpr_named_value v = named("LBT_s", 0);
        int round;
        v.kind = CEXPR_KIND_TEXT;
        v.text = "x";
        v.text_length = 1;
        for (round = 0; round < 3; ++round) {
            EXPECT(unknown(cexpr_evaluate(program, &v, 1, result), "LBT_t"));
            EXPECT(cexpr_result_message(result, &bytes, &length) == CEXPR_OK);
            v.text = bytes;
            v.text_length = length;
        }
    }
    cexpr_program_free(program);
}

int main(void) {
    EXPECT(cexpr_result_new(&result) == CEXPR_OK && result != NULL);
    test_nothing_left_from_the_last_call();
    test_refused_values_leave_nothing();
    test_programs_in_turn();
    test_named_orders();
    test_names_one_byte_apart();
    test_resolver_once_each();
    test_values_for_programs_in_turn();
    test_result_given_back();
    cexpr_result_free(result);
    return expect_finish();
}
