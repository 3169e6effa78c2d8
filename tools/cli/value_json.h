// The evaluator's values as the tool writes them in JSON: a number as a JSON number in the form
// the plain output writes it (minus zero as -0, which the value keeps), the infinities and NaN as
// the strings "inf", "-inf" and "nan", which JSON has no numbers for; a text as a string (with
// its "_hex" field when it is not UTF-8); a truth value as true or false.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_VALUE_JSON_H
#define CEXPR_CLI_VALUE_JSON_H

#include "json.h"

#include <cexpr_eval.h>

#include <string_view>

namespace cexpr_tool {

// "number", "text" or "truth".
const char* KindName(cexpr_eval::Kind kind);

void AddNumber(JsonWriter& object, std::string_view key, double number);
void AddValue(JsonWriter& object, std::string_view key, const cexpr_eval::Value& value);

} // namespace cexpr_tool

#endif
