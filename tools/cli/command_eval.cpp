// cexpr eval: compiles each text with the evaluator component (cexpr_eval) and prints its value,
// or why it has none. Variables come from --var NAME=VALUE (assignments.h). A failure of the
// evaluation names the token where it happened, whose bytes the component gives; a text the
// library rejects shows the library's record, as check does. What the declared variables find in
// a text is reported before its value; a text with a finding that is an error is not evaluated,
// and when the findings are errors the text is compiled against the declared names, so that an
// undeclared variable is the compile's failure. With --explain the value of every sub-expression
// is shown under the text (explain_view.h), or written as JSON (explain_json.h).
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "assignments.h"
#include "explain_json.h"
#include "explain_view.h"
#include "failure_names.h"
#include "output.h"
#include "report/names.h"
#include "report_format.h"
#include "value_json.h"

#include <cexpr_eval.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace cexpr_tool {

namespace {

C_Expr_Span SpanOf(const cexpr_eval::Error& error) {
    return {error.span.start, error.span.end};
}

class Evaluation {
public:
    Evaluation(const cexpr_eval::Variables& variables, const OutputOptions& output,
               DeclaredVariables& declared, bool explain)
        : m_Variables(variables), m_Output(output), m_bColour(UseColour(output.colour, stderr)),
          m_bTerminal(IsTerminal(stdout)), m_bExplain(explain), m_Declared(declared) {}

    int Run(const Source& source, std::string_view text) {
        m_pFindings = nullptr;
        if (m_Declared.Active()) {
            C_Expr_ReportCheck(text, m_Report, C_Expr_ReportTokens::Keep);
            m_pFindings = &m_Declared.Check(m_Report, text);
            if (!m_Output.json && !m_pFindings->empty()) {
                cexpr_common::ByteBuffer diagnostics;
                AppendFindings(diagnostics, m_bColour, source, text, *m_pFindings);
                WriteError(diagnostics.view());
            }
        }
        // When the findings are errors, an undeclared variable fails the compile: the findings
        // above have shown it, the JSON object is the failure's.
        const bool declaredOnly = m_Declared.Strict();
        const cexpr_eval::Result<cexpr_eval::Program> program =
            declaredOnly ? cexpr_eval::Compile(text, m_Declared.Names())
                         : cexpr_eval::Compile(text);
        if (!program) {
            const bool syntax = program.error().failure == cexpr_eval::Failure::Syntax;
            if (syntax || m_Output.json) {
                WriteFailure(source, text, program.error(), syntax, nullptr);
            }
            return kExitTextError;
        }
        if (m_pFindings != nullptr && HasErrors(*m_pFindings)) {
            if (m_Output.json) {
                WriteRejected(source, text);
            }
            return kExitTextError;
        }
        if (m_bExplain) {
            const cexpr_eval::Explanation explanation = program->Explain(m_Variables);
            return Report(source, text, explanation.result(), &explanation);
        }
        return Report(source, text, program->Evaluate(m_Variables), nullptr);
    }

private:
    int Report(const Source& source, std::string_view text,
               const cexpr_eval::Result<cexpr_eval::Value>& value,
               const cexpr_eval::Explanation* explanation) const {
        if (explanation != nullptr && !m_Output.json) {
            Output& out = StandardOutput();
            AppendExplainedText(out.Buffer(), text, *explanation);
            out.Done();
        }
        if (!value) {
            WriteFailure(source, text, value.error(), false, explanation);
            return kExitTextError;
        }
        WriteValue(source, text, *value, explanation);
        return kExitOk;
    }

    // A well-formed text that the findings against the declared variables keep from evaluation.
    void WriteRejected(const Source& source, std::string_view text) const {
        Output& out = StandardOutput();
        JsonWriter o(out.Buffer());
        source.AddTo(o);
        o.Text("text", text);
        AddFindings(o, *m_pFindings);
        o.Text("status", "error");
        o.End();
        out.Done();
    }

    // A text value is bytes of the input: on a terminal those that would act on it are escaped,
    // as everywhere else; into a pipe or a file it goes as it is.
    std::string Shown(const cexpr_eval::Value& value) const {
        const std::string shown = cexpr_eval::to_string(value);
        if (m_bTerminal && value.kind() == cexpr_eval::Kind::Text) {
            return cexpr_common::ShowText(shown);
        }
        return shown;
    }

    void WriteValue(const Source& source, std::string_view text, const cexpr_eval::Value& value,
                    const cexpr_eval::Explanation* explanation) const {
        Output& out = StandardOutput();
        cexpr_common::ByteBuffer& buffer = out.Buffer();
        if (!m_Output.json) {
            if (source.IsLine()) {
                cexpr_common::AppendShownText(buffer, source.Location(0));
                buffer += ": ";
            }
            buffer +=
                explanation != nullptr ? Verdict(text, *explanation, Shown(value)) : Shown(value);
            buffer += '\n';
            out.Done();
            return;
        }
        JsonWriter o(buffer);
        source.AddTo(o);
        o.Int("code", 0)
            .Text("name", cexpr_names::CodeName(C_Expr_Error::ERR_NONE))
            .Int("position", -1);
        o.Text("kind", KindName(value.kind()));
        AddValue(o, "value", value);
        if (explanation != nullptr) {
            AddExplanation(o, *explanation);
        }
        if (m_pFindings != nullptr) {
            AddFindings(o, *m_pFindings);
        }
        o.Text("status", m_pFindings != nullptr && !m_pFindings->empty() ? "warning" : "ok");
        o.End();
        out.Done();
    }

    // A text the library rejects (`syntax`: the library's record, as check shows it), or a
    // failure of the compile or the evaluation, which has no byte position but lies at a token.
    void WriteFailure(const Source& source, std::string_view text, const cexpr_eval::Error& error,
                      bool syntax, const cexpr_eval::Explanation* explanation) const {
        if (m_Output.json) {
            Output& out = StandardOutput();
            JsonWriter o(out.Buffer());
            source.AddTo(o);
            o.Text("text", text).Int("code", error.code);
            o.Text("name", cexpr_names::CodeName(error.code)).Text("message", error.message);
            o.Int("position", error.position);
            if (error.position >= 0) {
                o.Int("column", error.position + 1);
            } else {
                o.Null("column");
            }
            o.Text("failure", cexpr_eval::FailureName(error.failure));
            o.Int("token", error.token).Span("span", SpanOf(error));
            if (explanation != nullptr) {
                AddExplanation(o, *explanation);
            }
            if (m_pFindings != nullptr) {
                AddFindings(o, *m_pFindings);
            }
            o.Text("status", "error");
            o.End();
            out.Done();
            return;
        }
        Diagnostic d;
        d.severity = Severity::Error;
        d.text = text;
        if (syntax) {
            d.location = source.Location(error.position + 1);
            d.message = error.message;
            d.marked = true;
            d.marker = {error.position, error.span.start, error.span.end};
        } else {
            d.location = source.Location(0);
            d.message = "cannot evaluate: " + error.message;
            d.marked = error.token >= 0;
            d.marker = {error.span.start, error.span.start, error.span.end};
        }
        cexpr_common::ByteBuffer diagnostic;
        AppendDiagnostic(diagnostic, m_bColour, d);
        WriteError(diagnostic.view());
    }

    const cexpr_eval::Variables& m_Variables;
    const OutputOptions& m_Output;
    bool m_bColour;
    bool m_bTerminal;
    bool m_bExplain;
    DeclaredVariables& m_Declared;
    C_Expr_ParseReport m_Report;
    // The findings in the text being evaluated; null when no declarations are read.
    const Findings* m_pFindings = nullptr;
};

} // namespace

int RunEval(const EvalOptions& options, const OutputOptions& output) {
    const std::optional<cexpr_eval::Variables> variables = ReadAssignments(options.assignments);
    if (!variables) {
        return kExitUsage;
    }
    if (options.inputs.Empty()) {
        WriteError("cexpr eval: nothing to evaluate: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    DeclaredVariables declared("eval", options.declarations, options.strict, output.colour);
    Evaluation evaluation(*variables, output, declared, options.explain);
    const int status =
        ForEachInput("eval", options.inputs, [&](const Source& source, std::string_view text) {
            return evaluation.Run(source, text);
        });
    return std::max(status, declared.FileStatus());
}

} // namespace cexpr_tool
