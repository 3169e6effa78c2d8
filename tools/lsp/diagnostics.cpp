// Diagnostics of a document from its lines' checks: an error on the offending token (an empty
// range where the error lies at the end), or for an expression complete before its line ends a
// warning on the token where it ended and the unread rest marked unnecessary; and before them,
// in the order of the line, what the declarations component finds (an unknown name or value),
// a warning or an error with the component's code and message. Every diagnostic of a line is
// written by WriteLine.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

namespace cexpr_lsp {

namespace {

const char* const kUnreadMessage = "not read: this text is not part of the expression";

bool HasDiagnostics(const Document& document, std::size_t line) {
    const LineState state = document.State(line);
    return state == LineState::Error || state == LineState::EndedEarly ||
           document.HasFindings(line);
}

void WriteLine(JsonOut& out, const Document& document, std::size_t line, Comma& comma) {
    const LineCheck check = document.Check(line);
    const std::string_view text = document.Text(line);
    ColumnMap columns(text, document.GetEncoding());
    // The findings lie on the tokens the parse read, so before its error or early end.
    for (const cexpr_declarations::Diagnostic& finding : document.Findings(line)) {
        comma(out);
        WriteFinding(out, line, columns, finding);
    }
    if (check.state == LineState::Error) {
        comma(out);
        out.Raw("{\"range\":");
        WriteRange(out, line, columns, check.span.start, check.span.end);
        out.Raw(",\"severity\":1,\"code\":").String(cexpr_names::CodeName(check.code));
        out.Raw(",\"source\":\"cexpr\",\"message\":");
        out.String(cexpr_names::Message(check.code, check.detail)).Raw('}');
    } else if (check.state == LineState::EndedEarly) {
        comma(out);
        out.Raw("{\"range\":");
        WriteRange(out, line, columns, check.span.start, check.span.end);
        out.Raw(",\"severity\":2,\"source\":\"cexpr\",\"message\":");
        out.String(cexpr_names::kEndedEarlyMessage).Raw('}');
        const int restEnd = static_cast<int>(text.find_last_not_of(' ') + 1);
        comma(out);
        out.Raw("{\"range\":");
        WriteRange(out, line, columns, check.span.start, restEnd);
        out.Raw(",\"severity\":4,\"tags\":[1],\"source\":\"cexpr\",\"message\":");
        out.String(kUnreadMessage).Raw('}');
    }
}

} // namespace

void WriteFinding(JsonOut& out, std::size_t line, ColumnMap& columns,
                  const cexpr_declarations::Diagnostic& finding) {
    out.Raw("{\"range\":");
    WriteRange(out, line, columns, finding.span.start, finding.span.end);
    out.Raw(finding.severity == cexpr_declarations::Severity::Error ? ",\"severity\":1"
                                                                    : ",\"severity\":2");
    out.Raw(",\"code\":").String(cexpr_declarations::CodeName(finding.code));
    out.Raw(",\"source\":\"cexpr\",\"message\":").String(finding.message).Raw('}');
}

void WriteDiagnosticItems(JsonOut& out, const Document& document, Comma& comma) {
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        if (HasDiagnostics(document, i)) {
            WriteLine(out, document, i, comma);
        }
    }
}

void WriteDiagnostics(JsonOut& out, const Document& document) {
    Comma comma;
    out.Raw('[');
    WriteDiagnosticItems(out, document, comma);
    out.Raw(']');
}

DigestSink::Digest LinesDiagnostics(const Document& document, Document::LineRange lines) {
    return BodyDigest([&](JsonOut& out) {
        Comma comma;
        for (std::size_t i = lines.first; i < lines.first + lines.count; ++i) {
            if (HasDiagnostics(document, i)) {
                WriteLine(out, document, i, comma);
            }
        }
    });
}

bool AnyDiagnosticFrom(const Document& document, std::size_t line) {
    for (std::size_t i = line; i < document.LineCount(); ++i) {
        if (HasDiagnostics(document, i)) {
            return true;
        }
    }
    return false;
}

} // namespace cexpr_lsp
