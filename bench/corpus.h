// The benchmark corpus: classes of well-formed expression texts, made by a deterministic
// generator, each text with an equivalent infix expression for the peer parser.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_CORPUS_H
#define CEXPR_BENCH_CORPUS_H

#include <cstddef>
#include <string>
#include <vector>

namespace cexpr_bench {

struct TextClass {
    std::string name;
    std::vector<std::string> texts;
    // Token for token the same shape in infix ("a>3", "(a==b)&&..."); empty when the peer
    // cannot express the class.
    std::vector<std::string> infix;
    std::vector<std::size_t> textTokens; // the number of tokens of each text
    std::size_t tokens = 0;              // over all texts
    std::size_t bytes = 0;               // over all texts
};

// short: conditions of 3 to 7 tokens; medium: about 50 tokens of brackets, chains, comparisons
// and logical operators; long: one text of about 5,000 tokens; deep: 1,000 nested brackets;
// text-heavy: text comparisons with long variable names and long text words.
std::vector<TextClass> MakeCorpus();

} // namespace cexpr_bench

#endif
