// Diagnostics and JSON fields for the library's record.
#include "report.h"

#include "names.h"

namespace cexpr_tool {

// Turns a finished TextAnalysis into a Diagnostic or into fields of a JSON object. RecordMessage
// words the error for both, so the two outputs agree. Analysis positions count bytes from 0, while
// locations and columns count from 1, hence the + 1 on each conversion.
const char* const kEndedEarlyMessage =
    "the expression is complete before this token; the rest of the text was not checked";

std::string RecordMessage(const TextAnalysis& a) {
    switch (a.code) {
    case C_Expr_Error::ERR_CBRA_EXPECTED:
        if (a.atEnd) {
            return "a closing bracket %%CBRA%% was expected before the end of the text";
        }
        break;
    case C_Expr_Error::ERR_UNEXPECTED_TOKEN:
        if (a.atEnd) {
            return "the text ends where an operand was expected";
        }
        break;
    case C_Expr_Error::ERR_WORD_DELIMITER:
        return a.hasOpeningDelimiter ? "this word lacks its closing %% delimiter"
                                     : "a word must begin with the %% delimiter";
    default:
        break;
    }
    // Reached when the analysis adds nothing to the code, for example a missing bracket noticed at
    // a token rather than at the end.
    return CodeMessage(a.code);
}

Diagnostic ErrorDiagnostic(const Source& source, const std::string& text, const TextAnalysis& a) {
    Diagnostic d;
    d.location = source.Location(a.position + 1);
    d.severity = Severity::Error;
    d.message = RecordMessage(a);
    d.marked = true;
    d.text = text;
    // Caret and underline are separate values because the position can lie just after the
    // offending token.
    d.marker = {a.position, a.offending.start, a.offending.end};
    return d;
}

Diagnostic EndedEarlyDiagnostic(const Source& source, const std::string& text,
                                const TextAnalysis& a, bool strict) {
    // Requires endedAt >= 0; the default -1 would become a huge index. For "1 2" endedAt is 1,
    // giving span [2,3) and location 3.
    const Span& at = a.tokens[static_cast<std::size_t>(a.endedAt)].span;
    Diagnostic d;
    d.location = source.Location(at.start + 1);
    d.severity = strict ? Severity::Error : Severity::Warning;
    d.message = kEndedEarlyMessage;
    d.marked = true;
    d.text = text;
    d.marker = {at.start, at.start, static_cast<int>(text.size())};
    return d;
}

std::string SpanJson(const Span& span) {
    return "[" + std::to_string(span.start) + "," + std::to_string(span.end) + "]";
}

void AddRecord(JsonObject& object, const TextAnalysis& a) {
    object.Int("code", a.code).Text("name", CodeName(a.code)).Text("message", RecordMessage(a));
    object.Int("position", a.position);
    // Without a position, "position" still carries the negative number and only "column" becomes
    // null.
    if (a.position >= 0) {
        object.Int("column", a.position + 1);
    } else {
        object.Null("column");
    }
    // A well-formed text gets no "span" key, since its offending span is just the default [0,0].
    if (a.code != C_Expr_Error::ERR_NONE) {
        object.Raw("span", SpanJson(a.offending));
    }
}

} // namespace cexpr_tool
