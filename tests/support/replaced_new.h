// For test binaries that watch the library's heap use: they replace the global operator new with
// one that calls their own cexpr_test::Allocate, and link tests/support/replaced_new.cpp, which
// holds the replacement functions. Blocks come from malloc, so LeakSanitizer and valgrind still
// see every one.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TEST_SUPPORT_REPLACED_NEW_H
#define CEXPR_TEST_SUPPORT_REPLACED_NEW_H

#include <cstddef>

namespace cexpr_test {

// Defined by each binary that links replaced_new.cpp: returns a block of at least `size` bytes
// from malloc, or throws std::bad_alloc.
void* Allocate(std::size_t size);

} // namespace cexpr_test

#endif
