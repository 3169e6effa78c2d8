// The counting global operator new of the benchmark binary. Every block carries a header with its
// size, so that operator delete can keep the number of live bytes exact. The benchmarks run on one
// thread; the counters are plain variables.
//
// SPDX-License-Identifier: MIT
#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace {

// Keeps the block that follows the header aligned for any fundamental type.
constexpr std::size_t g_Header = alignof(std::max_align_t) > sizeof(std::size_t)
                                     ? alignof(std::max_align_t)
                                     : sizeof(std::size_t);

std::size_t g_Allocations = 0;
std::size_t g_LiveBytes = 0;
std::size_t g_PeakBytes = 0;

void* Allocate(std::size_t size) noexcept {
    void* block = std::malloc(size + g_Header);
    if (block == nullptr) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size;
    ++g_Allocations;
    g_LiveBytes += size;
    if (g_LiveBytes > g_PeakBytes) {
        g_PeakBytes = g_LiveBytes;
    }
    return static_cast<char*>(block) + g_Header;
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void Free(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    char* block = static_cast<char*>(p) - g_Header;
    g_LiveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

namespace cexpr_bench {

AllocationCounts CurrentAllocations() {
    return {g_Allocations, g_LiveBytes, g_PeakBytes};
}

void ResetPeak() {
    g_PeakBytes = g_LiveBytes;
}

} // namespace cexpr_bench

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
