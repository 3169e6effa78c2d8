// Diagnostics of a document from its lines' checks: an error on the offending token (an empty
// range where the error lies at the end), or for an expression complete before its line ends a
// warning on the token where it ended and the unread rest marked unnecessary. Every diagnostic
// of a line is written by WriteLine, so a second source of diagnostics joins there and in
// HasDiagnostics.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

namespace cexpr_lsp {

namespace {

const char* const kUnreadMessage = "not read: this text is not part of the expression";

bool HasDiagnostics(const Document& document, std::size_t line) {
    const LineState state = document.State(line);
    return state == LineState::Error || state == LineState::EndedEarly;
}

void WriteLine(JsonOut& out, const Document& document, std::size_t line, Comma& comma) {
    const LineCheck check = document.Check(line);
    const std::string_view text = document.Text(line);
    ColumnMap columns(text, document.GetEncoding());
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

void WriteDiagnostics(JsonOut& out, const Document& document) {
    Comma comma;
    out.Raw('[');
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        if (HasDiagnostics(document, i)) {
            WriteLine(out, document, i, comma);
        }
    }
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
