// Fuzz target of the evaluator component: the first input byte picks the variables' values, the
// rest is one expression text.
//
// SPDX-License-Identifier: MIT
#include "eval_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Spread the byte over the bits that pick each variable's value.
    const unsigned seed = data[0] * 0x9E3779B9u;
    cexpr_fuzz::CheckEvaluation(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                                seed);
    return 0;
}
