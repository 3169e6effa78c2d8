// Quick fixes: for each finding of the declarations component within the asked range that has
// a replacement (the closest declared name or value), an action that writes it over the word,
// with the diagnostic it fixes as it was published. The findings are those the lines keep, made
// again from each line that has any; what the client sends as its diagnostics is not read.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include <algorithm>
#include <climits>

namespace cexpr_lsp {

namespace {

bool NotAfter(std::size_t lineA, int columnA, std::size_t lineB, int columnB) {
    return lineA < lineB || (lineA == lineB && columnA <= columnB);
}

} // namespace

void WriteCodeActions(JsonOut& out, const Document& document, const std::string& uri,
                      Position start, Position end) {
    if (end.line < start.line || (end.line == start.line && end.character < start.character)) {
        std::swap(start, end);
    }
    out.Raw('[');
    Comma comma;
    const auto first = static_cast<std::size_t>(start.line);
    const auto endLine = static_cast<std::size_t>(end.line);
    const std::size_t last = std::min(endLine, document.LineCount() - 1);
    const auto startColumn = static_cast<int>(std::min<std::int64_t>(start.character, INT_MAX));
    const auto endColumn = static_cast<int>(std::min<std::int64_t>(end.character, INT_MAX));
    for (std::size_t line = first; line <= last; ++line) {
        if (!document.HasFindings(line)) {
            continue;
        }
        ColumnMap columns(document.Text(line), document.GetEncoding());
        for (const cexpr_declarations::Diagnostic& finding : document.Findings(line)) {
            if (finding.replacement.empty()) {
                continue;
            }
            const int from = columns.Column(finding.span.start);
            const int to = columns.Column(finding.span.end);
            // The word touches the range, ends included: a cursor just after it counts.
            if (!NotAfter(first, startColumn, line, to) ||
                !NotAfter(line, from, endLine, endColumn)) {
                continue;
            }
            comma(out);
            out.Raw("{\"title\":").String("Replace with " + finding.replacement);
            out.Raw(",\"kind\":\"quickfix\",\"isPreferred\":true,\"diagnostics\":[");
            WriteFinding(out, line, columns, finding);
            out.Raw("],\"edit\":{\"changes\":{").String(uri).Raw(":[{\"range\":");
            WriteRange(out, line, columns, finding.span.start, finding.span.end);
            out.Raw(",\"newText\":").String(finding.replacement).Raw("}]}}}");
        }
    }
    out.Raw(']');
}

} // namespace cexpr_lsp
