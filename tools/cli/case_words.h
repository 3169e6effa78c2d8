// The words `cexpr test` uses for a case and its failure, shared with the language server so that
// its diagnostics say what the tool prints: the case's name, "expected true, got false" and the
// clauses that decided the result ("false: the right operand of %%AND%% (column 42) is false").
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_CASE_WORDS_H
#define CEXPR_CLI_CASE_WORDS_H

#include "case_runner.h"
#include "cases_file.h"

#include <string>
#include <string_view>

namespace cexpr_tool {

// Its name, or "case N".
std::string CaseName(const TestCase& c);

// "expected true, got false"; the values as DescribeExpectation and DescribeResult give them.
std::string ExpectedGot(const Expectation& expect,
                        const cexpr_eval::Result<cexpr_eval::Value>& result);

// The verdict of an explained outcome that names the clauses that decided it (explain_view.h),
// for the expression `text`; empty when the outcome is a failure, was not explained, or no
// logical operator decided it (the verdict would be the value alone).
std::string DecidingClause(std::string_view text, const CaseRunner::Outcome& outcome);

} // namespace cexpr_tool

#endif
