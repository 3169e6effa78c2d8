// Reading a declarations file's JSON with nlohmann-json's event (SAX) parser: the events drive a
// small state machine over the format's four levels (the file, "variables", one variable, its
// "values"), and anything else is skipped by counting its brackets. No document tree is built,
// nothing recurses on the nesting (nlohmann's parser keeps its own levels in a vector), every key
// is checked for duplicates (the parser itself would keep the last one silently), and each event
// is placed in the file by an iterator that counts the bytes the parser has read.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_JSON_READER_H
#define CEXPR_DECLARATIONS_JSON_READER_H

#include "cexpr_declarations/load.h"

#include <string>
#include <string_view>

namespace cexpr_declarations::detail {

LoadResult ReadJson(std::string_view json, const std::string& fileName);

} // namespace cexpr_declarations::detail

#endif
