// Fuzz target: each input byte picks one piece of text, a token or a malformed one, so that the
// fuzzer builds long and deeply nested expressions without having to discover the delimiters
// first. The low seven bits choose the piece; the high bit leaves out the blank before it, so that
// neighbours also run together (two numbers then merge into one, as they would in a text).
//
// SPDX-License-Identifier: MIT
#include "check_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const g_Pieces[] = {
    // The operators, at the index of their token value.
    "%%MULT%%", "%%DIV%%", "%%IMULT%%", "%%IDIV%%", "%%MOD%%", "%%ADD%%", "%%SUB%%", "%%EQU%%",
    "%%DIFF%%", "%%GT%%", "%%LT%%", "%%LE%%", "%%GE%%", "%%AND%%", "%%OR%%", "%%XOR%%", "%%NOT%%",
    "%%OBRA%%", "%%CBRA%%",
    // Numbers and variables of every prefix.
    "1", "2.5", "007", "3.", "%%LVF_a%%", "%%GVF_b%%", "%%LBB_c%%", "%%LBT_d%%", "%%GBB_e%%",
    "%%GBT_f%%", "%%LVF_%%",
    // Text literals, some close to a keyword or a prefix.
    "%%abc%%", "%%%%", "%%a b%%", "%%add%%", "%%ADD %%", "%%a%b%%", "%%LVF%%",
    // Malformed pieces.
    "1.2.3", "%%x", "abc", "%", "-1"};

constexpr std::size_t g_PieceCount = sizeof g_Pieces / sizeof g_Pieces[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if ((data[i] & 0x80) == 0 && i > 0) {
            text += ' ';
        }
        text += g_Pieces[(data[i] & 0x7F) % g_PieceCount];
    }
    cexpr_fuzz::CheckText(text);
    return 0;
}
