// Making the plan: the same shunting-yard as the tree's (expression_tree.cpp), on explicit stacks,
// over the tokens of the core's report of the program's text. Each part is made as its token is
// read, so the parts are in text order; each is computed, in the plan's steps, when the tree would
// compute it: a leaf as it is read, an operator when the tree applies it, a bracket when it
// closes. The plan goes on past the place where the tree stops at a kind that does not fit, and
// applies the operators still pending at a left-over token, so that every part has its operands
// and its extent; the evaluation never reaches those steps.
//
// SPDX-License-Identifier: MIT
#include "explain_plan.h"

#include "expression_tree.h"
#include "numbers.h"
#include "program_data.h"

#include "report/parse_report.h"

#include <string_view>
#include <unordered_map>

namespace cexpr_eval {

void ExplainPlanDeleter::operator()(const ExplainPlan* plan) const noexcept {
    delete plan;
}

namespace {

bool IsOperand(C_Expr_Tokens token) {
    return token == TOKEN_NUMBER || token == TOKEN_TEXT || token == TOKEN_NUMVAR ||
           token == TOKEN_TEXTVAR;
}

// The kind an operator gives, as the tree decides it from its operands' kinds.
Kind OperatorKind(C_Expr_Tokens token, Kind left, Kind right) {
    const auto op = static_cast<Binary>(token);
    if (IsArithmetic(op)) {
        const bool joins = token == TOKEN_ADD && (left == Kind::Text || right == Kind::Text) &&
                           left != Kind::Truth && right != Kind::Truth;
        return joins ? Kind::Text : Kind::Number;
    }
    return Kind::Truth;
}

class Planner {
public:
    Planner(const C_Expr_ParseReport& report, std::string_view text, ExplainPlan& plan)
        : m_Report(report), m_Text(text), m_Plan(plan), m_TokenPart(report.tokens.size(), -1) {
        for (std::size_t i = 0; i < report.variables.size(); ++i) {
            m_Variables.emplace(C_Expr_ParseReport::Slice(text, report.variables[i].name),
                                static_cast<std::uint32_t>(i));
        }
    }

    void Run(std::int32_t knownFailureToken) {
        const std::size_t count = m_Report.tokens.size();
        m_Plan.parts.reserve(count);
        m_Plan.steps.reserve(count);
        for (std::size_t i = 0; i < count && !m_Stopped; ++i) {
            Take(static_cast<std::int32_t>(i));
        }
        Finish();
        MarkJoined();
        if (knownFailureToken >= 0 && static_cast<std::size_t>(knownFailureToken) < count) {
            m_Plan.knownFailure = m_TokenPart[static_cast<std::size_t>(knownFailureToken)];
        }
    }

private:
    struct Pending {
        C_Expr_Tokens token;
        std::int32_t part;
    };

    const C_Expr_ReportedToken& TokenAt(std::int32_t index) const {
        return m_Report.tokens[static_cast<std::size_t>(index)];
    }
    PlanPart& At(std::int32_t part) { return m_Plan.parts[static_cast<std::size_t>(part)]; }

    std::int32_t NewPart(Role role, std::int32_t index, Kind kind) {
        const C_Expr_ReportedToken& t = TokenAt(index);
        const Span span{t.span.start, t.span.end};
        const bool condition = role == Role::Operator && IsComparison(static_cast<Binary>(t.token));
        m_Plan.parts.push_back(
            {role, t.token, kind, condition, false, index, span, span, -1, -1, -1, 0, 0, {0, 0}});
        const auto part = static_cast<std::int32_t>(m_Plan.parts.size() - 1);
        m_TokenPart[static_cast<std::size_t>(index)] = part;
        return part;
    }

    void Emit(std::int32_t part) { m_Plan.steps.push_back(static_cast<std::uint32_t>(part)); }

    void Take(std::int32_t index) {
        const C_Expr_ReportedToken& t = TokenAt(index);
        if (index == m_Report.endedAt) {
            Leftover(index);
            return;
        }
        if (m_ExpectOperand) {
            if (IsOperand(t.token)) {
                m_Operands.push_back(Leaf(t, index));
                Emit(m_Operands.back());
                m_ExpectOperand = false;
            } else if (t.token == TOKEN_OBRA || t.token == TOKEN_NOT) {
                m_OpenBrackets += t.token == TOKEN_OBRA ? 1 : 0;
                const Role role = t.token == TOKEN_OBRA ? Role::Bracket : Role::Not;
                m_Operators.push_back({t.token, NewPart(role, index, Kind::Truth)});
            } else {
                // The core lets no such stream through; the tree fails there as at a left-over
                // token.
                Leftover(index);
            }
            return;
        }
        if (t.token == TOKEN_CBRA && m_OpenBrackets > 0) {
            CloseBracket(index);
        } else if (LevelOf(t.token) >= 0 && t.token != TOKEN_NOT) {
            const int level = LevelOf(t.token);
            while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA &&
                   LevelOf(m_Operators.back().token) >= level) {
                ApplyTop();
            }
            m_Operators.push_back({t.token, NewPart(Role::Operator, index, Kind::Number)});
            m_ExpectOperand = true;
        } else {
            Leftover(index);
        }
    }

    void Leftover(std::int32_t index) {
        Emit(NewPart(Role::Leftover, index, Kind::Number));
        m_Stopped = true;
    }

    std::int32_t Leaf(const C_Expr_ReportedToken& t, std::int32_t index) {
        switch (t.token) {
        case TOKEN_NUMBER: {
            const std::int32_t part = NewPart(Role::Number, index, Kind::Number);
            At(part).number = ReadNumber(C_Expr_ParseReport::Slice(m_Text, t.text));
            return part;
        }
        case TOKEN_TEXT: {
            const std::int32_t part = NewPart(Role::Text, index, Kind::Text);
            At(part).literal = {t.text.start, t.text.end};
            return part;
        }
        default: {
            const bool numeric = t.token == TOKEN_NUMVAR;
            const std::int32_t part =
                NewPart(Role::Variable, index, numeric ? Kind::Number : Kind::Text);
            // The full name is the word's content: the span without its two delimiters.
            const C_Expr_Span name{t.span.start + 2, t.span.end - 2};
            const auto found = m_Variables.find(C_Expr_ParseReport::Slice(m_Text, name));
            At(part).variable = found == m_Variables.end() ? kNone : found->second;
            return part;
        }
        }
    }

    void ApplyTop() {
        const Pending op = m_Operators.back();
        m_Operators.pop_back();
        PlanPart& p = At(op.part);
        if (op.token == TOKEN_NOT) {
            if (m_Operands.empty()) {
                return;
            }
            const std::int32_t operand = m_Operands.back();
            p.left = operand;
            p.extent.end = At(operand).extent.end;
            At(operand).parent = op.part;
            m_Operands.back() = op.part;
            Emit(op.part);
            return;
        }
        if (m_Operands.size() < 2) {
            return;
        }
        const std::int32_t right = m_Operands.back();
        m_Operands.pop_back();
        const std::int32_t left = m_Operands.back();
        p.left = left;
        p.right = right;
        p.kind = OperatorKind(op.token, At(left).kind, At(right).kind);
        p.extent = {At(left).extent.start, At(right).extent.end};
        At(left).parent = op.part;
        At(right).parent = op.part;
        m_Operands.back() = op.part;
        Emit(op.part);
    }

    void CloseBracket(std::int32_t index) {
        while (m_Operators.back().token != TOKEN_OBRA) {
            ApplyTop();
        }
        const std::int32_t bracket = m_Operators.back().part;
        m_Operators.pop_back();
        --m_OpenBrackets;
        const std::int32_t inner = m_Operands.back();
        PlanPart& p = At(bracket);
        p.left = inner;
        p.kind = At(inner).kind;
        p.extent.end = TokenAt(index).span.end;
        At(inner).parent = bracket;
        m_Operands.back() = bracket;
        Emit(bracket);
    }

    // After the last token, or at a left-over one: the operators still pending take their
    // operands, innermost first.
    void Finish() {
        while (!m_Operators.empty()) {
            if (m_Operators.back().token == TOKEN_OBRA) {
                // An open bracket at the end: the core lets no such stream through.
                m_Operators.pop_back();
                continue;
            }
            ApplyTop();
        }
        if (!m_Operands.empty()) {
            m_Plan.root = m_Operands.back();
            std::int32_t result = m_Plan.root;
            while (At(result).role == Role::Bracket && At(result).left >= 0) {
                result = At(result).left;
            }
            m_Plan.result = result;
        }
    }

    // A part is computed after its operands, so in the steps taken backwards every part comes
    // after the one that takes it.
    void MarkJoined() {
        for (auto step = m_Plan.steps.rbegin(); step != m_Plan.steps.rend(); ++step) {
            PlanPart& p = m_Plan.parts[*step];
            if (p.parent < 0) {
                continue;
            }
            const PlanPart& parent = At(p.parent);
            p.joined = (parent.role == Role::Operator && parent.type == TOKEN_ADD &&
                        parent.kind == Kind::Text) ||
                       (parent.role == Role::Bracket && parent.joined);
        }
    }

    const C_Expr_ParseReport& m_Report;
    std::string_view m_Text;
    ExplainPlan& m_Plan;
    std::vector<std::int32_t> m_TokenPart;
    std::unordered_map<std::string_view, std::uint32_t> m_Variables;
    std::vector<Pending> m_Operators;
    std::vector<std::int32_t> m_Operands;
    std::size_t m_OpenBrackets = 0;
    bool m_ExpectOperand = true;
    bool m_Stopped = false;
};

} // namespace

ExplainPlan MakePlan(const Program::Data& data, std::int32_t knownFailureToken) {
    const std::string_view text = data.source.View();
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
    ExplainPlan plan;
    Planner planner(report, text, plan);
    planner.Run(knownFailureToken);
    return plan;
}

} // namespace cexpr_eval
