// Completion inside a word: the keywords, the six prefixes, and the variables the document
// already uses (from the lines' stored checks). The word is found from the line's parse: a
// delivered word token (its content is replaced), or the word without its closing delimiter that
// stopped the parse; in the text the parse did not read, the cursor must follow a delimiter the
// client typed. Items close the word when it is not closed.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cexpr_lsp {

namespace {

constexpr int kKindKeyword = 14;
constexpr int kKindVariable = 6;
constexpr int kKindModule = 9;

// Where the completed word's content lies, and whether items must close it.
struct Target {
    bool found = false;
    int start = 0;
    int end = 0;
    bool close = false;
};

Target Find(std::string_view text, int offset) {
    const std::string_view delimiter = cexpr_names::Delimiter();
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report);
    for (std::size_t i = 0; i < report.tokens.size(); ++i) {
        const C_Expr_ReportedToken& token = report.tokens[i];
        const bool unread = report.endedAt == static_cast<long>(i);
        if (token.token == TOKEN_NUMBER || unread) {
            continue;
        }
        if (offset >= token.content.start && offset <= token.content.end) {
            return {true, token.content.start, token.content.end, false};
        }
    }
    if (report.detail == C_Expr_MessageDetail::NoClosingDelimiter) {
        // The word runs from its opening delimiter to the end of the line.
        const int contentStart = report.offending.start + static_cast<int>(delimiter.size());
        if (offset >= contentStart && offset <= report.offending.end) {
            return {true, contentStart, offset, true};
        }
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at >= static_cast<std::size_t>(report.stoppedAt) + delimiter.size() &&
        text.substr(at - delimiter.size(), delimiter.size()) == delimiter) {
        return {true, offset, offset, true};
    }
    return {};
}

void WriteItem(JsonOut& out, Comma& comma, std::string_view label, int kind, const char* detail,
               const std::string& range, std::string_view insert, std::string_view closing) {
    comma(out);
    out.Raw("{\"label\":").String(label).Raw(",\"kind\":").Int(kind);
    out.Raw(",\"detail\":").String(detail).Raw(",\"textEdit\":{\"range\":").Raw(range);
    std::string newText(insert);
    newText += closing;
    out.Raw(",\"newText\":").String(newText).Raw("}}");
}

} // namespace

void WriteCompletion(JsonOut& out, const Document& document, Position position) {
    out.Raw("{\"isIncomplete\":false,\"items\":[");
    Target target;
    std::size_t index = 0;
    std::string_view text;
    if (static_cast<std::size_t>(position.line) < document.LineCount()) {
        index = static_cast<std::size_t>(position.line);
        text = document.Text(index);
        if (!C_Expr_IsCommentLine(text)) {
            ColumnMap columns(text, document.GetEncoding());
            const int offset = columns.Offset(
                static_cast<int>(std::min<std::int64_t>(position.character, INT32_MAX)));
            target = Find(text, offset);
        }
    }
    if (!target.found) {
        out.Raw("]}");
        return;
    }
    ColumnMap columns(text, document.GetEncoding());
    const std::string range =
        BodyText([&](JsonOut& r) { WriteRange(r, index, columns, target.start, target.end); });
    const std::string_view closing = target.close ? cexpr_names::Delimiter() : "";
    Comma comma;
    for (int t = TOKEN_MULT; t <= TOKEN_CBRA; ++t) {
        const char* keyword = cexpr_names::Keyword(static_cast<C_Expr_Tokens>(t));
        WriteItem(out, comma, keyword, kKindKeyword, "operator", range, keyword, closing);
    }
    for (int v = VARTYPE_LVF; v <= VARTYPE_GBT; ++v) {
        const auto kind = static_cast<C_Expr_TokensVarType>(v);
        const char* prefix = cexpr_names::VarPrefix(kind);
        // A prefix starts a name: the word stays open for it.
        WriteItem(out, comma, prefix, kKindModule,
                  cexpr_names::IsTextVarType(kind) ? "text variable prefix"
                                                   : "numeric variable prefix",
                  range, prefix, "");
    }
    // The variables in use, in the order of their first use.
    const VariableTable& variables = document.Variables();
    std::vector<bool> seen(variables.Size());
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        for (const Document::Use& use : document.VariablesOf(i)) {
            if (seen[use.id]) {
                continue;
            }
            seen[use.id] = true;
            const VariableTable::Entry& entry = variables[use.id];
            WriteItem(out, comma, entry.name, kKindVariable,
                      entry.token == TOKEN_TEXTVAR ? "text variable" : "numeric variable", range,
                      entry.name, closing);
        }
    }
    out.Raw("]}");
}

} // namespace cexpr_lsp
