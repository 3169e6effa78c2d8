/* The header compiles alone: this file includes nothing else, is built as C89 (with stdint.h)
   and as C99 with warnings as errors, and uses its types and constants so that they are read.

   SPDX-License-Identifier: MIT */
#include "cexpr_c.h"

int main(void) {
    cexpr_check_result result;
    cexpr_token token;
    cexpr_named_value value;
    cexpr_span span;
    cexpr_diagnostic diagnostic;
    cexpr_file_diagnostic file_diagnostic;
    result.size = sizeof result;
    diagnostic.size = sizeof diagnostic;
    diagnostic.severity = CEXPR_SEVERITY_WARNING;
    file_diagnostic.size = sizeof file_diagnostic;
    file_diagnostic.start.line = CEXPR_SEVERITY_ERROR;
    token.size = sizeof token;
    value.kind = CEXPR_KIND_NUMBER;
    span.start = 0;
    span.end = CEXPR_TOKEN_TEXT;
    return (int)(result.size - sizeof result) + (int)(token.size - sizeof token) +
           (value.kind - CEXPR_KIND_NUMBER) + span.start + (span.end - CEXPR_TOKEN_TEXT) +
           (CEXPR_OK != 0) + (CEXPR_ERR_NONE != 0) + (int)(diagnostic.size - sizeof diagnostic) +
           (diagnostic.severity - CEXPR_SEVERITY_WARNING) +
           (int)(file_diagnostic.size - sizeof file_diagnostic) + file_diagnostic.start.line +
           (CEXPR_CHECK_STRICT != 2u) + (CEXPR_E_UNSUPPORTED != -7);
}
