// The words of a failed case, from the runner's descriptions and the explanation's verdict.
//
// SPDX-License-Identifier: MIT
#include "case_words.h"

#include "explain_view.h"

#include "common/terminal_text.h"

namespace cexpr_tool {

std::string CaseName(const TestCase& c) {
    return c.name.empty() ? "case " + std::to_string(c.number) : c.name;
}

std::string ExpectedGot(const Expectation& expect,
                        const cexpr_eval::Result<cexpr_eval::Value>& result) {
    return "expected " + DescribeExpectation(expect) + ", got " + DescribeResult(result);
}

std::string DecidingClause(std::string_view text, const CaseRunner::Outcome& outcome) {
    if (!outcome.explanation || !outcome.result) {
        return {};
    }
    // The value as the tool shows it in the verdict, its bytes escaped as on a terminal.
    const std::string shown = cexpr_common::ShowText(cexpr_eval::to_string(*outcome.result));
    std::string verdict = Verdict(text, *outcome.explanation, shown);
    return verdict == shown ? std::string() : verdict;
}

} // namespace cexpr_tool
