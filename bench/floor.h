// The floor: the least work any lexer of the expression language must do on a text. It copies
// the text into a reused string (a lexer keeps its own copy) and makes one pass that finds every
// token boundary: it skips blanks, runs over the digits and dots of a number, and finds each
// closing "%%" with memchr. It touches each byte once and classifies nothing.
#ifndef CEXPR_BENCH_FLOOR_H
#define CEXPR_BENCH_FLOOR_H

#include <cstddef>
#include <string>

namespace cexpr_bench {

// Copies the text into `copy` and returns the number of tokens found. Compiled in a file of its
// own so that, like the library, it is a call the benchmark loop cannot see into.
std::size_t CopyAndFindBoundaries(const std::string& text, std::string& copy);

} // namespace cexpr_bench

#endif
