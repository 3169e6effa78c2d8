// What the benchmark files share: the registration of each group of benchmarks, the evaluator
// that only counts, and the names under which the report finds each measurement.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_BENCHMARKS_H
#define CEXPR_BENCH_BENCHMARKS_H

#include "corpus.h"

#include "cexpr.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cexpr_bench {

// An evaluator whose AddToken only counts, so that Evaluate measures the library's own work.
class CountingSemanter : public C_Expr_Semanter {
public:
    void Initialise() override { tokens = 0; }
    void AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType) override { ++tokens; }
    std::size_t tokens = 0;
};

// Benchmark names are "<mode>/<class>"; the modes of the library, the floor and the peer.
inline const char* const g_FloorMode = "floor";
inline const char* const g_DeliveryFloorMode = "delivery-floor";
inline const char* const g_CheckMode = "ExpressionCheck";
inline const char* const g_CheckSyntaxMode = "CheckSyntax";
inline const char* const g_EvaluateMode = "Evaluate";
// C_Expr_ReportCheck keeping every token, and keeping only the last.
inline const char* const g_ReportMode = "Report";
inline const char* const g_ReportLastMode = "ReportLast";
inline const char* const g_PeerMode = "muparser";

// Counters that the report reads.
inline const char* const g_AllocationsPerText = "allocs/text";
inline const char* const g_AllocationsPerToken = "allocs/token";
inline const char* const g_PeakBytes = "peak_bytes";

// The floor and the library's modes on every class. Each text is checked first: it must
// parse without error, and Evaluate must deliver every token that the floor finds (unless
// `verify` is false).
void RegisterLibraryBenchmarks(const std::vector<TextClass>& corpus, bool verify);
// The peer parser on the classes that it can express (each infix text checked to parse unless
// `verify` is false); defined only when it is installed.
void RegisterPeerBenchmarks(const std::vector<TextClass>& corpus, bool verify);
// Time and memory for texts of growing length, in the shapes that could cost more than linear.
void RegisterGrowthBenchmarks();

} // namespace cexpr_bench

#endif
