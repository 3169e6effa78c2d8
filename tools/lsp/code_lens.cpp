// The results of a document's cases by line, as lenses, and the summary of a run.
//
// SPDX-License-Identifier: MIT
#include "code_lens.h"

#include "cases_run.h"

#include <map>
#include <utility>

namespace cexpr_lsp {

// Groups the results by line number alone, so cases of different files that share a number would
// be added together. The returned run is marked as found, and its tooLarge flag stays false.
CasesRun Tally(std::filesystem::path casesFile, const CasesResults& results) {
    CasesRun run;
    run.casesFile = std::move(casesFile);
    run.found = true;
    run.problems = static_cast<int>(results.problems.size());
    // The map is ordered by line, so run.lines comes out ascending whatever the order of the cases
    // in their file.
    std::map<std::size_t, LineCases> lines;
    for (const CaseResult& result : results.cases) {
        // Handled before the map is touched: lines[...] creates an entry, so a line whose cases
        // all could not run would otherwise get a lens for 0 cases.
        if (result.status == CaseResult::Status::NotRun) {
            ++run.notRun;
            continue;
        }
        LineCases& at = lines[result.line];
        at.line = result.line;
        if (result.status == CaseResult::Status::Passed) {
            ++at.passed;
            ++run.passed;
            continue;
        }
        ++at.failed;
        ++run.failed;
        if (at.failure.empty()) {
            at.failure = result.summary;
        }
    }
    for (auto& [line, cases] : lines) {
        run.lines.push_back(std::move(cases));
    }
    return run;
}

void WriteCodeLenses(JsonOut& out, const CasesRun& run, const std::string& uri) {
    out.Raw('[');
    // This branch closes the array itself, so it must return before the loop and the final
    // bracket. The counts are not used, as nothing was run.
    if (run.tooLarge) {
        out.Raw("{\"range\":{\"start\":{\"line\":0,\"character\":0},\"end\":{\"line\":0,");
        out.Raw("\"character\":0}},\"command\":{\"title\":");
        out.String(run.casesFile.filename().string() + " is over 1 MiB: run its cases");
        out.Raw(",\"command\":").String(kRunCasesCommand);
        out.Raw(",\"arguments\":[").String(uri).Raw("]}}]");
        return;
    }
    bool first = true;
    for (const LineCases& l : run.lines) {
        const int count = l.passed + l.failed;
        std::string title = std::to_string(count) + (count == 1 ? " case" : " cases");
        // With 2 passed and 1 failed, count is 3 and the title reads "1 of 3 cases failed: " and
        // the first failure; with 3 passed and none failed, "3 cases passed".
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
    // These are faults of the cases file itself, counted apart from its cases. With notRun 2 and
    // problems 1, the ending is ", 2 not run; the file has 1 problem (cexpr test shows them)".
    if (run.problems > 0) {
        summary += "; the file has " + std::to_string(run.problems) +
                   (run.problems == 1 ? " problem" : " problems") + " (cexpr test shows them)";
    }
    return summary;
}

} // namespace cexpr_lsp
