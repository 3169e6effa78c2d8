// cexpr eval: compiles each text with the evaluator component (cexpr_eval) and prints its value,
// or why it has none. Variables come from --var NAME=VALUE (assignments.h). A failure of the
// evaluation names the token where it happened, whose bytes the component gives; a text the
// library rejects shows the library's record, as check does. What the declared variables find in
// a text is reported before its value; a text with a finding that is an error is not evaluated.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "assignments.h"
#include "output.h"
#include "report/names.h"
#include "report_format.h"

#include <cexpr_eval.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cexpr_tool {

namespace {

const char* FailureName(cexpr_eval::Failure failure) {
    switch (failure) {
    case cexpr_eval::Failure::Syntax:
        return "syntax";
    case cexpr_eval::Failure::UnknownVariable:
        return "unknown_variable";
    case cexpr_eval::Failure::DivisionByZero:
        return "division_by_zero";
    case cexpr_eval::Failure::WrongKind:
        return "wrong_kind";
    case cexpr_eval::Failure::LeftoverTokens:
        return "leftover_tokens";
    case cexpr_eval::Failure::NotANumber:
        break;
    }
    return "not_a_number";
}

C_Expr_Span SpanOf(const cexpr_eval::Error& error) {
    return {error.span.start, error.span.end};
}

// A number as JSON: the form to_string gives it (the shortest that reads back, which is valid
// JSON), and minus zero as -0, which the value keeps.
std::string JsonNumber(double number) {
    if (number == 0 && std::signbit(number)) {
        return "-0";
    }
    return cexpr_eval::to_string(number);
}

class Evaluation {
public:
    Evaluation(const cexpr_eval::Variables& variables, const OutputOptions& output,
               DeclaredVariables& declared)
        : m_Variables(variables), m_Output(output), m_bColour(UseColour(output.colour, stderr)),
          m_bTerminal(IsTerminal(stdout)), m_Declared(declared) {}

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
        const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(text);
        if (!program) {
            WriteFailure(source, text, program.error(), true);
            return kExitTextError;
        }
        if (m_pFindings != nullptr && HasErrors(*m_pFindings)) {
            if (m_Output.json) {
                WriteRejected(source, text);
            }
            return kExitTextError;
        }
        const cexpr_eval::Result<cexpr_eval::Value> value = program->Evaluate(m_Variables);
        if (!value) {
            WriteFailure(source, text, value.error(), false);
            return kExitTextError;
        }
        WriteValue(source, *value);
        return kExitOk;
    }

private:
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

    void WriteValue(const Source& source, const cexpr_eval::Value& value) const {
        Output& out = StandardOutput();
        cexpr_common::ByteBuffer& buffer = out.Buffer();
        const std::string shown = cexpr_eval::to_string(value);
        if (!m_Output.json) {
            if (source.IsLine()) {
                cexpr_common::AppendShownText(buffer, source.Location(0));
                buffer += ": ";
            }
            // A text value is bytes of the input: on a terminal those that would act on it are
            // escaped, as everywhere else; into a pipe or a file it goes as it is.
            if (m_bTerminal && value.kind() == cexpr_eval::Kind::Text) {
                cexpr_common::AppendShownText(buffer, shown);
            } else {
                buffer += shown;
            }
            buffer += '\n';
            out.Done();
            return;
        }
        JsonWriter o(buffer);
        source.AddTo(o);
        o.Int("code", 0)
            .Text("name", cexpr_names::CodeName(C_Expr_Error::ERR_NONE))
            .Int("position", -1);
        switch (value.kind()) {
        case cexpr_eval::Kind::Number:
            o.Text("kind", "number");
            // JSON has no infinities: those are written as the strings "inf" and "-inf".
            if (std::isfinite(value.number())) {
                o.Raw("value", JsonNumber(value.number()));
            } else {
                o.Text("value", shown);
            }
            break;
        case cexpr_eval::Kind::Text:
            o.Text("kind", "text").Text("value", shown);
            break;
        case cexpr_eval::Kind::Truth:
            o.Text("kind", "truth").Bool("value", value.truth());
            break;
        }
        if (m_pFindings != nullptr) {
            AddFindings(o, *m_pFindings);
        }
        o.Text("status", m_pFindings != nullptr && !m_pFindings->empty() ? "warning" : "ok");
        o.End();
        out.Done();
    }

    // A text the library rejects (`syntax`: the library's record, as check shows it), or a
    // failure of the evaluation, which has no byte position but lies at a token.
    void WriteFailure(const Source& source, std::string_view text, const cexpr_eval::Error& error,
                      bool syntax) const {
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
            o.Text("failure", FailureName(error.failure));
            o.Int("token", error.token).Span("span", SpanOf(error));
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
    Evaluation evaluation(*variables, output, declared);
    const int status =
        ForEachInput("eval", options.inputs, [&](const Source& source, std::string_view text) {
            return evaluation.Run(source, text);
        });
    return std::max(status, declared.FileStatus());
}

} // namespace cexpr_tool
