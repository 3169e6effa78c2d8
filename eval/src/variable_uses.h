// The variables of a text from the report's list of every use (C_Expr_ReportTokens::KeepEveryUse):
// the list becomes each name once in order of first use, as the report's own list would be, and
// each use gets the index of its name in it, so that the one-pass writer finds a variable's index
// by counting the variable tokens it has taken. A few names are found by a scan, more through a
// hash table, so that thousands of names stay linear.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_VARIABLE_USES_H
#define CEXPR_EVAL_VARIABLE_USES_H

#include "report/parse_report.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cexpr_eval {

struct VariableUses {
    // The index of each use's name, in the order of the uses: the first entries, one per use
    // (the room is kept between texts and may be longer).
    std::vector<std::uint32_t> index;
    // The names past the scanned ones, kept so that a table reused for the next text reuses its
    // room.
    std::unordered_map<std::string_view, std::uint32_t> table;
};

// Rewrites `variables` (every use, in text order) as each name once, filling `uses`.
void IndexVariableUses(std::vector<C_Expr_ReportedVariable>& variables, std::string_view text,
                       VariableUses& uses);

} // namespace cexpr_eval

#endif
