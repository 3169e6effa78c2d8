// What the evaluator benchmark's files share: the names of its modes (benchmark names are
// "<mode>/<class>"), the names and values of the variables, and the registration of each peer.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_EVAL_MODES_H
#define CEXPR_BENCH_EVAL_MODES_H

#include "corpus.h"

#include <string>

namespace cexpr_bench {

inline const char* const g_EvalBindings = "eval.Evaluate(bindings)";
inline const char* const g_EvalList = "eval.Evaluate(list)";
inline const char* const g_EvalMap = "eval.Evaluate(map)";
inline const char* const g_EvalCompile = "eval.Compile";
// The core's parse report with every token kept, on a report reused from text to text: the part
// of Compile that is the core's check.
inline const char* const g_ReportCheck = "report.Check";
// The core's own check on a reused interpreter, which the report's run is measured against.
inline const char* const g_CoreCheck = "core.CheckSyntax";
inline const char* const g_MuEval = "muparser.Eval";
inline const char* const g_MuCompile = "muparser.SetExpr+Eval";
inline const char* const g_FpEval = "fparser.Eval";
inline const char* const g_FpOptimizedEval = "fparser.Eval(Optimize)";
inline const char* const g_FpCompile = "fparser.Parse";

// The peers' registrations, defined only when the peer was found at build time. Each keeps the
// class it is given for the life of the program. A text the peer does not parse ends the program.
void RegisterMuparser(const TextClass& c);
void RegisterFparser(const TextClass& c);

} // namespace cexpr_bench

#endif
