// Values as JSON.
//
// SPDX-License-Identifier: MIT
#include "value_json.h"

#include <cmath>
#include <string>

namespace cexpr_tool {

// Writes the evaluator's values into a JSON object, AddValue choosing the writer by kind and
// leaving numbers to AddNumber; here and in AddValue, a kind without a case of its own would be
// treated as a truth value.
const char* KindName(cexpr_eval::Kind kind) {
    switch (kind) {
    case cexpr_eval::Kind::Number:
        return "number";
    case cexpr_eval::Kind::Text:
        return "text";
    case cexpr_eval::Kind::Truth:
        break;
    }
    return "truth";
}

void AddNumber(JsonWriter& object, std::string_view key, double number) {
    if (!std::isfinite(number)) {
        object.Text(key, cexpr_eval::to_string(number));
    } else if (number == 0 && std::signbit(number)) {
        // Both zeros compare equal to 0, so the sign bit has to tell them apart; 0.0 goes on to
        // the last branch.
        object.Raw(key, "-0");
    } else {
        // The shortest form that reads back, which is valid JSON.
        object.Raw(key, cexpr_eval::to_string(number));
    }
}

void AddValue(JsonWriter& object, std::string_view key, const cexpr_eval::Value& value) {
    switch (value.kind()) {
    case cexpr_eval::Kind::Number:
        AddNumber(object, key, value.number());
        return;
    case cexpr_eval::Kind::Text:
        object.Text(key, value.text());
        return;
    case cexpr_eval::Kind::Truth:
        break;
    }
    object.Bool(key, value.truth());
}

} // namespace cexpr_tool
