// Diagnostics and JSON fields for the parse report's record.
//
// SPDX-License-Identifier: MIT
#include "report_format.h"

#include "report/names.h"

namespace cexpr_tool {

// Turns the library's parse report into what the commands show: a Diagnostic with location,
// message and marker, or fields of a JSON object. Positions in the report count from 0 and both
// forms add 1 for the column, so position 4 shows as column 5. The JSON fields that depend only on
// code and detail are built once and kept, and the others are written for each record.
Diagnostic ErrorDiagnostic(const Source& source, std::string_view text,
                           const C_Expr_ParseReport& r) {
    Diagnostic d;
    d.location = source.Location(r.position + 1);
    d.severity = Severity::Error;
    d.message = cexpr_names::ReportMessage(r);
    d.marked = true;
    d.text = text;
    d.marker = {r.position, r.offending.start, r.offending.end};
    return d;
}

Diagnostic EndedEarlyDiagnostic(const Source& source, std::string_view text,
                                const C_Expr_ParseReport& r, bool strict) {
    const C_Expr_Span at = EndedAtSpan(r);
    Diagnostic d;
    d.location = source.Location(at.start + 1);
    d.severity = strict ? Severity::Error : Severity::Warning;
    d.message = cexpr_names::kEndedEarlyMessage;
    d.marked = true;
    d.text = text;
    // The marked span runs on to the end of the text, past the end of the span from EndedAtSpan.
    d.marker = {at.start, at.start, static_cast<int>(text.size())};
    return d;
}

namespace {

// ,"code":N,"name":"...","message":"...": the same for every record of one code and detail, so
// made once.
std::string_view RecordHead(const C_Expr_ParseReport& r) {
    static cexpr_common::ByteBuffer heads[C_Expr_CodeCount * C_Expr_MessageDetailCount];
    static cexpr_common::ByteBuffer uncached;
    const auto code = static_cast<std::size_t>(r.code);
    const auto detail = static_cast<std::size_t>(r.detail);
    // A negative code or detail becomes a huge size_t and fails this test, so it uses the buffer
    // that is rebuilt on each call instead of indexing outside the table.
    const bool cached = code < C_Expr_CodeCount && detail < C_Expr_MessageDetailCount;
    cexpr_common::ByteBuffer& head =
        cached ? heads[code * C_Expr_MessageDetailCount + detail] : uncached;
    if (head.empty() || !cached) {
        head.clear();
        JsonWriter o(head);
        o.Int("code", r.code)
            .Text("name", cexpr_names::CodeName(r.code))
            .Text("message", cexpr_names::ReportMessage(r));
        head[0] = ','; // in place of the writer's opening brace
    }
    return head.view();
}

} // namespace

// The head begins with a comma, so it continues an object that already holds a field.
void AddRecord(JsonWriter& object, const C_Expr_ParseReport& r) {
    object.Fields(RecordHead(r));
    object.Int("position", r.position);
    if (r.position >= 0) {
        object.Int("column", r.position + 1);
    } else {
        object.Null("column");
    }
    if (!r.Ok()) {
        object.Span("span", r.offending);
    }
}

} // namespace cexpr_tool
