// One CaseRunner a run, so that each expression's text is compiled once whatever number of cases
// name it; explanations only for the cases that fail, for their deciding clauses.
//
// SPDX-License-Identifier: MIT
#include "cases_run.h"

#include "case_runner.h"
#include "case_words.h"

namespace cexpr_lsp {

namespace {

// Ties an expressions file to its cases file by name, and runs the cases. RunCases reads them,
// fetches the expression text of each, runs it and records a result whether the case passed,
// failed or could not be run. The cases file's own problems are handed on beside the results, even
// when the run is limited to one expressions file.
constexpr std::string_view kCasesSuffix = ".cases.json";

} // namespace

// Only the last extension is replaced: "rules/a.b.txt" gives "rules/a.b.cases.json".
std::filesystem::path CasesFileOf(const std::filesystem::path& expressions) {
    return expressions.parent_path() / (expressions.stem().string() + std::string(kCasesSuffix));
}

bool IsCasesFileName(std::string_view name) {
    // A name that is nothing but the suffix does not count. The length test also keeps the
    // subtraction below from wrapping round.
    return name.size() > kCasesSuffix.size() &&
           name.substr(name.size() - kCasesSuffix.size()) == kCasesSuffix;
}

CasesResults RunCases(const std::filesystem::path& casesFile, std::string_view text,
                      Encoding encoding, const cexpr_tool::CaseTexts::Held& held,
                      const std::string* only) {
    CasesResults out;
    cexpr_tool::CasesFile file = cexpr_tool::ReadCasesFile(text);
    out.problems = std::move(file.problems);
    const std::string casesPath = casesFile.string();
    cexpr_tool::CaseTexts texts(held);
    cexpr_tool::CaseRunner runner(false, true);
    for (const cexpr_tool::TestCase& c : file.cases) {
        // When only is set, a case with an expression of its own is skipped, and so is one whose
        // file is not exactly that string.
        if (only != nullptr &&
            (c.file.empty() || cexpr_tool::CaseTexts::FileOf(casesPath, c) != *only)) {
            continue;
        }
        CaseResult result;
        result.offset = c.place.offset;
        const cexpr_tool::CaseText expression = texts.Of(casesPath, c);
        result.file = expression.file;
        result.line = c.file.empty() ? 0 : static_cast<std::size_t>(c.line) - 1;
        // Without an expression text there is nothing to run, so the problem itself becomes the
        // summary.
        if (!expression.problem.empty()) {
            result.status = CaseResult::Status::NotRun;
            result.summary = "case " + std::to_string(c.number) + ": " + expression.problem;
            out.cases.push_back(std::move(result));
            continue;
        }
        const cexpr_tool::CaseRunner::Outcome outcome =
            runner.Run(runner.Find(expression.text, expression.label), c, 0);
        if (!outcome.passed) {
            result.status = CaseResult::Status::Failed;
            result.summary =
                cexpr_tool::CaseName(c) + ": " + cexpr_tool::ExpectedGot(c.expect, outcome.result);
            result.clause = cexpr_tool::DecidingClause(expression.text, outcome);
            if (!c.file.empty()) {
                ColumnMap columns(expression.text, encoding);
                // The column at the end of the text is its length in the client's encoding, which
                // lets the finding cover the whole line.
                result.columns = columns.Column(static_cast<int>(expression.text.size()));
            }
        }
        out.cases.push_back(std::move(result));
    }
    return out;
}

} // namespace cexpr_lsp
