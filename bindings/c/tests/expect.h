/* A minimal test harness for the C tests: EXPECT records a failure with its line and goes on,
   and the program ends with the count of checks passed and failed, and a non-zero status when
   any failed.

   SPDX-License-Identifier: MIT */
#ifndef CEXPR_C_TESTS_EXPECT_H
#define CEXPR_C_TESTS_EXPECT_H

#include <stdio.h>
#include <string.h>

static int expect_passed = 0;
static int expect_failed = 0;

#define EXPECT(condition)                                                                          \
    do {                                                                                           \
        if (condition) {                                                                           \
            ++expect_passed;                                                                       \
        } else {                                                                                   \
            ++expect_failed;                                                                       \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);                \
        }                                                                                          \
    } while (0)

/* Whether bytes [data, data + length) are the NUL-terminated string s. */
static inline int same_bytes(const char* data, size_t length, const char* s) {
    return length == strlen(s) && (length == 0 || memcmp(data, s, length) == 0);
}

static inline int expect_finish(void) {
    printf("%d passed, %d failed\n", expect_passed, expect_failed);
    return expect_failed == 0 ? 0 : 1;
}

#endif
