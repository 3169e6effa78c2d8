// Counts the heap allocations of the benchmark binary: the global operator new is replaced (in
// counting_new.cpp) by one that counts calls and keeps the live and peak number of bytes, so that
// a benchmark can report allocations per text and the memory a run needs at most.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_COUNTING_NEW_H
#define CEXPR_BENCH_COUNTING_NEW_H

#include <cstddef>

namespace cexpr_bench {

struct AllocationCounts {
    std::size_t allocations; // calls of operator new since the program started
    std::size_t liveBytes;   // bytes allocated and not yet freed
    std::size_t peakBytes;   // the most live bytes since the last ResetPeak
};

AllocationCounts CurrentAllocations();
// Starts a new high-water mark at the current number of live bytes.
void ResetPeak();

} // namespace cexpr_bench

#endif
