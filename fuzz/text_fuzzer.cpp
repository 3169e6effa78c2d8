// Fuzz target: the input bytes are one expression text, handed to the library as they are.
//
// SPDX-License-Identifier: MIT
#include "check_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cexpr_fuzz::CheckText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
