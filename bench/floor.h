// The floors: the least work any lexer of the expression language must do on a text. The
// copy-and-scan floor copies the text into a reused string (a lexer keeps its own copy) and makes
// one pass that finds every token boundary: it skips blanks, runs over the digits and dots of a
// number, and finds each closing "%%" with memchr. It touches each byte once and classifies
// nothing. The delivery floor adds, for every token, what the evaluator interface itself demands:
// the token's text assigned to a reused std::string and one virtual call with it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_FLOOR_H
#define CEXPR_BENCH_FLOOR_H

#include <cstddef>
#include <string>

namespace cexpr_bench {

// Copies the text into `copy` and returns the number of tokens found. Compiled in a file of its
// own so that, like the library, it is a call the benchmark loop cannot see into.
std::size_t CopyAndFindBoundaries(const std::string& text, std::string& copy);

// The receiver of the delivery floor's tokens; its one virtual call per token stands for
// AddToken.
class TokenSink {
public:
    virtual ~TokenSink() = default;
    virtual void Take(const std::string& text) = 0;
};

// The copy-and-scan floor that also hands each token's text (a word without its delimiters) to
// the sink through the reused string `token`. Returns the number of tokens.
std::size_t CopyFindAndDeliver(const std::string& text, std::string& copy, std::string& token,
                               TokenSink& sink);

} // namespace cexpr_bench

#endif
