/* The declarations table shared with the C++ suite (tests/data/declarations_table.tsv, its format
   at its top): every set loaded with cexpr_decls_from_json and no diagnostic, every case checked
   by a checker holding its set (CEXPR_CHECK_STRICT for a strict case), and its findings compared
   in order: severity, code, span and suggestion. The table's path is the first argument.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

#include "expect.h"

#include <stdlib.h>

/* A seventeenth declarations line fails the set_count test below and ends in the final else as a
   failed expectation. With 16 fields, five of them fixed, a case can list at most 11 findings. */
#define MAX_SETS 16
#define MAX_FIELDS 16

/* Undoes the table's escapes (\\ and \xNN) in place; returns the new length. */
static size_t unescape(char* field) {
    /* Two or four characters read give one written, so out never passes in and the text can be
       rewritten where it stands. */
    size_t in = 0;
    size_t out = 0;
    while (field[in] != '\0') {
        if (field[in] == '\\' && field[in + 1] == 'x') {
            char digits[3];
            digits[0] = field[in + 2];
            digits[1] = field[in + 3];
            digits[2] = '\0';
            /* \x41 reads four characters and writes the single byte 0x41. A decoded \x00 puts a
               zero inside the text, so callers need the returned length, not strlen. */
            field[out++] = (char)strtol(digits, NULL, 16);
            in += 4;
        } else if (field[in] == '\\' && field[in + 1] != '\0') {
            field[out++] = field[in + 1];
            in += 2;
        } else {
            field[out++] = field[in++];
        }
    }
    field[out] = '\0';
    return out;
}

/* Whether the finding is the one written "SEVERITY CODE START END [REPLACEMENT]". */
static int same_finding(const cexpr_diagnostic* f, char* written) {
    char severity[16];
    char code[32];
    long start = 0;
    long end = 0;
    int consumed = 0;
    const char* replacement;
    size_t replacement_length;
    /* The widths leave room for the terminator in both arrays, and %n does not count towards the
       4. For "warning unknown_variable 0 12 %%LVF_speed%%" consumed is 29, the index of the space
       before the replacement. */
    if (sscanf(written, "%15s %31s %ld %ld%n", severity, code, &start, &end, &consumed) != 4) {
        return 0;
    }
    replacement = written + consumed;
    if (*replacement == ' ') {
        ++replacement;
    }
    replacement_length = unescape((char*)replacement);
    /* An empty replacement means that the finding must carry no suggestion at all, a null pointer. */
    return strcmp(severity, f->severity == CEXPR_SEVERITY_ERROR ? "error" : "warning") == 0 &&
           strcmp(code, f->code) == 0 && start == f->span.start && end == f->span.end &&
           (replacement_length == 0 ? f->suggestion == NULL
                                    : same_bytes(f->suggestion, f->suggestion_length, replacement));
}

int main(int argc, char** argv) {
    static char line[1 << 16];
    FILE* table;
    cexpr_checker* checker = NULL;
    /* Names are copied because the next fgets overwrites the line that the fields point into. */
    char names[MAX_SETS][32];
    cexpr_decls* sets[MAX_SETS];
    int set_count = 0;
    int cases = 0;
    int i;
    if (argc != 2 || (table = fopen(argv[1], "rb")) == NULL) {
        fprintf(stderr, "usage: %s declarations_table.tsv\n", argv[0]);
        return 2;
    }
    EXPECT(cexpr_checker_new(&checker) == CEXPR_OK);
    while (fgets(line, sizeof line, table) != NULL) {
        char* fields[MAX_FIELDS];
        int n = 0;
        char* p = line;
        /* The table is opened in binary mode, so a carriage return may still be there and is cut
           along with the newline. */
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#') {
            continue;
        }
        fields[n++] = p;
        /* Splitting at each tab keeps empty fields, so a case with nothing in its flags column
           still has its text in fields[4]. */
        while (n < MAX_FIELDS && (p = strchr(p, '\t')) != NULL) {
            *p++ = '\0';
            fields[n++] = p;
        }
        if (strcmp(fields[0], "declarations") == 0 && n == 3 && set_count < MAX_SETS) {
            cexpr_decls* d = NULL;
            /* The JSON is passed on without unescape: its backslashes belong to JSON. */
            EXPECT(cexpr_decls_from_json(fields[2], strlen(fields[2]), fields[1], &d) == CEXPR_OK);
            EXPECT(cexpr_decls_diagnostic_count(d) == 0);
            sprintf(names[set_count], "%.31s", fields[1]);
            sets[set_count++] = d;
        } else if (strcmp(fields[0], "case") == 0 && n >= 5) {
            const char* text = fields[4];
            size_t length = unescape(fields[4]);
            unsigned flags = strcmp(fields[3], "strict") == 0 ? CEXPR_CHECK_STRICT : 0u;
            /* Everything after the text is one finding per field: 7 fields mean 2 expected
               findings, 5 mean none. */
            size_t expected = (size_t)(n - 5);
            size_t k;
            int set = -1;
            int matches = 1;
            ++cases;
            /* Only sets already read can be found, so a set has to stand above its cases in the
               table. */
            for (i = 0; i < set_count; ++i) {
                if (strcmp(names[i], fields[2]) == 0) {
                    set = i;
                }
            }
            EXPECT(set >= 0);
            if (set < 0) {
                continue;
            }
            EXPECT(cexpr_checker_set_decls(checker, sets[set]) == CEXPR_OK);
            EXPECT(cexpr_check(checker, text, length, flags, NULL) == CEXPR_OK);
            /* The count is compared first, so the loop asks only for findings that exist; it stops
               at the first difference. */
            matches = cexpr_checker_diagnostic_count(checker) == expected;
            for (k = 0; matches && k < expected; ++k) {
                cexpr_diagnostic f;
                f.size = sizeof f;
                matches = cexpr_checker_diagnostic_at(checker, k, &f) == CEXPR_OK &&
                          same_finding(&f, fields[5 + k]);
            }
            EXPECT(matches);
            if (!matches) {
                fprintf(stderr, "  case %d (%s, %s): %s\n", cases, fields[1], fields[2], text);
            }
        } else {
            /* A negated string literal is 0, so this expectation fails whenever it is reached, and
               its text says why. */
            EXPECT(!"a line of the table that is neither a set nor a case");
        }
    }
    fclose(table);
    cexpr_checker_free(checker);
    for (i = 0; i < set_count; ++i) {
        cexpr_decls_free(sets[i]);
    }
    /* Without this, a table that is empty or cut short would pass with little or nothing checked. */
    EXPECT(cases > 50);
    return expect_finish();
}
