// The evaluator benchmark's own classes: fully bracketed numeric conditions, comparisons of
// variables with constants (and a few with each other) joined by AND and OR, written in the
// library's syntax and in infix for the peers with the same values. "cond-short" texts hold two
// comparisons over two variables (13 tokens), "cond-medium" texts nine comparisons over five
// variables (69 tokens), in randomly shaped trees.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_CONDITION_CORPUS_H
#define CEXPR_BENCH_CONDITION_CORPUS_H

#include "corpus.h"

#include <vector>

namespace cexpr_bench {

// The names the generator uses, each with its value (the same for every evaluator), in the order
// in which the peers that take an array of values expect them.
struct NamedNumber {
    const char* name;
    double value;
};
extern const NamedNumber g_BenchVariables[8];

std::vector<TextClass> MakeConditionCorpus();

} // namespace cexpr_bench

#endif
