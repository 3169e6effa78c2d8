// A view of bytes as the run keeps it on its stacks and in the program: a pointer and a length.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_TEXT_REF_H
#define CEXPR_EVAL_TEXT_REF_H

#include <cstddef>
#include <string_view>

namespace cexpr_eval {

struct TextRef {
    const char* data;
    std::size_t size;
    std::string_view View() const { return {data, size}; }
};

} // namespace cexpr_eval

#endif
