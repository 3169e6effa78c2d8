// The benchmark program: builds the corpus, registers the floor, the library's modes, the peer
// (when it was found at build time) and the growth benchmarks, and runs them with the report that
// prints every mode as a ratio to the floor.
#include "benchmarks.h"
#include "corpus.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<cexpr_bench::TextClass> corpus = cexpr_bench::MakeCorpus();
    cexpr_bench::RegisterLibraryBenchmarks(corpus);
#if defined(CEXPR_BENCH_WITH_MUPARSER)
    cexpr_bench::RegisterPeerBenchmarks(corpus);
#endif
    cexpr_bench::RegisterGrowthBenchmarks();
    cexpr_bench::RatioReporter reporter(corpus);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
