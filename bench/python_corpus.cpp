// Prints the texts of one class of the benchmark corpus or of the evaluator's condition classes
// ("short" unless named: "medium", "cond-short", "cond-medium"...), one a line, for the Python
// binding's benchmarks (bench/python_check.py, bench/python_eval.py), so that they measure the
// same texts as the C++ benchmarks. "values" prints the evaluator benchmark's variables instead,
// a name and its number a line, which it gives every numeric prefix of the name.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"
#include "corpus.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    const std::string wanted = argc > 1 ? argv[1] : "short";
    if (wanted == "values") {
        for (const cexpr_bench::NamedNumber& v : cexpr_bench::g_BenchVariables) {
            std::printf("%s %.17g\n", v.name, v.value);
        }
        return 0;
    }
    std::vector<cexpr_bench::TextClass> classes = cexpr_bench::MakeCorpus();
    for (cexpr_bench::TextClass& c : cexpr_bench::MakeConditionCorpus()) {
        classes.push_back(std::move(c));
    }
    for (const cexpr_bench::TextClass& c : classes) {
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
