// cexpr vars: the variables that the texts use, each once, in order of first use, with prefix,
// kind and name: what a host has to supply before it evaluates. They are the report's variables:
// those of the tokens the parse read, up to and including the offending token of a text with an
// error, but not a token read past a complete expression. A text with an error also gets its
// diagnostic (on standard error) or, with --json, its record.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "output.h"
#include "report/names.h"
#include "report_format.h"

#include <set>
#include <string>

namespace cexpr_tool {

namespace {

class VariableLister {
public:
    explicit VariableLister(const OutputOptions& output)
        : m_Output(output), m_bColour(UseColour(output.colour, stderr)) {}

    int List(const Source& source, std::string_view text) {
        // Every token is kept: a variable's name without its prefix is the text its first token
        // delivers.
        C_Expr_ReportCheck(text, m_Report, C_Expr_ReportTokens::Keep);
        const C_Expr_ParseReport& r = m_Report;
        Output& out = StandardOutput();
        std::size_t next = 0;
        for (const C_Expr_ReportedToken& t : r.tokens) {
            if (next == r.variables.size()) {
                break;
            }
            const C_Expr_ReportedVariable& v = r.variables[next];
            if (t.content.start != v.name.start) {
                continue;
            }
            ++next;
            const std::string_view variable = C_Expr_ParseReport::Slice(text, v.name);
            if (!m_Seen.emplace(variable).second) {
                continue;
            }
            Write(out.Buffer(), source, v, variable, C_Expr_ParseReport::Slice(text, t.text));
            out.Done();
        }
        if (r.Ok()) {
            return kExitOk;
        }
        if (m_Output.json) {
            JsonWriter o(out.Buffer());
            o.Text("type", "record");
            source.AddTo(o);
            o.Text("text", text);
            AddRecord(o, r);
            o.End();
            out.Done();
        } else {
            cexpr_common::ByteBuffer diagnostic;
            AppendDiagnostic(diagnostic, m_bColour, ErrorDiagnostic(source, text, r));
            WriteError(diagnostic.view());
        }
        return kExitTextError;
    }

private:
    void Write(cexpr_common::ByteBuffer& buffer, const Source& source,
               const C_Expr_ReportedVariable& v, std::string_view variable,
               std::string_view name) const {
        const char* prefix = cexpr_names::VarPrefix(v.varType);
        const char* kind = v.token == TOKEN_NUMVAR ? "numeric" : "text";
        if (m_Output.json) {
            JsonWriter o(buffer);
            o.Text("type", "variable");
            source.AddTo(o);
            o.Text("variable", variable);
            o.Text("prefix", prefix).Text("kind", kind).Text("name", name);
            o.Text("var_type", cexpr_names::VarTypeName(v.varType));
            o.End();
            return;
        }
        // A line of a file adds where the variable is first used, as a first column.
        if (source.IsLine()) {
            cexpr_common::AppendShownText(buffer, source.Location(0));
            buffer += '\t';
        }
        buffer += prefix;
        buffer += '\t';
        buffer += kind;
        buffer += '\t';
        cexpr_common::AppendShownText(buffer, name);
        buffer += '\n';
    }

    const OutputOptions& m_Output;
    bool m_bColour;
    C_Expr_ParseReport m_Report;
    std::set<std::string, std::less<>> m_Seen;
};

} // namespace

int RunVars(const Inputs& inputs, const OutputOptions& output) {
    if (inputs.Empty()) {
        WriteError("cexpr vars: nothing to read: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    VariableLister lister(output);
    return ForEachInput("vars", inputs, [&](const Source& source, std::string_view text) {
        return lister.List(source, text);
    });
}

} // namespace cexpr_tool
