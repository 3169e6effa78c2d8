// Completion inside a word: the keywords, the six prefixes, the declared variables with their
// documentation, and the variables the document already uses (from the lines' stored checks);
// after EQU or DIFF (and any opening brackets), first the values of the declared text variable
// that is the comparison's whole left operand, as the declarations component groups the text.
// The word is found from the line's parse: a delivered word token (its content is replaced), or
// the word without its closing delimiter that stopped the parse; in the text the parse did not
// read, the cursor must follow a delimiter the client typed. Items close the word when it is not
// closed. Past kMaxListed declared names or values, only those that start with what is typed are
// offered, at most that many, and the list is marked incomplete so that the client asks again.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include "cexpr_declarations/check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace cexpr_lsp {

namespace {

constexpr int kKindKeyword = 14;
constexpr int kKindVariable = 6;
constexpr int kKindModule = 9;
constexpr int kKindValue = 12;
constexpr std::size_t kMaxListed = 1000;

// Where the completed word's content lies, and whether items must close it.
struct Target {
    bool found = false;
    int start = 0;
    int end = 0;
    bool close = false;
};

Target Find(std::string_view text, int offset, C_Expr_ParseReport& report) {
    const std::string_view delimiter = cexpr_names::Delimiter();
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

struct Extra {
    std::string_view documentation;
    std::string_view sortText;
};

void WriteItem(JsonOut& out, Comma& comma, std::string_view label, int kind,
               std::string_view detail, const std::string& range, std::string_view insert,
               std::string_view closing, Extra extra = {}) {
    comma(out);
    out.Raw("{\"label\":").String(label).Raw(",\"kind\":").Int(kind);
    out.Raw(",\"detail\":").String(detail);
    if (!extra.documentation.empty()) {
        out.Raw(",\"documentation\":").String(extra.documentation);
    }
    if (!extra.sortText.empty()) {
        out.Raw(",\"sortText\":").String(extra.sortText);
    }
    out.Raw(",\"textEdit\":{\"range\":").Raw(range);
    std::string newText(insert);
    newText += closing;
    out.Raw(",\"newText\":").String(newText).Raw("}}");
}

// Offers the first kMaxListed of `count` words that start with `typed` when there are more than
// kMaxListed, all of them otherwise (`offer` says whether it offered the word).
template <typename Offer>
void OfferListed(std::size_t count, std::string_view typed, Offer offer) {
    const bool filtered = count > kMaxListed;
    std::size_t offered = 0;
    for (std::size_t i = 0; i < count && offered < kMaxListed; ++i) {
        offered += offer(i, filtered ? typed : std::string_view()) ? 1 : 0;
    }
}

bool StartsWith(std::string_view word, std::string_view start) {
    return word.substr(0, start.size()) == start;
}

// The declared text variable whose values the word at [wordStart, ...) may take: after EQU or
// DIFF and any opening brackets, the comparison's whole left operand.
std::optional<cexpr_declarations::Variable>
ComparedBefore(const C_Expr_ParseReport& report, std::string_view text, int wordStart,
               const cexpr_declarations::Declarations& declarations) {
    std::size_t before = 0;
    while (before < report.tokens.size() && report.tokens[before].span.end <= wordStart &&
           report.endedAt != static_cast<long>(before)) {
        ++before;
    }
    while (before > 0 && report.tokens[before - 1].token == TOKEN_OBRA) {
        --before;
    }
    if (before == 0) {
        return std::nullopt;
    }
    return cexpr_declarations::ComparedVariable(report.tokens, before - 1, text, declarations);
}

} // namespace

void WriteCompletion(JsonOut& out, const Document& document, Position position) {
    Target target;
    std::size_t index = 0;
    std::string_view text;
    int offset = 0;
    C_Expr_ParseReport report;
    if (static_cast<std::size_t>(position.line) < document.LineCount()) {
        index = static_cast<std::size_t>(position.line);
        text = document.Text(index);
        if (!C_Expr_IsCommentLine(text)) {
            ColumnMap columns(text, document.GetEncoding());
            offset = columns.Offset(
                static_cast<int>(std::min<std::int64_t>(position.character, INT32_MAX)));
            target = Find(text, offset, report);
        }
    }
    if (!target.found) {
        out.Raw("{\"isIncomplete\":false,\"items\":[]}");
        return;
    }
    ColumnMap columns(text, document.GetEncoding());
    const std::string range =
        BodyText([&](JsonOut& r) { WriteRange(r, index, columns, target.start, target.end); });
    const std::string_view closing = target.close ? cexpr_names::Delimiter() : "";
    const std::string_view typed =
        text.substr(static_cast<std::size_t>(target.start),
                    static_cast<std::size_t>(std::max(offset, target.start) - target.start));
    const std::optional<cexpr_declarations::Declarations>& declarations =
        document.GetDeclared().declarations;
    std::optional<cexpr_declarations::Variable> compared;
    if (declarations) {
        const int wordStart =
            target.start - static_cast<int>(std::string_view(cexpr_names::Delimiter()).size());
        compared = ComparedBefore(report, text, wordStart, *declarations);
    }
    // Whether the list depends on what is typed: then the client must ask again as it grows.
    const bool incomplete = (compared && compared->ValueCount() > kMaxListed) ||
                            (declarations && declarations->Size() > kMaxListed);
    out.Raw(incomplete ? "{\"isIncomplete\":true,\"items\":["
                       : "{\"isIncomplete\":false,\"items\":[");
    Comma comma;
    if (compared) {
        const std::string detail = "value of " + std::string(compared->Name());
        OfferListed(compared->ValueCount(), typed, [&](std::size_t i, std::string_view start) {
            const std::string_view value = compared->Value(i);
            if (!StartsWith(value, start)) {
                return false;
            }
            // Ahead of every other item, in the order of the declaration.
            char sort[24];
            std::snprintf(sort, sizeof sort, "0%08zu", i);
            WriteItem(out, comma, value, kKindValue, detail, range, value, closing, {{}, sort});
            return true;
        });
    }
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
    if (declarations) {
        OfferListed(declarations->Size(), typed, [&](std::size_t i, std::string_view start) {
            const cexpr_declarations::Variable variable = declarations->At(i);
            if (!StartsWith(variable.Name(), start)) {
                return false;
            }
            const bool isText = variable.GetKind() == cexpr_declarations::Kind::Text;
            WriteItem(out, comma, variable.Name(), kKindVariable,
                      isText ? "declared text variable" : "declared numeric variable", range,
                      variable.Name(), closing, {variable.Doc(), {}});
            return true;
        });
    }
    // The variables in use, in the order of their first use, but for those declared.
    const VariableTable& variables = document.Variables();
    std::vector<bool> seen(variables.Size());
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        for (const Document::Use& use : document.VariablesOf(i)) {
            if (seen[use.id]) {
                continue;
            }
            seen[use.id] = true;
            const VariableTable::Entry& entry = variables[use.id];
            if (declarations && declarations->IsDeclared(entry.name)) {
                continue;
            }
            WriteItem(out, comma, entry.name, kKindVariable,
                      entry.token == TOKEN_TEXTVAR ? "text variable" : "numeric variable", range,
                      entry.name, closing);
        }
    }
    out.Raw("]}");
}

} // namespace cexpr_lsp
