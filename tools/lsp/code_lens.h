// The cases of `cexpr test` for an open expressions file: the cases file beside it (for
// conditions.txt, conditions.cases.json in the same folder), each case that names a line of this
// file run against the line as the editor holds it now, and the results as code lenses, one on
// each line that has cases ("3 cases passed", "1 of 3 cases failed: slow in auto: expected true,
// got false"), each with the command cexpr.runCases, which runs them again and shows the summary.
// The cases file is read at each request, from the editor's text while the editor holds it, else
// from the disk; a file that is not there gives no lenses, one too large for a request one lens
// that offers the command.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_CODE_LENS_H
#define CEXPR_LSP_CODE_LENS_H

#include "json_out.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cexpr_lsp {

struct CasesResults;

inline constexpr const char* kRunCasesCommand = "cexpr.runCases";

struct LineCases {
    // From 0, as the protocol counts lines.
    std::size_t line = 0;
    int passed = 0;
    int failed = 0;
    // The first failed case: its name and what it expected and got.
    std::string failure;
};

struct CasesRun {
    std::filesystem::path casesFile;
    bool found = false;
    // Larger than a request may read (kMaxCasesBytes): not run.
    bool tooLarge = false;
    int passed = 0;
    int failed = 0;
    // Cases of this file that could not be read or run (a line past the end, a comment).
    int notRun = 0;
    // Problems of the cases file itself, as `cexpr test` reports them.
    int problems = 0;
    std::vector<LineCases> lines;
};

// The largest cases file run without being asked to (for lenses, and diagnostics on opening and
// saving a file); the command runs any.
inline constexpr std::size_t kMaxCasesBytes = 1 << 20;

// Counts the results of a run by line (of the one expressions file they name, when the run was
// of one).
CasesRun Tally(std::filesystem::path casesFile, const CasesResults& results);

// CodeLens[] for the run; `uri` is the document's, the command's argument.
void WriteCodeLenses(JsonOut& out, const CasesRun& run, const std::string& uri);

// "conditions.cases.json: 13 passed, 1 failed" (and how many could not run).
std::string CasesSummary(const CasesRun& run);

} // namespace cexpr_lsp

#endif
