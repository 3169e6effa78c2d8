// cexpr tokens: the token stream of each text exactly as an evaluator receives it through
// AddToken (text, token kind, var type), one token a line, then the record.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "output.h"
#include "report/names.h"
#include "report_format.h"

namespace cexpr_tool {

namespace {

// The token's text in double quotes, '"' and '\' escaped by a '\', and the bytes a terminal would
// not show plainly as \xNN.
void AppendQuoted(std::string& out, std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    AppendShownText(out, quoted);
}

class TokenPrinter {
public:
    explicit TokenPrinter(const OutputOptions& output) : m_Output(output) {}

    // The tokens of one text, then its record; a line of a file says where it stands.
    int Show(const Source& source, std::string_view text) {
        C_Expr_ReportCheck(text, m_Report, C_Expr_ReportTokens::Keep);
        const C_Expr_ParseReport& r = m_Report;
        Output& out = StandardOutput();
        std::string& buffer = out.Buffer();
        std::string place;
        if (!m_Output.json && source.IsLine()) {
            AppendShownText(place, source.Location(0));
            place += ": ";
        }
        for (std::size_t i = 0; i < r.tokens.size(); ++i) {
            const C_Expr_ReportedToken& t = r.tokens[i];
            const std::string_view tokenText = C_Expr_ParseReport::Slice(text, t.text);
            const bool ends = static_cast<long>(i) == r.endedAt;
            if (m_Output.json) {
                JsonWriter o(buffer);
                o.Text("type", "token");
                source.AddTo(o);
                o.Int("index", static_cast<long long>(i)).Text("text", tokenText);
                o.Text("token", cexpr_names::TokenName(t.token)).Int("token_value", t.token);
                o.Text("var_type", cexpr_names::VarTypeName(t.varType))
                    .Int("var_type_value", t.varType);
                o.Span("span", t.span).Span("content", t.content);
                o.Bool("ends_expression", ends);
                o.End();
            } else {
                buffer += place;
                AppendQuoted(buffer, tokenText);
                buffer += ' ';
                buffer += cexpr_names::TokenName(t.token);
                buffer += ' ';
                buffer += cexpr_names::VarTypeName(t.varType);
                if (ends) {
                    buffer += "  (the expression is complete before this token)";
                }
                buffer += '\n';
            }
            out.Done();
        }
        if (m_Output.json) {
            JsonWriter o(buffer);
            o.Text("type", "record");
            source.AddTo(o);
            AddRecord(o, r);
            o.End();
        } else {
            buffer += place;
            buffer += "record: code ";
            AppendInt(buffer, static_cast<int>(r.code));
            buffer += ' ';
            buffer += cexpr_names::CodeName(r.code);
            buffer += ", position ";
            AppendInt(buffer, r.position);
            buffer += ": ";
            buffer += cexpr_names::ReportMessage(r);
            buffer += '\n';
        }
        out.Done();
        return r.Ok() ? kExitOk : kExitTextError;
    }

private:
    const OutputOptions& m_Output;
    C_Expr_ParseReport m_Report;
};

} // namespace

int RunTokens(const Inputs& inputs, const OutputOptions& output) {
    if (inputs.Empty()) {
        WriteError("cexpr tokens: nothing to show: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    TokenPrinter printer(output);
    return ForEachInput("tokens", inputs, [&](const Source& source, std::string_view text) {
        return printer.Show(source, text);
    });
}

} // namespace cexpr_tool
