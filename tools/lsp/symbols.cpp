// Document symbols: one symbol for each variable kind in use (in prefix order), holding the
// variables of that kind once each, at their first use, from the lines' stored checks.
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
    Place start;
    Place end;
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
    std::vector<FirstUse> children[kKinds];
    std::vector<bool> seen(variables.Size());
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        const Document::Uses uses = document.VariablesOf(i);
        if (uses.begin() == uses.end()) {
            continue;
        }
        ColumnMap columns(document.Text(i), document.GetEncoding());
        for (const Document::Use& use : uses) {
            const VariableTable::Entry& entry = variables[use.id];
            const int kind = static_cast<int>(entry.varType);
            if (seen[use.id] || kind < 0 || kind >= kKinds) {
                continue;
            }
            seen[use.id] = true;
            const auto start = static_cast<int>(use.start);
            const int startColumn = columns.Column(start);
            const int endColumn = columns.Column(start + static_cast<int>(entry.width));
            children[kind].push_back({use.id, {i, startColumn}, {i, endColumn}});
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
        WriteRange(out, first.start, first.end);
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
            WriteRange(out, child.start, child.end);
            out.Raw('}');
        }
        out.Raw("]}");
    }
    out.Raw(']');
}

} // namespace cexpr_lsp
