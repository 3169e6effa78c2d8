// The benchmark program: builds the corpus, registers the floor, the library's modes, the peer
// (when it was found at build time) and the growth benchmarks, and runs them with the report that
// prints every mode as a ratio to the floor.
//
// SPDX-License-Identifier: MIT
#include "benchmarks.h"
#include "corpus.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<cexpr_bench::TextClass> corpus = cexpr_bench::MakeCorpus();
    // bench/profile counts instructions inside the library's entry points: the checks of the
    // corpus would be counted with them, so it switches them off.
    const bool verify = std::getenv("CEXPR_BENCH_NO_VERIFY") == nullptr;
    cexpr_bench::RegisterLibraryBenchmarks(corpus, verify);
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    cexpr_bench::RegisterPeerBenchmarks(corpus, verify);
#endif
    cexpr_bench::RegisterGrowthBenchmarks();
    cexpr_bench::RatioReporter reporter(corpus);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
