// Turns the analysis of a text into what the tool prints: a diagnostic for people, or a JSON
// object. Shared by the commands.
#ifndef CEXPR_TOOLS_REPORT_H
#define CEXPR_TOOLS_REPORT_H

#include "diagnostic.h"
#include "json.h"
#include "source.h"
#include "text_analysis.h"

#include <string>

namespace cexpr_tool {

// The message for the record of an analysis, made precise by where the error lies (at the end of
// the text; which delimiter is missing).
std::string RecordMessage(const TextAnalysis& a);

// The error diagnostic of an analysis that holds one: column = position + 1, caret at the
// position, tildes under the offending token.
Diagnostic ErrorDiagnostic(const Source& source, const std::string& text, const TextAnalysis& a);

// The warning for a well-formed text whose expression ended before the text (as an error when
// `strict`): at the start of the token where it ended, with the rest of the text underlined.
Diagnostic EndedEarlyDiagnostic(const Source& source, const std::string& text,
                                const TextAnalysis& a, bool strict);
extern const char* const kEndedEarlyMessage;

// "code", "name", "message", "position", "column" (null without a position) and, for an error,
// "span" [start, end) of the offending token.
void AddRecord(JsonObject& object, const TextAnalysis& a);

// [start,end] as JSON.
std::string SpanJson(const Span& span);

} // namespace cexpr_tool

#endif
