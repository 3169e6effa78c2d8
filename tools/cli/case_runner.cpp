// Compiling once per text, evaluating per case.
//
// SPDX-License-Identifier: MIT
#include "case_runner.h"

#include "failure_names.h"

#include "common/terminal_text.h"

#include <utility>

namespace cexpr_tool {

// Two failures match by kind alone, so the error's message plays no part. A value where a failure
// is expected, or a failure where a value is expected, does not match.
bool Meets(const Expectation& expect, const cexpr_eval::Result<cexpr_eval::Value>& result) {
    if (expect.failure) {
        return !result && result.error().failure == expect.kind;
    }
    return result && *result == expect.value;
}

namespace {

std::string Described(const cexpr_eval::Value& value) {
    if (value.is_text()) {
        return "\"" + cexpr_common::ShowText(value.text()) + "\"";
    }
    return cexpr_eval::to_string(value);
}

} // namespace

std::string DescribeExpectation(const Expectation& expect) {
    return expect.failure ? std::string("failure ") + cexpr_eval::FailureName(expect.kind)
                          : Described(expect.value);
}

std::string DescribeResult(const cexpr_eval::Result<cexpr_eval::Value>& result) {
    if (result) {
        return Described(*result);
    }
    return std::string("failure ") + cexpr_eval::FailureName(result.error().failure) + ": " +
           cexpr_common::ShowText(result.error().message);
}

std::size_t CaseRunner::Find(std::string_view text, const std::string& label) {
    const auto found = m_Index.find(text);
    if (found != m_Index.end()) {
        return found->second;
    }
    // A text that does not compile is stored too, with its error in place of the program, so it is
    // compiled once and each of its cases gets that error from Run.
    Expression e{std::string(text), label, cexpr_eval::Compile(text), nullptr, 0};
    if (m_bCoverage && e.program) {
        e.coverage = std::make_unique<ConditionCoverage>(e.program->Explain());
    }
    m_Expressions.push_back(std::move(e));
    // The key must view the stored copy, not the caller's text, which may end sooner. That is why
    // the push comes first.
    m_Index.emplace(m_Expressions.back().text, m_Expressions.size() - 1);
    return m_Expressions.size() - 1;
}

CaseRunner::Outcome CaseRunner::Run(std::size_t expression, const TestCase& c, std::size_t id) {
    Expression& e = m_Expressions[expression];
    ++e.cases;
    Outcome out{false, cexpr_eval::Error(), std::nullopt};
    // Such a case can still pass, when it expects the kind of failure that compiling gave. There
    // is no coverage object here, since Find makes one only for a compiled program.
    if (!e.program) {
        out.result = e.program.error();
        out.passed = Meets(c.expect, out.result);
        return out;
    }
    if (m_bCoverage) {
        out.explanation = e.program->Explain(c.variables);
        e.coverage->Add(*out.explanation, id);
        out.result = out.explanation->result();
        out.passed = Meets(c.expect, out.result);
        return out;
    }
    out.result = e.program->Evaluate(c.variables);
    out.passed = Meets(c.expect, out.result);
    // Without coverage, only a failed case pays for a second evaluation.
    if (!out.passed && m_bExplainFailures) {
        out.explanation = e.program->Explain(c.variables);
    }
    return out;
}

} // namespace cexpr_tool
