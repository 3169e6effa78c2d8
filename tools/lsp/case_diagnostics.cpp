// Placing a run's results: the places in the cases file turned into the client's lines and
// columns in one pass over its text.
//
// SPDX-License-Identifier: MIT
#include "case_diagnostics.h"

#include "cases_run.h"

#include "protocol.h"

namespace cexpr_lsp {

// Turns the results of a cases run into findings with positions, and writes findings as JSON
// diagnostics. PlaceFindings first collects the byte offsets of what is shown on the cases file,
// converts them in one PlaceOffsets call, then deals the places out in the same order through the
// index next. A passed case gives no finding, and a failed case that names an expressions file
// takes its position from its own result. WriteCaseFindings limits how many are written and sums
// up the rest in one extra diagnostic.
std::vector<CaseFinding> PlaceFindings(const std::string& casesFile, std::string_view text,
                                       Encoding encoding, const CasesResults& results) {
    // Each place in the cases file covers its first byte: a case's '{', a key's quote.
    std::vector<std::size_t> offsets;
    for (const cexpr_tool::CasesProblem& p : results.problems) {
        offsets.push_back(p.place.offset);
        offsets.push_back(p.place.offset + 1);
    }
    for (const CaseResult& r : results.cases) {
        // This test must pick the same cases, in the same order, as the else branch of the loop
        // further down, since each of them uses up two entries of places. With one problem and one
        // case not run, the problem gets entries 0 and 1 and the case gets 2 and 3.
        if (r.status == CaseResult::Status::NotRun ||
            (r.status == CaseResult::Status::Failed && r.file.empty())) {
            offsets.push_back(r.offset);
            offsets.push_back(r.offset + 1);
        }
    }
    const std::vector<LinePlace> places = PlaceOffsets(text, encoding, offsets);
    std::size_t next = 0;
    std::vector<CaseFinding> out;
    for (const cexpr_tool::CasesProblem& p : results.problems) {
        out.push_back(
            {CaseFinding::Kind::Problem, casesFile, {}, places[next], places[next + 1], p.message});
        next += 2;
    }
    for (const CaseResult& r : results.cases) {
        if (r.status == CaseResult::Status::Passed) {
            continue;
        }
        CaseFinding f;
        f.subject = r.file;
        f.message = r.summary + (r.clause.empty() ? "" : "\n" + r.clause);
        if (r.status == CaseResult::Status::Failed && !r.file.empty()) {
            f.target = r.file;
            // The line and its width come from the run, because the text given here is the cases
            // file's and not that of the expressions file.
            f.start = {r.line, 0};
            f.end = {r.line, r.columns};
        } else {
            f.kind = r.status == CaseResult::Status::Failed ? CaseFinding::Kind::Failed
                                                            : CaseFinding::Kind::NotRun;
            f.target = casesFile;
            f.start = places[next];
            f.end = places[next + 1];
            next += 2;
        }
        out.push_back(std::move(f));
    }
    return out;
}

void WriteCaseFindings(JsonOut& out, const std::vector<const CaseFinding*>& findings,
                       Comma& comma) {
    // Indexed by the value of CaseFinding::Kind, so the order must stay Failed, NotRun, Problem.
    static const char* const kCodes[] = {"case_failed", "case_not_run", "cases_file"};
    const std::size_t shown =
        findings.size() < kMaxCaseFindings ? findings.size() : kMaxCaseFindings;
    for (std::size_t i = 0; i < shown; ++i) {
        const CaseFinding& f = *findings[i];
        comma(out);
        out.Raw("{\"range\":{\"start\":");
        WritePosition(out, f.start.line, f.start.character);
        out.Raw(",\"end\":");
        WritePosition(out, f.end.line, f.end.character);
        out.Raw("},\"severity\":1,\"code\":").String(kCodes[static_cast<int>(f.kind)]);
        out.Raw(",\"source\":\"cexpr test\",\"message\":").String(f.message).Raw('}');
    }
    // With 1003 findings the first 1000 are written and this one says "and 3 more". It sits at the
    // start of the 1001st with an empty range, as information (severity 3) and not as an error
    // (1).
    if (shown < findings.size()) {
        const CaseFinding& f = *findings[shown];
        comma(out);
        out.Raw("{\"range\":{\"start\":");
        WritePosition(out, f.start.line, f.start.character);
        out.Raw(",\"end\":");
        WritePosition(out, f.start.line, f.start.character);
        out.Raw("},\"severity\":3,\"code\":\"more_cases\",\"source\":\"cexpr test\",\"message\":");
        out.String("and " + std::to_string(findings.size() - shown) +
                   " more from here on; the first " + std::to_string(shown) +
                   " are shown (cexpr test shows them all)");
        out.Raw('}');
    }
}

} // namespace cexpr_lsp
