// Running the cases of a cases file of `cexpr test` for the server: every case, or only those
// that name one expressions file, each expression read as `cexpr test` reads it (case_text.h) but
// from the editor's text for a file the editor holds, and each result in the words the tool
// prints (case_words.h). The code lenses count the results by line; the diagnostics place them.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_CASES_RUN_H
#define CEXPR_LSP_CASES_RUN_H

#include "document.h"
#include "positions.h"

#include "case_text.h"
#include "cases_file.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_lsp {

// The cases file of an expressions file: conditions.cases.json beside conditions.txt.
std::filesystem::path CasesFileOf(const std::filesystem::path& expressions);
// Whether a path or URI names a cases file (ends with ".cases.json").
bool IsCasesFileName(std::string_view name);

// The lines of an open document, for the runner.
class DocumentLines final : public cexpr_tool::LineSource {
public:
    explicit DocumentLines(const Document& document) : m_Document(document) {}
    std::size_t LineCount() const override { return m_Document.LineCount(); }
    std::string_view Line(std::size_t line) const override { return m_Document.Text(line); }

private:
    const Document& m_Document;
};

struct CaseResult {
    enum class Status { Passed, Failed, NotRun };
    Status status = Status::Passed;
    // The expressions file the case names (as CaseText::file names it) and its line from 0; an
    // empty file for an expression of the cases file.
    std::string file;
    std::size_t line = 0;
    // The columns of that line in the client's units: a failure covers the line.
    int columns = 0;
    // Where the case starts in the cases file (its '{').
    std::size_t offset = 0;
    // Failed: "NAME: expected X, got Y"; not run: "case N: WHY", as `cexpr test` reports them.
    std::string summary;
    // Failed: the clauses that decided the result, or empty.
    std::string clause;
};

struct CasesResults {
    std::vector<CaseResult> cases;
    std::vector<cexpr_tool::CasesProblem> problems;
};

// Runs the cases of `text`, the cases file at `casesFile`; `held` gives the lines the editor holds
// for an expressions file. With `only`, just the cases that name that file (a CaseText::file).
CasesResults RunCases(const std::filesystem::path& casesFile, std::string_view text,
                      Encoding encoding, const cexpr_tool::CaseTexts::Held& held,
                      const std::string* only);

} // namespace cexpr_lsp

#endif
