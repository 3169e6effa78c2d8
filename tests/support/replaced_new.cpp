// The global operator new and delete of the test binaries that watch heap use: every allocation
// goes through the binary's cexpr_test::Allocate, every block goes back to free.
//
// SPDX-License-Identifier: MIT
#include "support/replaced_new.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    return cexpr_test::Allocate(size);
}
void* operator new[](std::size_t size) {
    return cexpr_test::Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
