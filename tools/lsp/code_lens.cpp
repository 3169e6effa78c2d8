// Running a document's cases with the runner of `cexpr test` (one CaseRunner a request: each
// line's text compiled once, whatever number of cases name it).
//
// SPDX-License-Identifier: MIT
#include "code_lens.h"

#include "case_runner.h"
#include "cases_file.h"

#include "report/lines.h"

#include <fstream>
#include <map>
#include <sstream>

namespace cexpr_lsp {

namespace {

std::filesystem::path CasesFileOf(const std::filesystem::path& path) {
    return path.parent_path() / (path.stem().string() + ".cases.json");
}

std::string CaseName(const cexpr_tool::TestCase& c) {
    return c.name.empty() ? "case " + std::to_string(c.number) : c.name;
}

} // namespace

CasesRun RunCasesFor(const std::filesystem::path& path, const Document& document) {
    CasesRun run;
    run.casesFile = CasesFileOf(path);
    std::ifstream in(run.casesFile, std::ios::binary);
    if (!in) {
        return run;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    run.found = true;
    const cexpr_tool::CasesFile file = cexpr_tool::ReadCasesFile(bytes.str());
    run.problems = static_cast<int>(file.problems.size());
    const std::filesystem::path self = path.lexically_normal();
    const std::filesystem::path folder = run.casesFile.parent_path();
    cexpr_tool::CaseRunner runner(false, false);
    std::map<std::size_t, LineCases> lines;
    for (const cexpr_tool::TestCase& c : file.cases) {
        if (c.file.empty()) {
            continue;
        }
        std::filesystem::path named(c.file);
        if (named.is_relative()) {
            named = folder / named;
        }
        if (named.lexically_normal() != self) {
            continue;
        }
        const auto line = static_cast<std::size_t>(c.line) - 1;
        if (line >= document.LineCount() || C_Expr_IsSkippedLine(document.Text(line))) {
            ++run.notRun;
            continue;
        }
        const std::size_t expression = runner.Find(document.Text(line), {});
        const cexpr_tool::CaseRunner::Outcome outcome = runner.Run(expression, c, 0);
        LineCases& at = lines[line];
        at.line = line;
        if (outcome.passed) {
            ++at.passed;
            ++run.passed;
            continue;
        }
        ++at.failed;
        ++run.failed;
        if (at.failure.empty()) {
            at.failure = CaseName(c) + ": expected " + cexpr_tool::DescribeExpectation(c.expect) +
                         ", got " + cexpr_tool::DescribeResult(outcome.result);
        }
    }
    for (auto& [line, cases] : lines) {
        run.lines.push_back(std::move(cases));
    }
    return run;
}

void WriteCodeLenses(JsonOut& out, const CasesRun& run, const std::string& uri) {
    out.Raw('[');
    bool first = true;
    for (const LineCases& l : run.lines) {
        const int count = l.passed + l.failed;
        std::string title = std::to_string(count) + (count == 1 ? " case" : " cases");
        title = l.failed == 0 ? title + " passed"
                              : std::to_string(l.failed) + " of " + title + " failed: " + l.failure;
        out.Raw(first ? "" : ",");
        first = false;
        out.Raw("{\"range\":{\"start\":{\"line\":").Int(static_cast<std::int64_t>(l.line));
        out.Raw(",\"character\":0},\"end\":{\"line\":").Int(static_cast<std::int64_t>(l.line));
        out.Raw(",\"character\":0}},\"command\":{\"title\":").String(title);
        out.Raw(",\"command\":").String(kRunCasesCommand);
        out.Raw(",\"arguments\":[").String(uri).Raw("]}}");
    }
    out.Raw(']');
}

std::string CasesSummary(const CasesRun& run) {
    const std::string name = run.casesFile.filename().string();
    if (!run.found) {
        return "no cases file " + name;
    }
    std::string summary = name + ": " + std::to_string(run.passed) + " passed, " +
                          std::to_string(run.failed) + " failed";
    if (run.notRun > 0) {
        summary += ", " + std::to_string(run.notRun) + " not run";
    }
    if (run.problems > 0) {
        summary += "; the file has " + std::to_string(run.problems) +
                   (run.problems == 1 ? " problem" : " problems") + " (cexpr test shows them)";
    }
    return summary;
}

} // namespace cexpr_lsp
