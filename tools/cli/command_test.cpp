// cexpr test: runs the cases of cases files (cases_file.h) with the evaluator component, each
// expression compiled once (case_runner.h), and prints every case that fails with its explanation
// as eval --explain shows it, then "N passed, M failed". A case that cannot be read or run (a
// problem of the file, an expressions file or line that is not there) is reported once and the
// other cases still run; status 2 then, else 1 when a case failed. --json writes one object a
// line (each case, each problem, the coverage of each expression, the summary); --junit FILE
// writes JUnit XML (junit.h); --coverage adds the condition coverage of every expression over its
// cases (condition_coverage.h) and lists the conditions it does not cover.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "case_runner.h"
#include "case_text.h"
#include "case_words.h"
#include "cases_file.h"
#include "condition_coverage.h"
#include "explain_json.h"
#include "explain_view.h"
#include "failure_names.h"
#include "junit.h"
#include "output.h"
#include "value_json.h"

#include "common/terminal_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace cexpr_tool {

namespace {

using cexpr_eval::Result;
using cexpr_eval::Value;

// Appends the file to `bytes`, so the caller passes an empty string. On false, `error` holds a
// message without a newline, and `bytes` may hold what was read before the failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char block[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.append(block, n);
    }
    // A folder opens, and fails at the first read (EISDIR).
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may itself change errno and so spoil the message below.
    const int reason = errno;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

// "1 case", "2 cases".
std::string Counted(std::size_t count, const char* noun) {
    // Only exactly one takes the bare noun: 0 gives "0 cases", 1 gives "1 case".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Quoted(std::string_view text) {
    return "\"" + cexpr_common::ShowText(text) + "\"";
}

// "expect_kind" keeps apart two expectations that would otherwise look alike: the text
// "wrong_kind" and the failure of that name both write "wrong_kind" under "expect".
void AddExpectation(JsonWriter& o, const Expectation& e) {
    if (e.failure) {
        o.Text("expect_kind", "failure").Text("expect", cexpr_eval::FailureName(e.kind));
    } else {
        o.Text("expect_kind", KindName(e.value.kind()));
        AddValue(o, "expect", e.value);
    }
}

// Mirrors AddExpectation: "kind" is "failure" or the kind of the value, so a reader can compare it
// with "expect_kind" of the same object.
void AddResult(JsonWriter& o, const Result<Value>& result) {
    if (result) {
        o.Text("kind", KindName(result->kind()));
        AddValue(o, "value", *result);
        return;
    }
    const cexpr_eval::Error& error = result.error();
    o.Text("kind", "failure").Text("failure", cexpr_eval::FailureName(error.failure));
    o.Text("message", error.message).Int("token", error.token);
    o.Span("span", {error.span.start, error.span.end});
}

// One run over all the cases files. Three indexes tie its state together: a suite's index in
// m_Suites, an expression's index in the runner (also used for m_SuiteOf), and a case id, which is
// an index in m_Cases.
class TestRun {
public:
    TestRun(const TestOptions& options, const OutputOptions& output)
        : m_Options(options), m_Output(output), m_Runner(options.coverage, true) {}

    // The order matters: the coverage adds its text to the suites, so it comes before the JUnit
    // file is written from them, and the status is decided last because writing that file can
    // still fail.
    int Run() {
        for (const std::string& file : m_Options.files) {
            // Once standard output has failed, running more files would show nothing; the steps
            // after the loop still take place.
            if (StandardOutput().Failed()) {
                break;
            }
            // The suite must exist before RunFile, since Problem and Report add to
            // m_Suites.back(), even when the file cannot be opened.
            m_Suites.push_back({file, {}, {}});
            RunFile(file);
        }
        if (m_Options.coverage) {
            WriteCoverage();
        }
        WriteSummary();
        if (!m_Options.junit.empty()) {
            WriteJUnit();
        }
        // A problem outranks failed cases: with three failures and one case that could not be
        // read, the status is m_Status, not kExitTextError.
        if (m_Status != kExitOk) {
            return m_Status;
        }
        return m_Failed > 0 ? kExitTextError : kExitOk;
    }

private:
    // A case of the run, for the pairs of the coverage.
    struct CaseRef {
        // An index in m_Suites, whose name is the path of the cases file.
        std::size_t file;
        int number;
    };

    // Reports the file's reading problems first, then runs the cases that were read, so the output
    // does not strictly follow the order of the file.
    void RunFile(const std::string& file) {
        std::string bytes;
        std::string error;
        if (!ReadWholeFile(file, bytes, error)) {
            Problem(file, nullptr, 0, error);
            return;
        }
        const CasesFile cases = ReadCasesFile(bytes);
        for (const CasesProblem& p : cases.problems) {
            Problem(file, &p.place, p.number, p.message);
        }
        for (const TestCase& c : cases.cases) {
            if (StandardOutput().Failed()) {
                return;
            }
            const CaseText text = m_Texts.Of(file, c);
            if (!text.problem.empty()) {
                // Such a case counts as not run and gets no id, so m_Cases holds just the cases
                // handed to the runner.
                Problem(file, &c.place, c.number,
                        "case " + std::to_string(c.number) + ": " + text.problem);
                continue;
            }
            // The label goes along with the text because later reports name the expression by it,
            // whichever case they are about.
            const std::size_t expression = m_Runner.Find(text.text, text.label);
            // No cases yet means the expression is new, so m_SuiteOf grows in step with the
            // runner's expressions. If the first file uses expression 0 and the second uses 0 and
            // 1, m_SuiteOf becomes {0, 1}. This has to be tested before Run, which adds the case.
            if (m_Runner.Expressions()[expression].cases == 0) {
                m_SuiteOf.push_back(m_Suites.size() - 1);
            }
            // Taken before the push, so m_Cases[id] is this very case when a coverage pair names
            // it later.
            const std::size_t id = m_Cases.size();
            m_Cases.push_back({m_Suites.size() - 1, c.number});
            const CaseRunner::Outcome outcome = m_Runner.Run(expression, c, id);
            Report(file, c, m_Runner.Expressions()[expression], outcome);
        }
    }

    // Without a place the file stands alone; with one the result reads like "cases.json:3:5", line
    // before column.
    static std::string Location(const std::string& file, const FilePlace* place) {
        if (place == nullptr) {
            return file;
        }
        return file + ":" + std::to_string(place->line) + ":" + std::to_string(place->column);
    }

    // A case or a file that cannot be read or run.
    void Problem(const std::string& file, const FilePlace* place, int number,
                 const std::string& message) {
        // Nothing sets this back to kExitOk, so one problem decides the exit status while the
        // other cases still run.
        m_Status = kExitUsage;
        // Number 0 is a problem of the file itself: it changes the status but is not a case that
        // was missed.
        m_NotRun += number > 0 ? 1 : 0;
        if (m_Output.json) {
            Output& out = StandardOutput();
            JsonWriter o(out.Buffer());
            o.Text("type", "problem").Text("cases_file", file);
            if (place != nullptr) {
                o.Int("line", place->line).Int("column", place->column);
            }
            if (number > 0) {
                o.Int("case", number);
            }
            o.Text("message", message);
            o.End();
            out.Done();
        } else {
            WriteError("cexpr test: " + cexpr_common::ShowText(Location(file, place)) + ": " +
                       cexpr_common::ShowText(message) + "\n");
        }
        // The entry is named "case 4", or "(file)" for number 0. Status Error sets it apart from a
        // case that ran and gave the wrong result, which is Failed.
        m_Suites.back().cases.push_back({number > 0 ? "case " + std::to_string(number) : "(file)",
                                         file,
                                         JUnitCase::Status::Error,
                                         message,
                                         {}});
    }

    // The explanation as eval --explain shows it.
    static std::string Explained(std::string_view text, const CaseRunner::Outcome& outcome) {
        cexpr_common::ByteBuffer out;
        // With no explanation there are no sub-expression values to show, so the text stands alone
        // on its line.
        if (!outcome.explanation) {
            cexpr_common::AppendShownText(out, text);
            out += '\n';
            return out.str();
        }
        AppendExplainedText(out, text, *outcome.explanation);
        // A failed evaluation has no value and so no verdict line; Report states the failure after
        // "got:".
        if (outcome.result) {
            // The value as eval shows it, its bytes escaped as on a terminal.
            out += Verdict(text, *outcome.explanation,
                           cexpr_common::ShowText(cexpr_eval::to_string(*outcome.result)));
            out += '\n';
        }
        return out.str();
    }

    // Counts the case, records it for JUnit and prints it. The details are built once, for a
    // failed case only, and serve both the JUnit entry and the text output.
    void Report(const std::string& file, const TestCase& c, const CaseRunner::Expression& e,
                const CaseRunner::Outcome& outcome) {
        // The conditional yields the counter itself, not a copy, so the increment reaches the
        // member.
        ++(outcome.passed ? m_Passed : m_Failed);
        JUnitCase junit{CaseName(c), file, JUnitCase::Status::Passed, {}, {}};
        std::string details;
        if (!outcome.passed) {
            junit.status = JUnitCase::Status::Failed;
            junit.message = ExpectedGot(c.expect, outcome.result);
            details = Explained(e.text, outcome);
            junit.details = e.label + "\n" + details;
        }
        // Passed cases are recorded too, and nothing is kept without --junit. `junit` is moved
        // from here and must not be read below; `details` is a separate string and stays usable.
        if (!m_Options.junit.empty()) {
            m_Suites.back().cases.push_back(std::move(junit));
        }
        Output& out = StandardOutput();
        if (m_Output.json) {
            JsonWriter o(out.Buffer());
            o.Text("type", "case").Text("cases_file", file).Int("case", c.number);
            o.Int("line", c.place.line);
            if (!c.name.empty()) {
                o.Text("name", c.name);
            }
            if (!c.file.empty()) {
                o.Text("file", c.file).Int("expression_line", c.line);
            }
            o.Text("expression", e.text);
            o.Text("status", outcome.passed ? "passed" : "failed");
            AddExpectation(o, c.expect);
            AddResult(o, outcome.result);
            // Only a failed case carries its explanation, which keeps the lines of passed cases
            // short.
            if (!outcome.passed && outcome.explanation) {
                AddExplanation(o, *outcome.explanation);
            }
            o.End();
            out.Done();
            return;
        }
        // In text output a passed case shows only in the summary's count.
        if (outcome.passed) {
            return;
        }
        cexpr_common::ByteBuffer& b = out.Buffer();
        cexpr_common::AppendShownText(b, Location(file, &c.place));
        b += ": FAIL ";
        cexpr_common::AppendShownText(b, CaseName(c));
        b += " (";
        cexpr_common::AppendShownText(b, e.label);
        b += ")\n  expected: ";
        b += DescribeExpectation(c.expect);
        b += "\n  got:      ";
        b += DescribeResult(outcome.result);
        b += '\n';
        b += details;
        out.Done();
    }

    void WriteSummary() {
        Output& out = StandardOutput();
        if (m_Output.json) {
            JsonWriter o(out.Buffer());
            o.Text("type", "summary").Int("passed", static_cast<long long>(m_Passed));
            o.Int("failed", static_cast<long long>(m_Failed));
            o.Int("not_run", static_cast<long long>(m_NotRun));
            o.End();
        } else {
            std::string line =
                std::to_string(m_Passed) + " passed, " + std::to_string(m_Failed) + " failed";
            // The text names cases not run only when there are some, as in "5 passed, 1 failed, 2
            // not run"; the JSON object holds the count even when it is 0.
            if (m_NotRun > 0) {
                line += ", " + std::to_string(m_NotRun) + " not run";
            }
            out.Buffer() += line + "\n";
        }
        out.Done();
    }

    // Shows the number within the cases file, not the id, which runs on across files: id 7 may be
    // "b.json case 2".
    std::string CaseLabel(std::size_t id) const {
        const CaseRef& ref = m_Cases[id];
        return m_Suites[ref.file].name + " case " + std::to_string(ref.number);
    }

    // Writes null when there is no pair, else an array of two objects, each naming a case by file
    // and number, as numbers repeat from file to file.
    void AddPair(JsonWriter& o, const char* key, const ConditionCoverage::Pair& pair) const {
        if (!pair.found()) {
            o.Null(key);
            return;
        }
        cexpr_common::ByteBuffer array;
        array += '[';
        for (const std::size_t id : {pair.first, pair.second}) {
            // The array already holds '[', so a size above 1 means an element came before and a
            // comma is due.
            if (array.size() > 1) {
                array += ',';
            }
            JsonWriter c(array);
            c.Text("cases_file", m_Suites[m_Cases[id].file].name).Int("case", m_Cases[id].number);
            c.Close();
        }
        array += ']';
        o.Raw(key, array.view());
    }

    // The span is half-open: start 2 and end 5 give the three bytes 2 to 4. The result points into
    // `text`, which must outlive it.
    static std::string_view Extent(std::string_view text, cexpr_eval::Span span) {
        return text.substr(static_cast<std::size_t>(span.start),
                           static_cast<std::size_t>(span.end - span.start));
    }

    // What a condition lacks, or empty when it has unique-cause MC/DC.
    std::string Gap(const ConditionCoverage::Condition& c) const {
        // The tests go from the weakest demand to the strictest, so the message names the first
        // one the condition misses.
        if (!c.seenTrue && !c.seenFalse) {
            return "never evaluated to a truth value";
        }
        if (!c.seenTrue || !c.seenFalse) {
            // Exactly one of the two was seen here, so having seen true means that false is what
            // is missing.
            return c.seenTrue ? "never false" : "never true";
        }
        if (!c.masking.found()) {
            return "seen true and false, but no pair of cases shows it deciding (neither masking "
                   "nor unique-cause MC/DC)";
        }
        // The masking pair is known to exist at this point, so its ids can be looked up for the
        // message.
        if (!c.uniqueCause.found()) {
            return "masking MC/DC (" + CaseLabel(c.masking.first) + " and " +
                   CaseLabel(c.masking.second) + "), but no unique-cause pair";
        }
        return {};
    }

    // Runs after the last file, since an expression may gather cases from several files. Each
    // expression gets a heading and a line for every condition with a gap, and the totals follow.
    void WriteCoverage() {
        std::size_t conditions = 0;
        std::size_t seen = 0;
        std::size_t masking = 0;
        std::size_t unique = 0;
        std::size_t decisions = 0;
        std::size_t decisionsBoth = 0;
        Output& out = StandardOutput();
        const std::deque<CaseRunner::Expression>& expressions = m_Runner.Expressions();
        for (std::size_t i = 0; i < expressions.size(); ++i) {
            const CaseRunner::Expression& e = expressions[i];
            // An expression without coverage data is left out of the totals as well as the output.
            if (!e.coverage) {
                continue;
            }
            const ConditionCoverage::Report r = e.coverage->Finish();
            // A value that is not a truth value has no decision to cover: JSON says so, the text
            // leaves it out.
            if (!r.decision && !m_Output.json) {
                continue;
            }
            if (r.decision) {
                ++decisions;
                decisionsBoth += r.decisionTrue && r.decisionFalse ? 1 : 0;
            }
            // The gap lines are built first because the heading, put in front of them below,
            // states how many there are.
            std::string text;
            std::size_t gaps = 0;
            for (const ConditionCoverage::Condition& c : r.conditions) {
                ++conditions;
                seen += c.seenTrue && c.seenFalse ? 1 : 0;
                masking += c.masking.found() ? 1 : 0;
                unique += c.uniqueCause.found() ? 1 : 0;
                const std::string gap = Gap(c);
                if (!gap.empty()) {
                    ++gaps;
                    // Turns a half-open extent from 0 into inclusive columns from 1: start 4 and
                    // end 9 give "column 5-9", so only the start is raised.
                    text += "  column " + std::to_string(c.extent.start + 1) + "-" +
                            std::to_string(c.extent.end) + " " + Quoted(Extent(e.text, c.extent)) +
                            ": " + gap + "\n";
                }
            }
            std::string head = "coverage of " + cexpr_common::ShowText(e.label) + ", " +
                               Counted(r.cases, "case") + " (" + std::to_string(r.counted) +
                               " with a truth value): ";
            if (!r.decision) {
                head += "no decision (the value is not a truth value)";
            } else {
                // With only true seen this reads "decision never false", with only false "decision
                // never true", and with neither "decision never evaluated".
                head += r.decisionTrue && r.decisionFalse ? "decision true and false"
                        : r.decisionTrue                  ? "decision never false"
                        : r.decisionFalse                 ? "decision never true"
                                                          : "decision never evaluated";
                head += "; " + Counted(r.conditions.size(), "condition") + ", " +
                        std::to_string(gaps) + " without unique-cause MC/DC";
            }
            text = head + "\n" + text;
            // Kept under --json too, since the JUnit file takes its text from the suites. An
            // expression shared by several files appears in the suite of its first case only.
            m_Suites[m_SuiteOf[i]].output += text;
            if (m_Output.json) {
                WriteCoverageJson(e, r);
            } else {
                out.Buffer() += text;
            }
            out.Done();
        }
        const std::string total =
            "coverage: " + std::to_string(decisionsBoth) + " of " + std::to_string(decisions) +
            " decisions true and false; " + std::to_string(conditions) +
            " conditions: " + std::to_string(seen) + " true and false, " + std::to_string(masking) +
            " masking MC/DC, " + std::to_string(unique) + " unique-cause MC/DC\n";
        // With no suites, back() would be undefined; otherwise the totals of the whole run go to
        // the last suite.
        if (!m_Suites.empty()) {
            m_Suites.back().output += total;
        }
        // JSON output has no object for these totals; each expression's own object was written in
        // the loop.
        if (!m_Output.json) {
            out.Buffer() += total;
            out.Done();
        }
    }

    // Writes one object and leaves Done to WriteCoverage. The conditions are assembled in a buffer
    // of their own and then inserted whole as raw JSON.
    void WriteCoverageJson(const CaseRunner::Expression& e,
                           const ConditionCoverage::Report& r) const {
        Output& out = StandardOutput();
        JsonWriter o(out.Buffer());
        o.Text("type", "coverage").Text("expression", e.text).Text("source", e.label);
        o.Int("cases", static_cast<long long>(r.cases));
        o.Int("counted", static_cast<long long>(r.counted));
        o.Bool("decision", r.decision);
        o.Bool("decision_true", r.decisionTrue).Bool("decision_false", r.decisionFalse);
        cexpr_common::ByteBuffer array;
        array += '[';
        for (const ConditionCoverage::Condition& c : r.conditions) {
            if (array.size() > 1) {
                array += ',';
            }
            JsonWriter j(array);
            j.Int("part", c.part).Int("token", c.token);
            j.Span("span", {c.span.start, c.span.end})
                .Span("extent", {c.extent.start, c.extent.end});
            j.Text("text", Extent(e.text, c.extent));
            j.Bool("true", c.seenTrue).Bool("false", c.seenFalse);
            j.Bool("masking", c.masking.found());
            AddPair(j, "masking_pair", c.masking);
            j.Bool("unique_cause", c.uniqueCause.found());
            AddPair(j, "unique_cause_pair", c.uniqueCause);
            j.Close();
        }
        array += ']';
        o.Raw("conditions", array.view());
        o.End();
    }

    // Builds the whole document in memory first, so the file is opened only when everything to
    // write is ready.
    void WriteJUnit() {
        cexpr_common::ByteBuffer xml;
        AppendJUnit(xml, m_Suites);
        std::FILE* f = std::fopen(m_Options.junit.c_str(), "wb");
        // A failed open short-circuits the write, and a short write counts as a failure too.
        bool written = f != nullptr && std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
        // Closing flushes what stdio still buffers, so a full disk may show only here, after
        // fwrite has reported success.
        if (f != nullptr && std::fclose(f) != 0) {
            written = false;
        }
        if (!written) {
            WriteError("cexpr test: cannot write " + cexpr_common::ShowText(m_Options.junit) +
                       "\n");
            // The summary is already out by now; Run reads the status after this call, so the
            // failure still reaches the exit status.
            m_Status = kExitUsage;
        }
    }

    // Both are references, so the options passed to the constructor must outlive the run.
    const TestOptions& m_Options;
    const OutputOptions& m_Output;
    CaseRunner m_Runner;
    CaseTexts m_Texts;
    std::vector<JUnitSuite> m_Suites;
    // Per expression of the runner: the suite of its first case.
    std::vector<std::size_t> m_SuiteOf;
    // Indexed by case id; entries are only appended, so the ids given to the runner keep their
    // meaning to the end.
    std::vector<CaseRef> m_Cases;
    std::size_t m_Passed = 0;
    std::size_t m_Failed = 0;
    std::size_t m_NotRun = 0;
    // Holds problems only: failed cases are counted in m_Failed and become a status at the end of
    // Run.
    int m_Status = kExitOk;
};

} // namespace

int RunTest(const TestOptions& options, const OutputOptions& output) {
    TestRun run(options, output);
    return run.Run();
}

} // namespace cexpr_tool
