// cexpr check: checks each text argument and each line of each file, and prints a diagnostic for
// every error (and a warning for an expression that ends before its text does), then what the
// declared variables find in it.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "output.h"
#include "report/names.h"
#include "report_format.h"

#include <algorithm>
#include <cstdio>

namespace cexpr_tool {

namespace {

class Checker {
public:
    Checker(const CheckOptions& options, const OutputOptions& output, DeclaredVariables& declared)
        : m_Options(options), m_Output(output), m_bColour(UseColour(output.colour, stdout)),
          m_Declared(declared) {}

    // Checks one text; returns its exit status.
    int Check(const Source& source, std::string_view text) {
        // Nothing here prints the tokens, so the report keeps only the last one unless the
        // declarations read them; one report serves every text, keeping its room.
        const bool declared = m_Declared.Active();
        C_Expr_ReportCheck(text, m_Report,
                           declared ? C_Expr_ReportTokens::Keep : C_Expr_ReportTokens::LastOnly);
        const C_Expr_ParseReport& r = m_Report;
        const bool endedEarly = EndedEarly(r);
        // Null without declarations, which leaves a line's check as it was.
        const Findings* findings = declared ? &m_Declared.Check(r, text) : nullptr;
        int status = kExitOk;
        if (!r.Ok() || (endedEarly && m_Options.strict) ||
            (findings != nullptr && HasErrors(*findings))) {
            status = kExitTextError;
        }
        Output& out = StandardOutput();
        if (m_Output.json) {
            WriteJson(out.Buffer(), source, text, r, endedEarly, findings, status);
            out.Done();
            return status;
        }
        // The findings lie before the error's position, or before the token where the
        // expression ended: in column order they come first.
        if (findings != nullptr) {
            AppendFindings(out.Buffer(), m_bColour, source, text, *findings);
        }
        if (!r.Ok()) {
            AppendDiagnostic(out.Buffer(), m_bColour, ErrorDiagnostic(source, text, r));
        } else if (endedEarly) {
            AppendDiagnostic(out.Buffer(), m_bColour,
                             EndedEarlyDiagnostic(source, text, r, m_Options.strict));
        } else if (m_Options.verbose && (findings == nullptr || findings->empty())) {
            Diagnostic d;
            d.location = source.Location(0);
            d.severity = Severity::Note;
            d.message = "well formed";
            AppendDiagnostic(out.Buffer(), m_bColour, d);
        }
        out.Done();
        return status;
    }

private:
    // `findings` is null when no declarations are read.
    static void WriteJson(cexpr_common::ByteBuffer& buffer, const Source& source,
                          std::string_view text, const C_Expr_ParseReport& r, bool endedEarly,
                          const Findings* findings, int status) {
        JsonWriter o(buffer);
        source.AddTo(o);
        o.Text("text", text);
        AddRecord(o, r);
        if (endedEarly) {
            const C_Expr_Span at = EndedAtSpan(r);
            o.Int("ended_at", at.start).Int("ended_at_column", at.start + 1);
            o.Text("warning", cexpr_names::kEndedEarlyMessage);
        }
        if (findings != nullptr) {
            AddFindings(o, *findings);
        }
        const char* verdict = "ok";
        if (status != kExitOk) {
            verdict = "error";
        } else if (endedEarly || (findings != nullptr && !findings->empty())) {
            verdict = "warning";
        }
        o.Text("status", verdict);
        o.End();
    }

    const CheckOptions& m_Options;
    const OutputOptions& m_Output;
    bool m_bColour;
    DeclaredVariables& m_Declared;
    C_Expr_ParseReport m_Report;
};

} // namespace

int RunCheck(const CheckOptions& options, const OutputOptions& output) {
    if (options.inputs.Empty()) {
        WriteError("cexpr check: nothing to check: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    DeclaredVariables declared("check", options.declarations, options.strict, output.colour);
    Checker checker(options, output, declared);
    const int status =
        ForEachInput("check", options.inputs, [&](const Source& source, std::string_view text) {
            return checker.Check(source, text);
        });
    return std::max(status, declared.FileStatus());
}

} // namespace cexpr_tool
