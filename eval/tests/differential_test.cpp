// The fuzz target's differential check (fuzz/eval_check.h) over the seed corpus and a set of
// generated texts, each under many choices of variable values: the component and the plain
// evaluator of the tests must agree on every one, failure or value.
//
// SPDX-License-Identifier: MIT
#include "eval_check.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SeedTexts() {
    std::vector<std::string> texts;
    const std::string folder = CEXPR_EVAL_SEED_DIR;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return texts;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (!bytes.empty()) {
            texts.push_back(bytes.substr(1));
        }
    }
    closedir(dir);
    return texts;
}

// Every pair of operators between variables and numbers, with and without brackets and NOT.
std::vector<std::string> GeneratedTexts() {
    const char* const operands[] = {"%%LVF_a%%", "%%GVF_b%%", "2", "0", "%%LBT_a%%", "%%t%%"};
    const char* const operators[] = {"MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                     "EQU",  "GT",  "LE",    "AND",  "OR",  "XOR"};
    std::vector<std::string> texts;
    for (const char* a : operands) {
        for (const char* op1 : operators) {
            for (const char* b : operands) {
                for (const char* op2 : {"ADD", "MULT", "GT", "AND"}) {
                    const std::string x = std::string(a) + " %%" + op1 + "%% " + b;
                    texts.push_back(x + " %%" + op2 + "%% %%LVF_a%%");
                    texts.push_back("%%OBRA%% " + x + " %%CBRA%% %%" + op2 + "%% %%GBB_c%%");
                    texts.push_back("%%NOT%% " + x + " %%" + op2 + "%% 1");
                }
            }
        }
    }
    return texts;
}

TEST(Differential, AgreesWithThePlainEvaluator) {
    const std::vector<std::string> seeds = SeedTexts();
    ASSERT_GT(seeds.size(), 5u);
    for (const std::string& text : seeds) {
        for (unsigned seed = 0; seed < 256; ++seed) {
            cexpr_fuzz::CheckEvaluation(text, seed * 0x9E3779B9u);
        }
    }
    for (const std::string& text : GeneratedTexts()) {
        for (unsigned seed = 0; seed < 16; ++seed) {
            cexpr_fuzz::CheckEvaluation(text, seed * 0x9E3779B9u);
        }
    }
}

} // namespace
