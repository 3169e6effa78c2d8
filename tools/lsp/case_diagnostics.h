// The cases of `cexpr test` as diagnostics, source "cexpr test": each failed case on the line of
// the expressions file it names (the whole line), or on the case in the cases file for an
// expression of its own; each case that could not be run and each problem of the cases file on
// the cases file, at the place the cases file's reader gives. The message is what the tool
// prints: "slow: expected true, got false" and, on a line of its own, the clauses that decided
// the result. They are kept by the server until the cases run again, and written after the
// document's own diagnostics.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_CASE_DIAGNOSTICS_H
#define CEXPR_LSP_CASE_DIAGNOSTICS_H

#include "json_out.h"
#include "plain_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_lsp {

struct CasesResults;

struct CaseFinding {
    enum class Kind { Failed, NotRun, Problem };
    Kind kind = Kind::Failed;
    // The path of the file it is shown on, and of the expressions file its case names (empty
    // for an expression of the cases file and for a problem of the file).
    std::string target;
    std::string subject;
    LinePlace start;
    LinePlace end;
    std::string message;

    bool operator==(const CaseFinding& o) const {
        return kind == o.kind && target == o.target && subject == o.subject &&
               start.line == o.start.line && start.character == o.start.character &&
               end.line == o.end.line && end.character == o.end.character && message == o.message;
    }
};

// At most this many findings are written on one file, then one that says how many more there are.
inline constexpr std::size_t kMaxCaseFindings = 1000;

// The findings of a run of the cases file `casesFile`, whose text is `text`.
std::vector<CaseFinding> PlaceFindings(const std::string& casesFile, std::string_view text,
                                       Encoding encoding, const CasesResults& results);

// Writes the findings, each after a comma when one is due.
void WriteCaseFindings(JsonOut& out, const std::vector<const CaseFinding*>& findings, Comma& comma);

} // namespace cexpr_lsp

#endif
