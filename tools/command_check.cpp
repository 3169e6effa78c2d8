// cexpr check: checks each text argument and each line of each file, and prints a diagnostic for
// every error (and a warning for an expression that ends before its text does).
#include "commands.h"

#include "line_reader.h"
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace cexpr_tool {

namespace {

// Checks texts one at a time and reports on standard output, while a file that cannot be opened or
// read is reported on standard error. RunCheck takes the arguments first, then each file line by
// line, with one Checker for them all. Check analyses a text, settles its status, writes a JSON
// object or a diagnostic, and returns the status for RunCheck to fold into the exit status. The
// Checker keeps references to both option structs, so they must outlive it.
class Checker {
public:
    Checker(const CheckOptions& options, const OutputOptions& output)
        : m_Options(options), m_Output(output), m_bColour(UseColour(output.colour, stdout)) {}

    // Checks one text; returns its exit status.
    int Check(const Source& source, const std::string& text) {
        const TextAnalysis a = AnalyseText(text);
        // An early end counts only where there is no error; by itself it is a warning, and strict
        // makes it fail.
        const bool endedEarly = a.code == C_Expr_Error::ERR_NONE && a.endedAt >= 0;
        int status = kExitOk;
        if (a.code != C_Expr_Error::ERR_NONE || (endedEarly && m_Options.strict)) {
            status = kExitTextError;
        }
        if (m_Output.json) {
            // JSON gives an object for every text, while the plain output says nothing of a well
            // formed one unless verbose is set.
            WriteJson(source, text, a, endedEarly, status);
        } else if (a.code != C_Expr_Error::ERR_NONE) {
            WriteDiagnostic(stdout, m_bColour, ErrorDiagnostic(source, text, a));
        } else if (endedEarly) {
            WriteDiagnostic(stdout, m_bColour,
                            EndedEarlyDiagnostic(source, text, a, m_Options.strict));
        } else if (m_Options.verbose) {
            Diagnostic d;
            d.location = source.Location(0);
            d.severity = Severity::Note;
            d.message = "well formed";
            WriteDiagnostic(stdout, m_bColour, d);
        }
        return status;
    }

private:
    void WriteJson(const Source& source, const std::string& text, const TextAnalysis& a,
                   bool endedEarly, int status) const {
        JsonObject o;
        source.AddTo(o);
        o.Text("text", text);
        AddRecord(o, a);
        if (endedEarly) {
            // endedAt indexes tokens, so the analysis must have kept the tokens up to that one. A
            // token starting at offset 2 gives ended_at 2 and ended_at_column 3.
            const Span& at = a.tokens[static_cast<std::size_t>(a.endedAt)].span;
            o.Int("ended_at", at.start).Int("ended_at_column", at.start + 1);
            o.Text("warning", kEndedEarlyMessage);
        }
        const char* verdict = "ok";
        // The status is tested first, so an early end under strict reads "error" although the
        // warning field is there too.
        if (status != kExitOk) {
            verdict = "error";
        } else if (endedEarly) {
            verdict = "warning";
        }
        o.Text("status", verdict);
        std::printf("%s\n", o.Str().c_str());
    }

    const CheckOptions& m_Options;
    const OutputOptions& m_Output;
    bool m_bColour;
};

} // namespace

int RunCheck(const CheckOptions& options, const OutputOptions& output) {
    if (options.texts.empty() && options.files.empty()) {
        std::fprintf(stderr, "cexpr check: nothing to check: give texts, or -f FILE (- for "
                             "standard input)\n");
        return kExitUsage;
    }
    Checker checker(options, output);
    int status = kExitOk;
    for (std::size_t i = 0; i < options.texts.size(); ++i) {
        // Keeping the worst status with std::max needs the exit codes to rise with severity.
        status = std::max(
            status, checker.Check(Source::Argument(static_cast<int>(i) + 1), options.texts[i]));
    }
    for (const std::string& file : options.files) {
        LineReader reader(file);
        if (!reader.IsOpen()) {
            std::fprintf(stderr, "cexpr check: cannot open %s: %s\n", file.c_str(),
                         reader.Error().c_str());
            status = kExitUsage;
            continue;
        }
        std::string line;
        for (int number = 1; reader.Next(line); ++number) {
            status = std::max(status, checker.Check(Source::Line(file, number), line));
        }
        // The loop also ends when reading fails, so the error is asked for here, after the lines
        // already read have been checked.
        if (!reader.Error().empty()) {
            std::fprintf(stderr, "cexpr check: cannot read %s: %s\n", file.c_str(),
                         reader.Error().c_str());
            status = kExitUsage;
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace cexpr_tool
