// cexpr eval: evaluates one text with the example evaluator and prints its value. Variables come
// from --var NAME=VALUE, NAME with its prefix; a numeric variable's value must be a number.
#include "commands.h"

#include "example_evaluator.h"
#include "names.h"
#include "report.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace cexpr_tool {

namespace {

const char* const kFailureNames[] = {"none",       "unknown_variable", "division_by_zero",
                                     "wrong_kind", "leftover_tokens",  "incomplete"};

// Hands each assignment to the evaluator; false, with a message on standard error, for one that
// is malformed.
bool SetVariables(const std::vector<std::string>& assignments,
                  cexpr_example::ExampleEvaluator& evaluator) {
    for (const std::string& assignment : assignments) {
        const std::size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "cexpr eval: --var %s: expected NAME=VALUE\n", assignment.c_str());
            return false;
        }
        const std::string name = assignment.substr(0, equals);
        const std::string value = assignment.substr(equals + 1);
        std::optional<bool> numeric;
        for (int v = VARTYPE_LVF; v <= VARTYPE_GBT; ++v) {
            const std::string prefix = VarPrefix(static_cast<C_Expr_TokensVarType>(v));
            if (name.compare(0, prefix.size(), prefix) == 0) {
                numeric = v != VARTYPE_LBT && v != VARTYPE_GBT;
            }
        }
        if (!numeric) {
            std::fprintf(stderr,
                         "cexpr eval: --var %s: a variable's name begins with LVF_, GVF_, LBB_ "
                         "or GBB_ (numeric) or LBT_ or GBT_ (text)\n",
                         assignment.c_str());
            return false;
        }
        if (*numeric) {
            const std::optional<double> number = cexpr_example::ParseNumber(value);
            if (!number || !std::isfinite(*number)) {
                std::fprintf(stderr,
                             "cexpr eval: --var %s: %s is a numeric variable, and '%s' is not a "
                             "finite number\n",
                             assignment.c_str(), name.c_str(), value.c_str());
                return false;
            }
            evaluator.SetNumber(name, *number);
        } else {
            evaluator.SetText(name, value);
        }
    }
    return true;
}

void WriteValue(const cexpr_example::Value& value, const OutputOptions& output) {
    const std::string shown = cexpr_example::FormatValue(value);
    if (!output.json) {
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        return;
    }
    JsonObject o;
    o.Int("code", 0).Text("name", CodeName(C_Expr_Error::ERR_NONE)).Int("position", -1);
    switch (cexpr_example::KindOf(value)) {
    case cexpr_example::Kind::Number:
        o.Text("kind", "number");
        // JSON has no infinities: those are written as the strings "inf" and "-inf".
        if (std::isfinite(std::get<double>(value))) {
            o.Number("value", std::get<double>(value));
        } else {
            o.Text("value", shown);
        }
        break;
    case cexpr_example::Kind::Text:
        o.Text("kind", "text").Text("value", shown);
        break;
    case cexpr_example::Kind::Truth:
        o.Text("kind", "truth").Bool("value", std::get<bool>(value));
        break;
    }
    std::printf("%s\n", o.Str().c_str());
}

} // namespace

int RunEval(const std::string& text, const std::vector<std::string>& assignments,
            const OutputOptions& output) {
    auto* evaluator = new cexpr_example::ExampleEvaluator;
    C_Expr_Interpreter interpreter(evaluator);
    if (!SetVariables(assignments, *evaluator)) {
        return kExitUsage;
    }
    const Source source = Source::Argument(1);
    const bool colour = UseColour(output.colour, stderr);
    C_Expr_ParseReport r;
    const C_Expr_Error& record = C_Expr_ReportEvaluate(interpreter, text, r);
    if (!r.Ok()) {
        if (output.json) {
            JsonObject o;
            o.Text("text", text);
            AddRecord(o, r);
            std::printf("%s\n", o.Str().c_str());
        } else {
            WriteDiagnostic(stderr, colour, ErrorDiagnostic(source, text, r));
        }
        return kExitTextError;
    }
    if (record.GetErrorType() == C_Expr_Error::ERR_NONE) {
        WriteValue(evaluator->GetValue(), output);
        return kExitOk;
    }
    // The evaluator's own failure: its record has no position, but it names the token, whose
    // place the report knows.
    const int index = evaluator->GetFailedToken();
    C_Expr_Span span{0, 0};
    if (index >= 0 && static_cast<std::size_t>(index) < r.tokens.size()) {
        span = r.tokens[static_cast<std::size_t>(index)].span;
    }
    if (output.json) {
        JsonObject o;
        o.Text("text", text).Int("code", record.GetErrorType());
        o.Text("name", CodeName(record.GetErrorType())).Text("message", evaluator->GetMessage());
        o.Int("position", record.GetErrorPos()).Null("column");
        o.Text("failure", kFailureNames[static_cast<int>(evaluator->GetFailure())]);
        o.Int("token", index).Span("span", span);
        std::printf("%s\n", o.Str().c_str());
    } else {
        Diagnostic d;
        d.location = source.Location(0);
        d.severity = Severity::Error;
        d.message = "cannot evaluate: " + evaluator->GetMessage();
        d.marked = index >= 0;
        d.text = text;
        d.marker = {span.start, span.start, span.end};
        WriteDiagnostic(stderr, colour, d);
    }
    return kExitTextError;
}

} // namespace cexpr_tool
