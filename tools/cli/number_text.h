// Reads the value of a numeric --var as a number: the whole text as std::from_chars reads it
// ("1.5", "007", "1.", "-2", "3e4"), without the locale. A value too small for a double reads as
// 0, as IEEE arithmetic rounds; a run of digits and dots too large reads as infinity (which the
// caller refuses as not finite); anything else that is not entirely a number gives nothing.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_NUMBER_TEXT_H
#define CEXPR_CLI_NUMBER_TEXT_H

#include <optional>
#include <string_view>

namespace cexpr_tool {

std::optional<double> ParseNumber(std::string_view text);

} // namespace cexpr_tool

#endif
