// Completion inside a word: the keywords, the six prefixes, and the variables the document
// already uses. The word is found from the line's parse: a delivered word token, or the word
// without its closing "%%" that stopped the parse; in the text the parse did not read, the
// cursor must follow the "%%" the client typed. Items close the word when it is not closed.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace cexpr_lsp {

namespace {

constexpr int kKindKeyword = 14;
constexpr int kKindVariable = 6;
constexpr int kKindModule = 9;
const std::string_view kDelimiter = "%%";

// Where the completed word's content lies, and whether items must close it.
struct Target {
    bool found = false;
    int start = 0;
    int end = 0;
    bool close = false;
};

Target Find(std::string_view text, int offset) {
    Target target;
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report);
    for (std::size_t i = 0; i < report.tokens.size(); ++i) {
        const C_Expr_ReportedToken& token = report.tokens[i];
        const bool unread = report.endedAt == static_cast<long>(i);
        if (token.token == TOKEN_NUMBER || unread) {
            continue;
        }
        const int contentStart = token.span.start + 2;
        const int contentEnd = token.span.end - 2;
        if (offset >= contentStart && offset <= contentEnd) {
            return {true, contentStart, contentEnd, false};
        }
    }
    if (report.code == C_Expr_Error::ERR_WORD_DELIMITER && report.hasOpeningDelimiter &&
        offset >= report.offending.start + 2 && offset <= report.offending.end) {
        return {true, report.offending.start + 2, offset, true};
    }
    const std::size_t read =
        report.Ok() ? (report.endedAt >= 0 ? static_cast<std::size_t>(report.lastToken.span.start)
                                           : text.size())
                    : static_cast<std::size_t>(report.position);
    if (static_cast<std::size_t>(offset) >= std::max<std::size_t>(read, 2) &&
        text.substr(static_cast<std::size_t>(offset) - 2, 2) == kDelimiter) {
        return {true, offset, offset, true};
    }
    return target;
}

} // namespace

Json Completion(const Document& document, Position position) {
    Json list{{"isIncomplete", false}, {"items", Json::array()}};
    const std::vector<Line>& lines = document.Lines();
    if (position.line < 0 || static_cast<std::size_t>(position.line) >= lines.size()) {
        return list;
    }
    const std::size_t index = static_cast<std::size_t>(position.line);
    const std::string_view text = C_Expr_LineExpression(lines[index].text);
    if (C_Expr_IsCommentLine(text)) {
        return list;
    }
    ColumnMap columns(text, document.GetEncoding());
    const int offset = columns.Offset(static_cast<int>(
        std::min<long>(std::max<long>(position.character, 0), static_cast<long>(INT32_MAX))));
    const Target target = Find(text, offset);
    if (!target.found) {
        return list;
    }
    const Json range = MakeRange(index, text, target.start, target.end, document.GetEncoding());
    const std::string closing = target.close ? std::string(kDelimiter) : std::string();
    Json& items = list["items"];
    const auto add = [&](const std::string& label, int kind, const std::string& detail,
                         const std::string& insert) {
        items.push_back({{"label", label},
                         {"kind", kind},
                         {"detail", detail},
                         {"textEdit", {{"range", range}, {"newText", insert}}}});
    };
    for (int t = TOKEN_MULT; t <= TOKEN_CBRA; ++t) {
        const std::string name = cexpr_names::TokenName(static_cast<C_Expr_Tokens>(t));
        const std::string keyword = name.substr(std::string_view("TOKEN_").size());
        add(keyword, kKindKeyword, "operator", keyword + closing);
    }
    for (int v = VARTYPE_LVF; v <= VARTYPE_GBT; ++v) {
        const auto kind = static_cast<C_Expr_TokensVarType>(v);
        const std::string prefix = cexpr_names::VarPrefix(kind);
        // A prefix starts a name: the word stays open for it.
        Json item{{"label", prefix},
                  {"kind", kKindModule},
                  {"detail", cexpr_names::IsTextVarType(kind) ? "text variable prefix"
                                                              : "numeric variable prefix"},
                  {"textEdit", {{"range", range}, {"newText", prefix}}}};
        items.push_back(std::move(item));
    }

    std::set<std::string> seen;
    C_Expr_ParseReport report;
    for (const Line& line : lines) {
        if (line.check.state == LineState::Skipped) {
            continue;
        }
        const std::string_view other = C_Expr_LineExpression(line.text);
        C_Expr_ReportCheck(other, report, C_Expr_ReportTokens::LastOnly);
        for (const C_Expr_ReportedVariable& variable : report.variables) {
            std::string name(C_Expr_ParseReport::Slice(other, variable.name));
            if (seen.insert(name).second) {
                add(name, kKindVariable,
                    variable.token == TOKEN_TEXTVAR ? "text variable" : "numeric variable",
                    name + closing);
            }
        }
    }
    return list;
}

} // namespace cexpr_lsp
