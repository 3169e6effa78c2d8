// The parts of an explanation as JSON, written into a buffer of their own and added as one field.
//
// SPDX-License-Identifier: MIT
#include "explain_json.h"

#include "value_json.h"

#include "report/names.h"

namespace cexpr_tool {

namespace {

void AddPart(cexpr_common::ByteBuffer& out, const cexpr_eval::Part& p) {
    JsonWriter o(out);
    o.Text("role", cexpr_eval::RoleName(p.role));
    o.Int("token", p.token);
    o.Text("token_name", cexpr_names::TokenName(p.type)).Int("token_value", p.type);
    o.Span("span", {p.span.start, p.span.end}).Span("extent", {p.extent.start, p.extent.end});
    o.Int("left", p.left).Int("right", p.right).Int("parent", p.parent);
    // A left-over token belongs to no sub-expression with a kind, so its kind is written as null
    // rather than read from the part.
    if (p.role == cexpr_eval::Role::Leftover) {
        o.Null("kind");
    } else {
        o.Text("kind", KindName(p.kind));
    }
    o.Text("state", cexpr_eval::OutcomeName(p.outcome));
    // The outcome is tested before the kind, since a part can have a kind and yet no value when it
    // failed or was not evaluated. The last branch takes the remaining kind, truth.
    if (p.outcome != cexpr_eval::Outcome::Computed) {
        o.Null("value");
    } else if (p.kind == cexpr_eval::Kind::Number) {
        AddNumber(o, "value", p.number);
    } else if (p.kind == cexpr_eval::Kind::Text) {
        o.Text("value", p.text);
    } else {
        o.Bool("value", p.truth);
    }
    o.Bool("decided", p.decided).Bool("condition", p.condition);
    o.Close();
}

} // namespace

void AddExplanation(JsonWriter& object, const cexpr_eval::Explanation& explanation) {
    cexpr_common::ByteBuffer array;
    array += '[';
    // Every part is written, in order and without skipping, because left, right, parent and root
    // are indexes that must match positions in this array.
    for (const cexpr_eval::Part& p : explanation) {
        if (array.size() > 1) {
            array += ',';
        }
        AddPart(array, p);
    }
    array += ']';
    object.Raw("parts", array.view());
    object.Int("root", explanation.root());
}

} // namespace cexpr_tool
