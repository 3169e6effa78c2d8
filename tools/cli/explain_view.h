// An explained evaluation as eval --explain shows it on a terminal, the way test frameworks print
// a failed assertion: the text as check shows it, then under each variable, operator and NOT the
// value it had (a text quoted, one that does not fit cut short; where the evaluation failed, what
// failed), aligned with the columns the terminal shows, on as many lines as the values need; then
// the verdict, which names the clauses that decided a truth value:
//
//   %%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%%
//   %%CBRA%%
//            3.5           true             false    "manual"     false
//   false: the right operand of %%AND%% (column 42) is false
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_EXPLAIN_VIEW_H
#define CEXPR_CLI_EXPLAIN_VIEW_H

#include "common/byte_buffer.h"

#include <cexpr_eval.h>

#include <string>
#include <string_view>

namespace cexpr_tool {

// Appends the text and the lines of values under it, each line ended.
void AppendExplainedText(cexpr_common::ByteBuffer& out, std::string_view text,
                         const cexpr_eval::Explanation& explanation);

// The verdict of an evaluation that gave a value, shown as `shownValue`: the value alone, or for a
// truth value that logical operators (or NOT) decided, the value, then the clauses that decided
// it, each named by its place and the column of its operator ("false: the right operand of
// %%AND%% (column 42) is false"). The text is the explained one; no line end.
std::string Verdict(std::string_view text, const cexpr_eval::Explanation& explanation,
                    std::string_view shownValue);

} // namespace cexpr_tool

#endif
