// cexpr tokens: the token stream of one text exactly as an evaluator receives it through
// AddToken (text, token kind, var type), one token a line, then the record.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "report/names.h"
#include "report_format.h"

#include <cstdio>

namespace cexpr_tool {

namespace {

// The token's text in double quotes, with the bytes a terminal would not show plainly escaped.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return ShowText(out + "\"");
}

// The tokens of one text, then its record; a line of a file says where it stands.
int ShowTokens(const Source& source, std::string_view text, const OutputOptions& output) {
    const C_Expr_ParseReport r = Analyse(text, C_Expr_ReportTokens::Keep);
    const std::string place = source.IsLine() ? source.Location(0) + ": " : std::string();
    for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        const C_Expr_ReportedToken& t = r.tokens[i];
        const std::string_view tokenText = C_Expr_ParseReport::Slice(text, t.text);
        const bool ends = static_cast<long>(i) == r.endedAt;
        if (output.json) {
            JsonObject o;
            o.Text("type", "token");
            if (source.IsLine()) {
                source.AddTo(o);
            }
            o.Int("index", static_cast<long long>(i)).Text("text", tokenText);
            o.Text("token", cexpr_names::TokenName(t.token)).Int("token_value", t.token);
            o.Text("var_type", cexpr_names::VarTypeName(t.varType))
                .Int("var_type_value", t.varType);
            o.Span("span", t.span);
            o.Bool("ends_expression", ends);
            std::printf("%s\n", o.Str().c_str());
        } else {
            std::printf("%s%s %s %s%s\n", ShowText(place).c_str(), Quoted(tokenText).c_str(),
                        cexpr_names::TokenName(t.token), cexpr_names::VarTypeName(t.varType),
                        ends ? "  (the expression is complete before this token)" : "");
        }
    }
    if (output.json) {
        JsonObject o;
        o.Text("type", "record");
        if (source.IsLine()) {
            source.AddTo(o);
        }
        AddRecord(o, r);
        std::printf("%s\n", o.Str().c_str());
    } else {
        std::printf("%srecord: code %d %s, position %d: %s\n", ShowText(place).c_str(),
                    static_cast<int>(r.code), cexpr_names::CodeName(r.code), r.position,
                    cexpr_names::ReportMessage(r));
    }
    return r.Ok() ? kExitOk : kExitTextError;
}

} // namespace

int RunTokens(const Inputs& inputs, const OutputOptions& output) {
    if (inputs.Empty()) {
        std::fprintf(stderr, "cexpr tokens: nothing to show: give a text, or -f FILE (- for "
                             "standard input)\n");
        return kExitUsage;
    }
    return ForEachInput("tokens", inputs, [&](const Source& source, std::string_view text) {
        return ShowTokens(source, text, output);
    });
}

} // namespace cexpr_tool
