// Document symbols: one symbol for each variable kind in use (in prefix order), holding the
// variables of that kind once each, at their first use.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <set>
#include <string>

namespace cexpr_lsp {

namespace {

constexpr int kSymbolNamespace = 3;
constexpr int kSymbolVariable = 13;
constexpr int kKinds = VARTYPE_GBT + 1;

bool Before(const Json& a, const Json& b) {
    const long al = a["line"].get<long>();
    const long bl = b["line"].get<long>();
    return al < bl || (al == bl && a["character"].get<long>() < b["character"].get<long>());
}

} // namespace

Json DocumentSymbols(const Document& document) {
    Json children[kKinds];
    std::set<std::string> seen;
    C_Expr_ParseReport report;
    const std::vector<Line>& lines = document.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].check.state == LineState::Skipped) {
            continue;
        }
        const std::string_view text = C_Expr_LineExpression(lines[i].text);
        C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::LastOnly);
        for (const C_Expr_ReportedVariable& variable : report.variables) {
            const int kind = static_cast<int>(variable.varType);
            std::string name(C_Expr_ParseReport::Slice(text, variable.name));
            if (kind < 0 || kind >= kKinds || !seen.insert(name).second) {
                continue;
            }
            // The name lies inside the word, so the word's delimiters widen it to the token.
            const Json range = MakeRange(i, text, variable.name.start - 2, variable.name.end + 2,
                                         document.GetEncoding());
            children[kind].push_back(
                {{"name", std::move(name)},
                 {"detail", variable.token == TOKEN_TEXTVAR ? "text" : "numeric"},
                 {"kind", kSymbolVariable},
                 {"range", range},
                 {"selectionRange", range}});
        }
    }
    Json symbols = Json::array();
    for (int kind = 0; kind < kKinds; ++kind) {
        if (children[kind].is_null()) {
            continue;
        }
        Json start = children[kind].front()["range"]["start"];
        Json end = children[kind].front()["range"]["end"];
        for (const Json& child : children[kind]) {
            if (Before(end, child["range"]["end"])) {
                end = child["range"]["end"];
            }
        }
        const auto varType = static_cast<C_Expr_TokensVarType>(kind);
        const Json range{{"start", start}, {"end", end}};
        symbols.push_back({{"name", cexpr_names::VarPrefix(varType)},
                           {"detail", cexpr_names::IsTextVarType(varType) ? "text variables"
                                                                          : "numeric variables"},
                           {"kind", kSymbolNamespace},
                           {"range", range},
                           {"selectionRange", children[kind].front()["range"]},
                           {"children", std::move(children[kind])}});
    }
    return symbols;
}

} // namespace cexpr_lsp
