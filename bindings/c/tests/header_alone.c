/* The header compiles alone: this file includes nothing else, is built as C89 (with stdint.h)
   and as C99 with warnings as errors, and uses its types and constants so that they are read.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

int main(void) {
    cexpr_check_result result;
    cexpr_token token;
    cexpr_named_value value;
    cexpr_span span;
    result.size = sizeof result;
    token.size = sizeof token;
    value.kind = CEXPR_KIND_NUMBER;
    span.start = 0;
    span.end = CEXPR_TOKEN_TEXT;
    return (int)(result.size - sizeof result) + (int)(token.size - sizeof token) +
           (value.kind - CEXPR_KIND_NUMBER) + span.start + (span.end - CEXPR_TOKEN_TEXT) +
           (CEXPR_OK != 0) + (CEXPR_ERR_NONE != 0);
}
