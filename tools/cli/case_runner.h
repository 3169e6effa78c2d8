// Runs the cases of `cexpr test`: each distinct expression text is compiled once, on its first
// case, and every case evaluated against its own variables with the program; the result is
// compared with what the case expects. With coverage on, each case is explained instead
// (Program::Explain gives the same result) and its condition values go to the expression's
// coverage (condition_coverage.h).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_CASE_RUNNER_H
#define CEXPR_CLI_CASE_RUNNER_H

#include "cases_file.h"
#include "condition_coverage.h"

#include <cexpr_eval.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cexpr_tool {

// Whether the result is what the case expects: the same failure kind, or an equal value of the
// same kind (numbers compare as doubles, so 0 and -0 are equal).
bool Meets(const Expectation& expect, const cexpr_eval::Result<cexpr_eval::Value>& result);

// For people, with the bytes that would act on a terminal escaped: a text quoted, a number as
// to_string writes it, "true", "false", "failure wrong_kind"; a failed result also with the
// evaluator's message ("failure unknown_variable: unknown variable LVF_a").
std::string DescribeExpectation(const Expectation& expect);
std::string DescribeResult(const cexpr_eval::Result<cexpr_eval::Value>& result);

class CaseRunner {
public:
    struct Expression {
        std::string text;
        // Where it was first seen, for people: "FILE:LINE" of an expressions file, or the cases
        // file and case.
        std::string label;
        cexpr_eval::Result<cexpr_eval::Program> program;
        std::unique_ptr<ConditionCoverage> coverage;
        std::size_t cases = 0;
    };

    struct Outcome {
        bool passed = false;
        cexpr_eval::Result<cexpr_eval::Value> result;
        // Set when the case failed and explanations are wanted, or with coverage.
        std::optional<cexpr_eval::Explanation> explanation;
    };

    CaseRunner(bool coverage, bool explainFailures)
        : m_bCoverage(coverage), m_bExplainFailures(explainFailures) {}

    // The expression of that text, compiled when it is new.
    std::size_t Find(std::string_view text, const std::string& label);

    // Runs a case of the expression; `id` names the case in coverage pairs.
    Outcome Run(std::size_t expression, const TestCase& c, std::size_t id);

    const std::deque<Expression>& Expressions() const { return m_Expressions; }

private:
    bool m_bCoverage;
    bool m_bExplainFailures;
    // A deque, so that the texts stay where they are for the views that index them.
    std::deque<Expression> m_Expressions;
    std::unordered_map<std::string_view, std::size_t> m_Index;
};

} // namespace cexpr_tool

#endif
