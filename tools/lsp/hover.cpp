// Hover: the token under the cursor in words (its kind, the variable kind it carries, for a
// variable its prefix and name, and for a declared one its documentation and values) and, where
// the cursor lies on the line's error, its message.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace cexpr_lsp {

namespace {

// Answers a hover by checking the one line under the cursor afresh and turning the report into
// Markdown. Hover converts the request's column to an offset in the line's text and takes the
// first reported token whose span covers it. Describe writes that token's text, Declaration adds
// to it for a declared variable, and an error under the cursor is appended or stands alone. The
// span that was matched goes back as the answer's range, converted to columns again.
std::string Describe(const C_Expr_ReportedToken& token, std::string_view text) {
    const std::string_view written = C_Expr_ParseReport::Slice(text, token.span);
    std::string words;
    switch (token.token) {
    case TOKEN_NUMVAR:
    case TOKEN_TEXTVAR: {
        const bool isText = token.token == TOKEN_TEXTVAR;
        words = std::string("**") + (isText ? "text" : "numeric") + " variable** `";
        words += C_Expr_ParseReport::Slice(text, token.text);
        words += "`\n\nprefix `";
        words += cexpr_names::VarPrefix(token.varType);
        words += isText ? "`: a variable that holds a text" : "`: a variable that holds a number";
        break;
    }
    case TOKEN_NUMBER:
        words = "**number** `" + std::string(written) + "`";
        break;
    case TOKEN_TEXT:
        words =
            "**text literal** `" + std::string(C_Expr_ParseReport::Slice(text, token.text)) + "`";
        break;
    case TOKEN_OBRA:
    case TOKEN_CBRA:
        words = std::string("**") + (token.token == TOKEN_OBRA ? "opening" : "closing") +
                " bracket** `" + std::string(written) + "`";
        break;
    default:
        words = "**operator** `" + std::string(written) + "`";
        break;
    }
    words += "\n\n`";
    words += cexpr_names::TokenName(token.token);
    words += "`, `";
    words += cexpr_names::VarTypeName(token.varType);
    words += "`";
    return words;
}

// What the declarations say of a variable: its documentation and the values it may take.
std::string Declaration(const cexpr_declarations::Variable& variable) {
    // With 25 values, the first 20 are listed and " and 5 more" follows; with 20 or fewer nothing
    // is added.
    constexpr std::size_t kShownValues = 20;
    std::string words;
    if (!variable.Doc().empty()) {
        words += "\n\n";
        words += variable.Doc();
    }
    if (variable.HasValues()) {
        words += "\n\nvalues:";
        const std::size_t shown = std::min(variable.ValueCount(), kShownValues);
        for (std::size_t i = 0; i < shown; ++i) {
            words += i == 0 ? " `%%" : ", `%%";
            words += variable.Value(i);
            words += "%%`";
        }
        if (variable.ValueCount() > shown) {
            words += " and " + std::to_string(variable.ValueCount() - shown) + " more";
        }
    }
    return words;
}

// The end is exclusive: a span 3..5 covers offsets 3 and 4, not 5. An empty span would then cover
// nothing, so it is made to cover its own start, which lets an error of no width be hovered.
bool Covers(C_Expr_Span span, int offset) {
    return span.start <= offset &&
           (offset < span.end || (span.start == span.end && offset == span.start));
}

} // namespace

Json Hover(const Document& document, Position position) {
    // Must come before State and Text, which are given this line as an index.
    if (static_cast<std::size_t>(position.line) >= document.LineCount()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(position.line);
    if (document.State(index) == LineState::Skipped) {
        return nullptr;
    }
    const std::string_view text = document.Text(index);
    ColumnMap columns(text, document.GetEncoding());
    // The column is capped before it is narrowed to int; without the cap 4294967296 would
    // typically wrap to 0 and hit the line's first token.
    const int offset =
        columns.Offset(static_cast<int>(std::min<std::int64_t>(position.character, INT32_MAX)));

    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report);
    std::string value;
    // The -1 pair is not sent: range is set wherever value is, and an empty value returns null
    // below.
    C_Expr_Span range{-1, -1};
    for (std::size_t i = 0; i < report.tokens.size(); ++i) {
        const C_Expr_ReportedToken& token = report.tokens[i];
        if (Covers(token.span, offset)) {
            value = Describe(token, text);
            range = token.span;
            const auto& declarations = document.GetDeclared().declarations;
            // The lookup goes by the token's content, while Describe shows its text. A variable
            // that is not found keeps its plain description.
            if (declarations && (token.token == TOKEN_NUMVAR || token.token == TOKEN_TEXTVAR)) {
                if (const auto variable =
                        declarations->Find(C_Expr_ParseReport::Slice(text, token.content))) {
                    value += Declaration(*variable);
                }
            }
            // endedAt is an index into the tokens, so the note appears only on that one token.
            if (report.endedAt == static_cast<long>(i)) {
                value += "\n\n";
                value += cexpr_names::kEndedEarlyMessage;
            }
            break;
        }
    }
    // Tested apart from the tokens, since the error may lie where no token does. When both match,
    // the message follows the token's text and the range becomes the error's span.
    if (!report.Ok() && Covers(report.offending, offset)) {
        if (!value.empty()) {
            value += "\n\n";
        }
        value += std::string("**error** `") + cexpr_names::CodeName(report.code) +
                 "`: " + cexpr_names::ReportMessage(report);
        range = report.offending;
    }
    if (value.empty()) {
        return nullptr;
    }
    ColumnMap rangeColumns(text, document.GetEncoding());
    const int start = rangeColumns.Column(range.start);
    const int end = rangeColumns.Column(range.end);
    // Both ends share the request's line, because only that line was checked.
    const auto place = [&](int column) { return Json{{"line", index}, {"character", column}}; };
    return Json{{"contents", {{"kind", "markdown"}, {"value", value}}},
                {"range", {{"start", place(start)}, {"end", place(end)}}}};
}

} // namespace cexpr_lsp
