// Turns the parse report of a text into what the tool prints: a diagnostic for people, or the
// fields of a JSON object. Shared by the commands; the report itself comes from one parse.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_REPORT_FORMAT_H
#define CEXPR_CLI_REPORT_FORMAT_H

#include "diagnostic.h"
#include "json.h"
#include "source.h"

#include "report/parse_report.h"

#include <string_view>

namespace cexpr_tool {

// Whether a well-formed text's expression ended before the text did.
inline bool EndedEarly(const C_Expr_ParseReport& r) {
    return r.Ok() && r.endedAt >= 0;
}
// The token at which such an expression ended.
inline C_Expr_Span EndedAtSpan(const C_Expr_ParseReport& r) {
    return r.lastToken.span;
}

// The error diagnostic of a report that holds one: column = position + 1, caret at the position,
// tildes under the offending token.
Diagnostic ErrorDiagnostic(const Source& source, std::string_view text,
                           const C_Expr_ParseReport& r);

// The warning for a well-formed text whose expression ended before the text (as an error when
// `strict`): at the start of the token where it ended, with the rest of the text underlined.
Diagnostic EndedEarlyDiagnostic(const Source& source, std::string_view text,
                                const C_Expr_ParseReport& r, bool strict);

// "code", "name", "message", "position", "column" (null without a position) and, for an error,
// "span" [start, end) of the offending token.
void AddRecord(JsonWriter& object, const C_Expr_ParseReport& r);

} // namespace cexpr_tool

#endif
