// Lines and columns of byte offsets in a file's text. Diagnostics come in the order of the file,
// so the count of lines goes on from the last offset asked for instead of starting over: a file
// with a problem on each of a million lines is placed in one pass.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_FILE_PLACES_H
#define CEXPR_DECLARATIONS_FILE_PLACES_H

#include "cexpr_declarations/diagnostic.h"

#include <cstddef>
#include <string_view>

namespace cexpr_declarations::detail {

class FilePlaces {
public:
    explicit FilePlaces(std::string_view text) : m_Text(text) {}
    // Lines end at LF; an offset past the end is taken as the end.
    FilePlace At(std::size_t offset);

private:
    std::string_view m_Text;
    std::size_t m_Offset = 0;
    std::size_t m_LineStart = 0;
    int m_Line = 1;
};

} // namespace cexpr_declarations::detail

#endif
