// An explained evaluation as eval --explain --json writes it: "parts", an array with an object for
// each part of the text in text order, and "root", the index of the part that is the whole
// expression. Each part holds "role" (number, text, variable, operator, not, bracket, leftover),
// "token" (its index among the tokens), "token_name" and "token_value" (TOKEN_GT and 9), "span"
// and "extent" (the token's bytes and the sub-expression's, [start, end)), "left", "right" and
// "parent" (indexes into "parts", -1 for none), "kind" (number, text, truth; null for a left-over
// token), "state" (computed, failed, not_evaluated), "value" (as eval writes a value; null unless
// computed), "decided" and "condition".
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_EXPLAIN_JSON_H
#define CEXPR_CLI_EXPLAIN_JSON_H

#include "json.h"

#include <cexpr_eval.h>

namespace cexpr_tool {

void AddExplanation(JsonWriter& object, const cexpr_eval::Explanation& explanation);

} // namespace cexpr_tool

#endif
