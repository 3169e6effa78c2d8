/* The grammar table shared with the C++ and Python suites (tests/data/grammar_table.tsv, its
   format at its top): every row through cexpr_check and cexpr_check_record (code and position)
   and through cexpr_tokens (each token's kind and delivered text, a variable with its prefix).
   The table's path is the first argument.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

#include "expect.h"

#include <stdlib.h>

/* Undoes the table's escapes (\\ and \xNN) in place; returns the new length. */
static size_t unescape(char* field) {
    /* Each escape is at least as long as the byte it gives, so out never passes in and the field
       can be rewritten in place. */
    size_t in = 0;
    size_t out = 0;
    while (field[in] != '\0') {
        if (field[in] == '\\' && field[in + 1] == 'x') {
            /* The two digits are copied out so that strtol stops after them: in "\x41B" it reads
               41, not 41B. */
            char digits[3];
            digits[0] = field[in + 2];
            digits[1] = field[in + 3];
            digits[2] = '\0';
            field[out++] = (char)strtol(digits, NULL, 16);
            in += 4;
        } else if (field[in] == '\\' && field[in + 1] != '\0') {
            /* The byte after the backslash is kept as it stands; a backslash that ends the field
               has none and is copied by the last branch. */
            field[out++] = field[in + 1];
            in += 2;
        } else {
            field[out++] = field[in++];
        }
    }
    /* A decoded \x00 may stand inside the field, so callers need the returned length, not strlen. */
    field[out] = '\0';
    return out;
}

static int32_t code_of(const char* name) {
    int32_t code;
    /* Codes are found by asking for the name of each from 0 to 7; a name that matches none gives
       -1. */
    for (code = 0; code < 8; ++code) {
        if (strcmp(cexpr_code_name(code), name) == 0) {
            return code;
        }
    }
    return -1;
}

/* The state compare_token carries from one token to the next within a row; main reads what is left
   of it afterwards. */
struct expected_tokens {
    const char* text;    /* the checked text */
    const char* written; /* the next token still to compare in the written column */
    const char* written_end;
    int count;
    int mismatches;
};

/* Compares one delivered token with the next one the column writes: "NAME" or "NAME(text)". */
static int compare_token(void* user, const cexpr_token* token) {
    struct expected_tokens* e = (struct expected_tokens*)user;
    const char* name = e->written;
    const char* delivered = e->text + token->text.start;
    size_t delivered_length = (size_t)(token->text.end - token->text.start);
    size_t name_length = 0;
    const char* argument = NULL;
    size_t argument_length = 0;
    char kind_name[32];
    ++e->count;
    while (name < e->written_end && *name == ' ') {
        ++name;
    }
    /* For "NUMVAR(LVF_a)" the name ends at the parenthesis, after 6 letters, and the argument is
       the 5 bytes "LVF_a". */
    while (name + name_length < e->written_end && name[name_length] >= 'A' &&
           name[name_length] <= 'Z') {
        ++name_length;
    }
    e->written = name + name_length;
    if (e->written < e->written_end && *e->written == '(') {
        argument = e->written + 1;
        while (argument + argument_length < e->written_end && argument[argument_length] != ')') {
            ++argument_length;
        }
        /* Steps over the closing parenthesis. Where the column lacks one, this lands one past
           written_end, which the equality check in main rejects. */
        e->written = argument + argument_length + 1;
    }
    sprintf(kind_name, "TOKEN_%.*s", (int)name_length, name);
    /* An empty name means the column has no further token, so a surplus delivered token counts as
       a mismatch. */
    if (name_length == 0 || strcmp(cexpr_token_name(token->kind), kind_name) != 0) {
        ++e->mismatches;
    } else if (argument == NULL) {
        /* An operator delivers its keyword. */
        if (delivered_length != name_length || memcmp(delivered, name, name_length) != 0) {
            ++e->mismatches;
        }
    } else {
        const char* prefix = "";
        size_t prefix_length;
        /* The column writes a variable whole while the token's text lacks the prefix: "LVF_a" is
           compared as prefix "LVF_", then "a". */
        if (token->kind == CEXPR_TOKEN_NUMVAR || token->kind == CEXPR_TOKEN_TEXTVAR) {
            prefix = cexpr_var_prefix(token->var_type);
        }
        prefix_length = strlen(prefix);
        /* The lengths are compared first, which keeps both memcmp calls within the argument. */
        if (argument_length != prefix_length + delivered_length ||
            memcmp(argument, prefix, prefix_length) != 0 ||
            memcmp(argument + prefix_length, delivered, delivered_length) != 0) {
            ++e->mismatches;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    static char line[1 << 16];
    FILE* table;
    cexpr_checker* checker = NULL;
    int rows = 0;
    if (argc != 2 || (table = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: %s grammar_table.tsv\n", argv[0]);
        return 2;
    }
    EXPECT(cexpr_checker_new(&checker) == CEXPR_OK);
    while (fgets(line, sizeof line, table) != NULL) {
        char* fields[5];
        int n = 0;
        char* p = line;
        size_t text_length;
        size_t written_length;
        cexpr_check_result r;
        struct expected_tokens e;
        /* Values outside what code_of returns, so that outputs left unwritten do not pass for a
           real code. */
        int32_t code = -9;
        int32_t position = -9;
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#') {
            continue;
        }
        fields[n++] = p;
        /* Fields are split before any is unescaped, so a tab written as \x09 stays inside its
           field. */
        while (n < 5 && (p = strchr(p, '\t')) != NULL) {
            *p++ = '\0';
            fields[n++] = p;
        }
        EXPECT(n == 5);
        if (n != 5) {
            continue;
        }
        ++rows;
        text_length = unescape(fields[1]);
        written_length = unescape(fields[4]);
        r.size = sizeof r;
        memset(&e, 0, sizeof e);
        e.text = fields[1];
        e.written = fields[4];
        e.written_end = fields[4] + written_length;
        EXPECT(cexpr_tokens(checker, fields[1], text_length, compare_token, &e, &r) == CEXPR_OK);
        /* compare_token skips spaces only before a token, so those after the last are skipped
           here. */
        while (e.written < e.written_end && *e.written == ' ') {
            ++e.written;
        }
        EXPECT(r.code == code_of(fields[2]) && r.position == atoi(fields[3]));
        /* Tokens written but never delivered leave e.written short of the end, which the mismatch
           count alone would not show. */
        EXPECT(e.mismatches == 0 && e.written == e.written_end);
        EXPECT((uint64_t)e.count == r.token_count);
        EXPECT(cexpr_check_record(fields[1], text_length, &code, &position) == CEXPR_OK);
        EXPECT(code == r.code && position == r.position);
        /* EXPECT reports the same source line for every row, so the row is named here; rows counts
           only those with five fields. */
        if (e.mismatches != 0 || r.code != code_of(fields[2])) {
            fprintf(stderr, "  row %d (%s): %s\n", rows, fields[0], fields[1]);
        }
    }
    fclose(table);
    cexpr_checker_free(checker);
    /* Without this, a table that is empty or cut short would pass. */
    EXPECT(rows > 50);
    return expect_finish();
}
