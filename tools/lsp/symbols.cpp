// Document symbols: one symbol for each variable kind in use (in prefix order), holding the
// variables of that kind once each, at their first use. The first uses come from the lines'
// stored checks; only the lines that hold one are parsed again, for their tokens: a variable's
// range is its token, its selection range its name.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <string>
#include <vector>

namespace cexpr_lsp {

namespace {

constexpr int kSymbolNamespace = 3;
constexpr int kSymbolVariable = 13;
constexpr int kKinds = VARTYPE_GBT + 1;

struct Place {
    std::size_t line;
    int character;
};

bool Before(Place a, Place b) {
    return a.line < b.line || (a.line == b.line && a.character < b.character);
}

struct FirstUse {
    std::uint32_t id;
    std::size_t line;
    std::uint32_t nameStart; // where the line's check says its name starts
    Place start;             // its token
    Place end;
    Place name; // its name
    Place nameEnd;
};

void WriteRange(JsonOut& out, Place start, Place end) {
    out.Raw("{\"start\":");
    WritePosition(out, start.line, start.character);
    out.Raw(",\"end\":");
    WritePosition(out, end.line, end.character);
    out.Raw('}');
}

} // namespace

void WriteDocumentSymbols(JsonOut& out, const Document& document) {
    const VariableTable& variables = document.Variables();
    std::vector<FirstUse> firstUses;
    std::vector<bool> seen(variables.Size());
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        for (const Document::Use& use : document.VariablesOf(i)) {
            if (!seen[use.id]) {
                seen[use.id] = true;
                firstUses.push_back({use.id, i, use.start, {}, {}, {}, {}});
            }
        }
    }
    // The tokens of the lines that hold first uses, in line order as the uses are.
    C_Expr_ParseReport report;
    for (std::size_t k = 0; k < firstUses.size();) {
        const std::size_t line = firstUses[k].line;
        const std::string_view text = document.Text(line);
        C_Expr_ReportCheck(text, report);
        ColumnMap columns(text, document.GetEncoding());
        std::size_t t = 0;
        for (; k < firstUses.size() && firstUses[k].line == line; ++k) {
            FirstUse& use = firstUses[k];
            while (t < report.tokens.size() &&
                   report.tokens[t].content.start != static_cast<int>(use.nameStart)) {
                ++t;
            }
            if (t == report.tokens.size()) {
                continue; // cannot be: the check and this parse read the same line
            }
            const C_Expr_ReportedToken& token = report.tokens[t];
            use.start = {line, columns.Column(token.span.start)};
            use.name = {line, columns.Column(token.content.start)};
            use.nameEnd = {line, columns.Column(token.content.end)};
            use.end = {line, columns.Column(token.span.end)};
        }
    }
    std::vector<FirstUse> children[kKinds];
    for (const FirstUse& use : firstUses) {
        const int kind = static_cast<int>(variables[use.id].varType);
        if (kind >= 0 && kind < kKinds) {
            children[kind].push_back(use);
        }
    }
    Comma symbols;
    out.Raw('[');
    for (int kind = 0; kind < kKinds; ++kind) {
        if (children[kind].empty()) {
            continue;
        }
        const FirstUse& first = children[kind].front();
        Place end = first.end;
        for (const FirstUse& child : children[kind]) {
            if (Before(end, child.end)) {
                end = child.end;
            }
        }
        const auto varType = static_cast<C_Expr_TokensVarType>(kind);
        symbols(out);
        out.Raw("{\"name\":").String(cexpr_names::VarPrefix(varType));
        out.Raw(",\"detail\":");
        out.String(cexpr_names::IsTextVarType(varType) ? "text variables" : "numeric variables");
        out.Raw(",\"kind\":").Int(kSymbolNamespace).Raw(",\"range\":");
        WriteRange(out, first.start, end);
        out.Raw(",\"selectionRange\":");
        WriteRange(out, first.name, first.nameEnd);
        out.Raw(",\"children\":[");
        Comma comma;
        for (const FirstUse& child : children[kind]) {
            const VariableTable::Entry& entry = variables[child.id];
            comma(out);
            out.Raw("{\"name\":").String(entry.name).Raw(",\"detail\":");
            out.String(entry.token == TOKEN_TEXTVAR ? "text" : "numeric");
            out.Raw(",\"kind\":").Int(kSymbolVariable).Raw(",\"range\":");
            WriteRange(out, child.start, child.end);
            out.Raw(",\"selectionRange\":");
            WriteRange(out, child.name, child.nameEnd);
            out.Raw('}');
        }
        out.Raw("]}");
    }
    out.Raw(']');
}

} // namespace cexpr_lsp
