// cexpr vars: the variables that the texts use, each once, in order of first use, with prefix,
// kind and name: what a host has to supply before it evaluates. They are the report's variables:
// those of the tokens the parse read, up to and including the offending token of a text with an
// error, but not a token read past a complete expression. A text with an error also gets its
// diagnostic (on standard error) or, with --json, its record, and a text with findings against
// the declared variables gets those. With --declare the variables are gathered into a
// declarations file instead, written at the end.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "output.h"
#include "report/names.h"
#include "report_format.h"
#include "skeleton.h"

#include <algorithm>
#include <set>
#include <string>

namespace cexpr_tool {

namespace {

class VariableLister {
public:
    VariableLister(const OutputOptions& output, DeclaredVariables& declared,
                   DeclarationSkeleton* skeleton)
        : m_Output(output), m_bColour(UseColour(output.colour, stderr)), m_Declared(declared),
          m_pSkeleton(skeleton) {}

    int List(const Source& source, std::string_view text) {
        // Every token is kept: a variable's name without its prefix is the text its first token
        // delivers.
        C_Expr_ReportCheck(text, m_Report, C_Expr_ReportTokens::Keep);
        const C_Expr_ParseReport& r = m_Report;
        Output& out = StandardOutput();
        if (m_pSkeleton != nullptr) {
            ReportLeftOut(source, m_pSkeleton->Add(r, text));
        } else {
            WriteVariables(source, text);
        }
        const Findings& findings = m_Declared.Check(r, text);
        if (!findings.empty()) {
            WriteFindings(source, text, findings);
        }
        const int status = HasErrors(findings) ? kExitTextError : kExitOk;
        if (r.Ok()) {
            return status;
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
    void WriteVariables(const Source& source, std::string_view text) {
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
    }

    // On standard error, as the text's error is; with --json, one object for the text.
    void WriteFindings(const Source& source, std::string_view text, const Findings& findings) {
        if (m_Output.json) {
            Output& out = StandardOutput();
            JsonWriter o(out.Buffer());
            o.Text("type", "diagnostics");
            source.AddTo(o);
            o.Text("text", text);
            AddFindings(o, findings);
            o.End();
            out.Done();
            return;
        }
        cexpr_common::ByteBuffer diagnostics;
        AppendFindings(diagnostics, m_bColour, source, text, findings);
        WriteError(diagnostics.view());
    }

    void ReportLeftOut(const Source& source, const std::vector<std::string>& left) {
        for (const std::string& bytes : left) {
            Diagnostic d;
            d.location = source.Location(0);
            d.severity = Severity::Warning;
            d.message = bytes + " is not UTF-8, which a declarations file cannot hold; it is "
                                "left out";
            cexpr_common::ByteBuffer diagnostic;
            AppendDiagnostic(diagnostic, m_bColour, d);
            WriteError(diagnostic.view());
        }
    }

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
    DeclaredVariables& m_Declared;
    DeclarationSkeleton* m_pSkeleton;
    C_Expr_ParseReport m_Report;
    std::set<std::string, std::less<>> m_Seen;
};

} // namespace

int RunVars(const VarsOptions& options, const OutputOptions& output) {
    if (options.inputs.Empty()) {
        WriteError("cexpr vars: nothing to read: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    if (options.declare && output.json) {
        WriteError("cexpr vars: --declare writes a declarations file, which is JSON already; "
                   "--json does not apply\n");
        return kExitUsage;
    }
    // The file --declare writes is made from the texts alone.
    DeclarationOptions declarations = options.declarations;
    declarations.none = declarations.none || options.declare;
    DeclaredVariables declared("vars", declarations, options.strict, output.colour);
    DeclarationSkeleton skeleton;
    VariableLister lister(output, declared, options.declare ? &skeleton : nullptr);
    const int status =
        ForEachInput("vars", options.inputs, [&](const Source& source, std::string_view text) {
            return lister.List(source, text);
        });
    if (options.declare && !StandardOutput().Failed()) {
        skeleton.Write(StandardOutput().Buffer());
    }
    return std::max(status, declared.FileStatus());
}

} // namespace cexpr_tool
