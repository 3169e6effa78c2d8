// cexpr tokens: the token stream of one text exactly as an evaluator receives it through
// AddToken (text, token kind, var type), one token a line, then the record.
#include "commands.h"

#include "names.h"
#include "report.h"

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

} // namespace

int RunTokens(const std::string& text, const OutputOptions& output) {
    const C_Expr_ParseReport r = Analyse(text, C_Expr_ReportTokens::Keep);
    for (std::size_t i = 0; i < r.tokens.size(); ++i) {
        const C_Expr_ReportedToken& t = r.tokens[i];
        const std::string_view tokenText = C_Expr_ParseReport::Slice(text, t.text);
        const bool ends = static_cast<long>(i) == r.endedAt;
        if (output.json) {
            JsonObject o;
            o.Text("type", "token").Int("index", static_cast<long long>(i)).Text("text", tokenText);
            o.Text("token", TokenName(t.token)).Int("token_value", t.token);
            o.Text("var_type", VarTypeName(t.varType)).Int("var_type_value", t.varType);
            o.Span("span", t.span);
            o.Bool("ends_expression", ends);
            std::printf("%s\n", o.Str().c_str());
        } else {
            std::printf("%s %s %s%s\n", Quoted(tokenText).c_str(), TokenName(t.token),
                        VarTypeName(t.varType),
                        ends ? "  (the expression is complete before this token)" : "");
        }
    }
    if (output.json) {
        JsonObject o;
        o.Text("type", "record");
        AddRecord(o, r);
        std::printf("%s\n", o.Str().c_str());
    } else {
        std::printf("record: code %d %s, position %d: %s\n", static_cast<int>(r.code),
                    CodeName(r.code), r.position, ReportMessage(r).c_str());
    }
    std::fflush(stdout);
    return r.Ok() ? kExitOk : kExitTextError;
}

} // namespace cexpr_tool
