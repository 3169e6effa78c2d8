// Prints the texts of one class of the benchmark corpus ("short" unless named), one a line, for
// the Python binding's benchmark (bench/python_check.py), so that it measures the same texts as
// the C++ benchmarks.
//
// SPDX-License-Identifier: MIT
#include "corpus.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string wanted = argc > 1 ? argv[1] : "short";
    for (const cexpr_bench::TextClass& c : cexpr_bench::MakeCorpus()) {
        if (c.name != wanted) {
            continue;
        }
        for (const std::string& text : c.texts) {
            std::printf("%s\n", text.c_str());
        }
        return 0;
    }
    std::fprintf(stderr, "no corpus class %s\n", wanted.c_str());
    return 2;
}
