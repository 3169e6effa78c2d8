// The version of the C interface, which is the core's: the header's numbers must agree with
// cexpr.h, and the agreement is checked here when the library is built.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "cexpr.h"

static_assert(CEXPR_C_VERSION_MAJOR == CEXPR_VERSION_MAJOR &&
                  CEXPR_C_VERSION_MINOR == CEXPR_VERSION_MINOR &&
                  CEXPR_C_VERSION_PATCH == CEXPR_VERSION_PATCH,
              "cexpr_c.h and cexpr.h name different versions");

#define CEXPR_C_TEXT(x) #x
#define CEXPR_C_VERSION_TEXT(a, b, c) CEXPR_C_TEXT(a) "." CEXPR_C_TEXT(b) "." CEXPR_C_TEXT(c)

extern "C" {

const char* cexpr_version(void) {
    return CEXPR_C_VERSION_TEXT(CEXPR_VERSION_MAJOR, CEXPR_VERSION_MINOR, CEXPR_VERSION_PATCH);
}

uint32_t cexpr_version_number(void) {
    return CEXPR_VERSION_MAJOR * 10000u + CEXPR_VERSION_MINOR * 100u + CEXPR_VERSION_PATCH;
}

} // extern "C"
