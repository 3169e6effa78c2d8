// cexpr eval: evaluates each text with the example evaluator and prints its value. Variables come
// from --var NAME=VALUE, NAME with its prefix; a numeric variable's value must be a finite number.
// A result that is not a number (NaN) is an evaluation failure.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "example_evaluator.h"
#include "names.h"
#include "report.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace cexpr_tool {

namespace {

// Evaluates texts with one evaluator and prints each value, or the reason there is none. RunEval
// first has SetVariables turn the assignments into the evaluator's variables, and a bad one ends
// the run before any text is evaluated. Evaluation::Run then puts each text through the
// interpreter and goes one of three ways: a parse error, a value through WriteValue, or a failed
// evaluation through WriteFailure. Plain values go to standard output and plain diagnostics to
// standard error; as JSON, both go to standard output.
const char* const kFailureNames[] = {"none",       "unknown_variable", "division_by_zero",
                                     "wrong_kind", "leftover_tokens",  "incomplete"};

const char* const kNotANumber = "the result is not a number";

void Complain(const std::string& assignment, const std::string& what) {
    std::fprintf(stderr, "cexpr eval: --var %s: %s\n", ShowText(assignment).c_str(),
                 ShowText(what).c_str());
}

// NAME=VALUE split at the first '=' that is not escaped: in NAME, "\=" stands for '=' and "\\"
// for '\' (any other '\' is itself). Nothing when there is no such '='.
std::optional<std::pair<std::string, std::string>> SplitAssignment(const std::string& assignment) {
    std::string name;
    for (std::size_t i = 0; i < assignment.size(); ++i) {
        const char c = assignment[i];
        // A backslash at the very end has no character after it to escape, so it falls to the last
        // branch and is kept.
        if (c == '\\' && i + 1 < assignment.size() &&
            (assignment[i + 1] == '=' || assignment[i + 1] == '\\')) {
            // Taking the character with ++i also steps over it, so an escaped '=' cannot split:
            // LVF_a\=b=3 gives the name LVF_a=b and the value 3.
            name += assignment[++i];
        } else if (c == '=') {
            // The value is the rest as it stands, with no escapes undone and any further '=' kept;
            // it is empty when the '=' comes last.
            return std::make_pair(name, assignment.substr(i + 1));
        } else {
            name += c;
        }
    }
    return std::nullopt;
}

// Hands each assignment to the evaluator; false, with a message on standard error, for one that
// is malformed or names a variable already given.
bool SetVariables(const std::vector<std::string>& assignments,
                  cexpr_example::ExampleEvaluator& evaluator) {
    std::set<std::string> given;
    for (const std::string& assignment : assignments) {
        const auto split = SplitAssignment(assignment);
        if (!split) {
            Complain(assignment, "expected NAME=VALUE");
            return false;
        }
        const std::string& name = split->first;
        const std::string& value = split->second;
        // Empty until a prefix matches, then true for a numeric variable and false for a text one,
        // so an unknown prefix is not mistaken for text.
        std::optional<bool> numeric;
        // Stepping through the enum by value needs the variable types to be contiguous from
        // VARTYPE_LVF to VARTYPE_GBT.
        for (int v = VARTYPE_LVF; v <= VARTYPE_GBT; ++v) {
            const std::string prefix = VarPrefix(static_cast<C_Expr_TokensVarType>(v));
            if (name.compare(0, prefix.size(), prefix) == 0) {
                numeric = !IsTextVarType(static_cast<C_Expr_TokensVarType>(v));
            }
        }
        if (!numeric) {
            Complain(assignment, "a variable's name begins with LVF_, GVF_, LBB_ or GBB_ "
                                 "(numeric) or LBT_ or GBT_ (text)");
            return false;
        }
        // The set holds names with their escapes undone, so LVF_a\b and LVF_a\\b are the same
        // variable, and the second is refused even if its value is equal.
        if (!given.insert(name).second) {
            Complain(assignment, name + " is given more than once");
            return false;
        }
        if (*numeric) {
            const std::optional<double> number = cexpr_example::ParseNumber(value);
            // Text that is no number gives an empty optional, which must be tested before it is
            // dereferenced; isfinite then refuses an infinity or NaN.
            if (!number || !std::isfinite(*number)) {
                Complain(assignment, name + " is a numeric variable, and '" + value +
                                         "' is not a finite number");
                return false;
            }
            evaluator.SetNumber(name, *number);
        } else {
            evaluator.SetText(name, value);
        }
    }
    return true;
}

class Evaluation {
public:
    // The interpreter works on the same evaluator that m_pEvaluator points to, which is how Run
    // can fetch the value, and WriteFailure the failure, once the interpreter is done.
    Evaluation(cexpr_example::ExampleEvaluator* evaluator, const OutputOptions& output)
        : m_pEvaluator(evaluator), m_Interpreter(evaluator), m_Output(output),
          m_bColour(UseColour(output.colour, stderr)) {}

    int Run(const Source& source, std::string_view view) {
        const std::string text(view);
        C_Expr_ParseReport r;
        const C_Expr_Error& record = C_Expr_ReportEvaluate(m_Interpreter, text, r);
        // r tells whether the text itself parsed. Past this block it did, so an error still in the
        // record comes from the evaluation.
        if (!r.Ok()) {
            if (m_Output.json) {
                JsonObject o;
                source.AddTo(o);
                o.Text("text", text);
                AddRecord(o, r);
                o.Text("status", "error");
                std::printf("%s\n", o.Str().c_str());
            } else {
                // Values wait in stdout's buffer; flushing them first keeps them ahead of this
                // diagnostic when both streams go to the same place.
                std::fflush(stdout);
                WriteDiagnostic(stderr, m_bColour, ErrorDiagnostic(source, text, r));
            }
            return kExitTextError;
        }
        const cexpr_example::Value& value = m_pEvaluator->GetValue();
        // The order of the tests matters: the value is looked at only after a run without error,
        // and std::get<double> would throw on a text or truth value.
        const bool nan = record.GetErrorType() == C_Expr_Error::ERR_NONE &&
                         cexpr_example::KindOf(value) == cexpr_example::Kind::Number &&
                         std::isnan(std::get<double>(value));
        if (record.GetErrorType() == C_Expr_Error::ERR_NONE && !nan) {
            WriteValue(source, value);
            return kExitOk;
        }
        WriteFailure(source, text, r, record, nan);
        return kExitTextError;
    }

private:
    void WriteValue(const Source& source, const cexpr_example::Value& value) const {
        const std::string shown = cexpr_example::FormatValue(value);
        if (!m_Output.json) {
            // Only values from lines carry their location; the value of an argument is printed
            // bare.
            if (source.IsLine()) {
                std::printf("%s: ", ShowText(source.Location(0)).c_str());
            }
            // Written by length, because a text value can hold a NUL byte, at which %s would stop.
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            std::fputc('\n', stdout);
            return;
        }
        JsonObject o;
        source.AddTo(o);
        o.Int("code", 0).Text("name", CodeName(C_Expr_Error::ERR_NONE)).Int("position", -1);
        switch (cexpr_example::KindOf(value)) {
        case cexpr_example::Kind::Number:
            o.Text("kind", "number");
            // JSON has no infinities: those are written as the strings "inf" and "-inf".
            if (std::isfinite(std::get<double>(value))) {
                // NaN does not get this far, since Run sends it to WriteFailure.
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
        o.Text("status", "ok");
        std::printf("%s\n", o.Str().c_str());
    }

    // The evaluator's own failure, or a result that is not a number. The record has no
    // position, but the evaluator names the token, whose place the report knows.
    void WriteFailure(const Source& source, const std::string& text, const C_Expr_ParseReport& r,
                      const C_Expr_Error& record, bool nan) const {
        // A NaN result has no failed token to name, so it takes -1, which the JSON also shows as
        // its token.
        const int index = nan ? -1 : m_pEvaluator->GetFailedToken();
        C_Expr_Span span{0, 0};
        // An index with no token in the report leaves the span at {0, 0} instead of reading past
        // the vector.
        if (index >= 0 && static_cast<std::size_t>(index) < r.tokens.size()) {
            span = r.tokens[static_cast<std::size_t>(index)].span;
        }
        // For NaN the record still says ERR_NONE, which would read as success, so a type mismatch
        // is reported in its place.
        const C_Expr_Error::C_Expr_ErrorType code =
            nan ? C_Expr_Error::ERR_TYPE_MISMATCH : record.GetErrorType();
        const std::string message = nan ? kNotANumber : m_pEvaluator->GetMessage();
        if (m_Output.json) {
            JsonObject o;
            source.AddTo(o);
            o.Text("text", text).Int("code", code);
            o.Text("name", CodeName(code)).Text("message", message);
            o.Int("position", -1).Null("column");
            // The failure's integer value picks the name, so kFailureNames must keep the enum's
            // order and gain an entry with each new failure.
            o.Text("failure", nan ? "not_a_number"
                                  : kFailureNames[static_cast<int>(m_pEvaluator->GetFailure())]);
            o.Int("token", index).Span("span", span);
            o.Text("status", "error");
            std::printf("%s\n", o.Str().c_str());
            return;
        }
        Diagnostic d;
        d.location = source.Location(0);
        d.severity = Severity::Error;
        d.message = "cannot evaluate: " + message;
        // Without a token from the evaluator there is no place to mark, and the diagnostic goes
        // out unmarked.
        d.marked = index >= 0;
        d.text = text;
        d.marker = {span.start, span.start, span.end};
        std::fflush(stdout);
        WriteDiagnostic(stderr, m_bColour, d);
    }

    cexpr_example::ExampleEvaluator* m_pEvaluator;
    C_Expr_Interpreter m_Interpreter;
    const OutputOptions& m_Output;
    bool m_bColour;
};

} // namespace

int RunEval(const Inputs& inputs, const std::vector<std::string>& assignments,
            const OutputOptions& output) {
    auto* evaluator = new cexpr_example::ExampleEvaluator;
    Evaluation evaluation(evaluator, output);
    // The variables are set once, before the first text, and serve every input; a bad assignment
    // is reported even when there is nothing to evaluate.
    if (!SetVariables(assignments, *evaluator)) {
        return kExitUsage;
    }
    if (inputs.Empty()) {
        std::fprintf(stderr, "cexpr eval: nothing to evaluate: give a text, or -f FILE (- for "
                             "standard input)\n");
        return kExitUsage;
    }
    return ForEachInput("eval", inputs, [&](const Source& source, std::string_view text) {
        return evaluation.Run(source, text);
    });
}

} // namespace cexpr_tool
