// cexpr tokens: the token stream of one text exactly as an evaluator receives it through
// AddToken (text, token kind, var type), one token a line, then the record.
#include "commands.h"

#include "names.h"
#include "report.h"

#include <cstdio>

namespace cexpr_tool {

namespace {

// The token's text in double quotes, with the bytes a terminal would not show plainly escaped.
std::string Quoted(const std::string& text) {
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
    const TextAnalysis a = AnalyseText(text);
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        const DeliveredToken& t = a.tokens[i];
        const bool ends = static_cast<int>(i) == a.endedAt;
        if (output.json) {
            JsonObject o;
            o.Text("type", "token").Int("index", static_cast<long long>(i)).Text("text", t.text);
            o.Text("token", TokenName(t.token)).Int("token_value", t.token);
            o.Text("var_type", VarTypeName(t.varType)).Int("var_type_value", t.varType);
            o.Raw("span", SpanJson(t.span));
            o.Bool("ends_expression", ends);
            std::printf("%s\n", o.Str().c_str());
        } else {
            std::printf("%s %s %s%s\n", Quoted(t.text).c_str(), TokenName(t.token),
                        VarTypeName(t.varType),
                        ends ? "  (the expression is complete before this token)" : "");
        }
    }
    if (output.json) {
        JsonObject o;
        o.Text("type", "record");
        AddRecord(o, a);
        std::printf("%s\n", o.Str().c_str());
    } else {
        std::printf("record: code %d %s, position %d: %s\n", static_cast<int>(a.code),
                    CodeName(a.code), a.position, RecordMessage(a).c_str());
    }
    std::fflush(stdout);
    return a.code == C_Expr_Error::ERR_NONE ? kExitOk : kExitTextError;
}

} // namespace cexpr_tool
