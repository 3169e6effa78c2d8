// Explained evaluations: the plan's steps walked in order, each part computed from its operands'
// values with the operators the run uses (operators.h), its variables read through the same
// checked sources, in the same order, and failing where the run fails: a variable at its read, a
// division at its operator, a number joined to a text at its ADD, a result that is not a number at
// the end, and the failure known from the text at its part, with that failure's own words. The
// walk keeps each part's value; every text it computes lies in one array of bytes, a join's
// pieces side by side, so that each ADD of a join is a slice of what its pieces wrote.
//
// SPDX-License-Identifier: MIT
#include "explain_plan.h"
#include "messages.h"
#include "numbers.h"
#include "operators.h"
#include "program_data.h"
#include "reader.h"
#include "sources.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace cexpr_eval {

namespace {

constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);

// The token of the failure the program knows from its text: the site of the Fail instruction that
// ends its code, or -1.
std::int32_t KnownFailureToken(const Program::Data& data) {
    if (data.codeSize == 0 || data.code[data.codeSize - 1].op != Op::Fail) {
        return -1;
    }
    return data.sites[data.codeSize - 1].token;
}

const ExplainPlan& PlanOf(const Program::Data& data) {
    return data.plan.Get(
        [&data] { return new ExplainPlan(MakePlan(data, KnownFailureToken(data))); });
}

// A failure at a token, as the run reports one.
Error FailureAt(const Program::Data& data, Failure failure, std::string message,
                std::int32_t token) {
    Error error;
    error.failure = failure;
    error.code = failure == Failure::LeftoverTokens ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                                    : C_Expr_Error::ERR_TYPE_MISMATCH;
    error.position = -1;
    error.message = std::move(message);
    error.token = token;
    if (token >= 0 && static_cast<std::size_t>(token) < data.tokenCount) {
        error.span = TokenSpan(data, static_cast<std::size_t>(token));
    }
    return error;
}

// What the walk keeps of a computed part: its number or truth value, and where its bytes lie.
struct Working {
    double number = 0;
    unsigned truth = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
};

class Walk {
public:
    // `stable`: each variable holds one value for the whole evaluation (every form but a
    // resolver), so a text variable that no join takes is kept once however often it is used.
    Walk(const Program::Data& data, const ExplainPlan& plan, CheckedSource& source, bool stable)
        : m_Data(data), m_Plan(plan), m_Source(source), m_Working(plan.parts.size()),
          m_Outcomes(plan.parts.size(), Outcome::NotEvaluated),
          m_Kept(stable ? data.variableCount : 0, {kNotKept, 0}) {}

    Explanation Run() {
        std::optional<Error> error;
        for (const std::uint32_t step : m_Plan.steps) {
            const auto part = static_cast<std::int32_t>(step);
            error = part == m_Plan.knownFailure ? Known(part) : Compute(part);
            if (error) {
                m_Failed = part;
                break;
            }
            m_Outcomes[step] = Outcome::Computed;
        }
        if (!error && m_Plan.result >= 0) {
            error = CheckResult();
        }
        if (m_Failed >= 0) {
            m_Outcomes[static_cast<std::size_t>(m_Failed)] = Outcome::Failed;
        }
        Decide();
        return Finish(error ? Result<Value>(std::move(*error)) : ResultValue());
    }

private:
    const PlanPart& PartAt(std::int32_t part) const {
        return m_Plan.parts[static_cast<std::size_t>(part)];
    }
    Working& W(std::int32_t part) { return m_Working[static_cast<std::size_t>(part)]; }
    std::string_view Bytes(const Working& w) const { return {m_Bytes.data() + w.offset, w.size}; }

    // Appends bytes; gives where they start.
    std::size_t Append(const char* data, std::size_t size) {
        const std::size_t at = m_Bytes.size();
        m_Bytes.insert(m_Bytes.end(), data, data + size);
        return at;
    }
    void Place(Working& w, const char* data, std::size_t size) {
        w.offset = Append(data, size);
        w.size = size;
    }
    // A number that a join takes, written as the join writes it.
    void PlaceNumber(Working& w) {
        char written[kNumberBytes];
        Place(w, written, WriteNumber(w.number, written));
    }

    std::optional<Error> Known(std::int32_t part) const {
        const KnownFailure& known = m_Data.failures[0];
        return FailureAt(m_Data, known.failure, std::string(known.message.View()),
                         PartAt(part).token);
    }

    std::optional<Error> Compute(std::int32_t part) {
        const PlanPart& p = PartAt(part);
        Working& w = W(part);
        switch (p.role) {
        case Role::Number:
            w.number = p.number;
            if (p.joined) {
                PlaceNumber(w);
            }
            return std::nullopt;
        case Role::Text: {
            const std::string_view literal = m_Data.source.View().substr(
                static_cast<std::size_t>(p.literal.start),
                static_cast<std::size_t>(p.literal.end - p.literal.start));
            Place(w, literal.data(), literal.size());
            return std::nullopt;
        }
        case Role::Variable:
            return Read(p, w);
        case Role::Operator:
            return Apply(p, w);
        case Role::Not:
            w.truth = W(p.left).truth ^ 1;
            return std::nullopt;
        case Role::Bracket:
            w = W(p.left);
            return std::nullopt;
        case Role::Leftover:
            break;
        }
        // The tree fails at every left-over token it reaches: the program knows that failure.
        return Known(part);
    }

    std::optional<Error> Read(const PlanPart& p, Working& w) {
        Held held = Held::Nothing;
        const std::uint32_t index = p.variable;
        if (p.kind == Kind::Number) {
            if (!m_Source.Number(index, w.number, held)) {
                return ReadFailed(p, held);
            }
            if (p.joined) {
                PlaceNumber(w);
            }
            return std::nullopt;
        }
        if (!p.joined && !m_Kept.empty() && m_Kept[index].first != kNotKept) {
            w.offset = m_Kept[index].first;
            w.size = m_Kept[index].second;
            return std::nullopt;
        }
        TextRef text{nullptr, 0};
        if (!m_Source.Text(index, text, held)) {
            return ReadFailed(p, held);
        }
        Place(w, text.data, text.size);
        if (!p.joined && !m_Kept.empty()) {
            m_Kept[index] = {w.offset, w.size};
        }
        return std::nullopt;
    }

    std::optional<Error> ReadFailed(const PlanPart& p, Held held) const {
        const std::string_view name = m_Data.variables[p.variable].name.View();
        if (held == Held::Nothing) {
            return FailureAt(m_Data, Failure::UnknownVariable,
                             UnknownVariableMessage(name) + m_Source.UnknownNote(), p.token);
        }
        return FailureAt(m_Data, Failure::WrongKind,
                         WrongKindVariableMessage(name, KindOf(held), p.kind), p.token);
    }

    std::optional<Error> Apply(const PlanPart& p, Working& w) {
        const auto op = static_cast<Binary>(p.type);
        const Working& l = W(p.left);
        const Working& r = W(p.right);
        if (p.kind == Kind::Text) {
            return Join(p, w);
        }
        if (IsArithmetic(op)) {
            if (!Arithmetic(op, l.number, r.number, w.number)) {
                return FailureAt(m_Data, Failure::DivisionByZero,
                                 DivisionByZeroMessage(op, r.number), p.token);
            }
            if (p.joined) {
                PlaceNumber(w);
            }
        } else if (IsComparison(op)) {
            w.truth = PartAt(p.left).kind == Kind::Text ? CompareTexts(op, Bytes(l), Bytes(r))
                                                        : Compare(op, l.number, r.number);
        } else {
            w.truth = Logical(op, l.truth, r.truth);
        }
        return std::nullopt;
    }

    // ADD joining a text with a text or a number. A number that is NaN fails here, where its ADD
    // stands.
    std::optional<Error> Join(const PlanPart& p, Working& w) {
        for (const std::int32_t operand : {p.left, p.right}) {
            if (PartAt(operand).kind == Kind::Number && std::isnan(W(operand).number)) {
                return FailureAt(m_Data, Failure::NotANumber, kJoinedNotANumberMessage, p.token);
            }
        }
        const Working l = W(p.left);
        const Working r = W(p.right);
        if (l.offset + l.size == r.offset) {
            w.offset = l.offset;
            w.size = l.size + r.size;
            return std::nullopt;
        }
        // Pieces that do not lie side by side (the walk lays out those of every join so, but a
        // copy keeps the value right whatever the layout).
        const std::string joined = std::string(Bytes(l)) + std::string(Bytes(r));
        Place(w, joined.data(), joined.size());
        return std::nullopt;
    }

    // The run's last check: a result that is not a number fails at the whole expression, whose
    // brackets then have no value.
    std::optional<Error> CheckResult() {
        const PlanPart& result = PartAt(m_Plan.result);
        if (result.kind != Kind::Number || !std::isnan(W(m_Plan.result).number)) {
            return std::nullopt;
        }
        m_Failed = m_Plan.result;
        for (std::int32_t part = result.parent; part >= 0; part = PartAt(part).parent) {
            m_Outcomes[static_cast<std::size_t>(part)] = Outcome::NotEvaluated;
        }
        return FailureAt(m_Data, Failure::NotANumber, kNotANumberMessage, result.token);
    }

    Result<Value> ResultValue() {
        const PlanPart& root = PartAt(m_Plan.root);
        const Working& w = W(m_Plan.root);
        switch (root.kind) {
        case Kind::Number:
            return Result<Value>(std::in_place, w.number);
        case Kind::Text:
            return Result<Value>(std::in_place, Bytes(w));
        case Kind::Truth:
            break;
        }
        return Result<Value>(std::in_place, w.truth != 0);
    }

    // Which operands of each computed logical operator decided it.
    void Decide() {
        m_Decided.assign(m_Plan.parts.size(), false);
        for (std::size_t i = 0; i < m_Plan.parts.size(); ++i) {
            const PlanPart& p = m_Plan.parts[i];
            if (p.role != Role::Operator || m_Outcomes[i] != Outcome::Computed ||
                (p.type != TOKEN_AND && p.type != TOKEN_OR && p.type != TOKEN_XOR)) {
                continue;
            }
            const bool result = m_Working[i].truth != 0;
            for (const std::int32_t operand : {p.left, p.right}) {
                const bool value = W(operand).truth != 0;
                bool decided = true;
                if (p.type == TOKEN_AND) {
                    decided = !value || result;
                } else if (p.type == TOKEN_OR) {
                    decided = value || !result;
                }
                m_Decided[static_cast<std::size_t>(operand)] = decided;
            }
        }
    }

    Explanation Finish(Result<Value> result) {
        std::vector<Part> parts(m_Plan.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const PlanPart& p = m_Plan.parts[i];
            Part& out = parts[i];
            out.role = p.role;
            out.type = p.type;
            out.token = p.token;
            out.span = p.span;
            out.extent = p.extent;
            out.left = p.left;
            out.right = p.right;
            out.parent = p.parent;
            out.kind = p.kind;
            out.outcome = m_Outcomes[i];
            out.decided = m_Decided[i];
            out.condition = p.condition;
            if (out.outcome != Outcome::Computed) {
                continue;
            }
            const Working& w = m_Working[i];
            if (p.kind == Kind::Number) {
                out.number = w.number;
            } else if (p.kind == Kind::Truth) {
                out.truth = w.truth != 0;
            } else {
                out.text = Bytes(w);
            }
        }
        return detail::Reader::MakeExplanation(std::move(result), std::move(parts),
                                               std::move(m_Bytes), m_Plan.root, m_Failed);
    }

    const Program::Data& m_Data;
    const ExplainPlan& m_Plan;
    CheckedSource& m_Source;
    std::vector<Working> m_Working;
    std::vector<Outcome> m_Outcomes;
    std::vector<bool> m_Decided;
    // For each variable, where its text lies once read, when the source is stable.
    std::vector<std::pair<std::size_t, std::size_t>> m_Kept;
    std::vector<char> m_Bytes;
    std::int32_t m_Failed = -1;
};

Explanation Explained(const Program::Data& data, CheckedSource& source, bool stable) {
    return Walk(data, PlanOf(data), source, stable).Run();
}

} // namespace

Explanation::Explanation(Result<Value> result, std::vector<Part> parts, std::vector<char> bytes,
                         int root, int failed)
    : m_Result(std::move(result)), m_Parts(std::move(parts)), m_Bytes(std::move(bytes)),
      m_Root(root), m_Failed(failed) {}

Explanation::Explanation(const Explanation& other)
    : m_Result(other.m_Result), m_Parts(other.m_Parts), m_Bytes(other.m_Bytes),
      m_Root(other.m_Root), m_Failed(other.m_Failed) {
    Rebase(other.m_Bytes.data());
}

Explanation::Explanation(Explanation&& other) noexcept = default;

Explanation& Explanation::operator=(const Explanation& other) {
    if (this != &other) {
        Explanation copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Explanation& Explanation::operator=(Explanation&& other) noexcept = default;

Explanation::~Explanation() = default;

// The parts' texts are views into the bytes: a copy's views move to the copy's bytes.
void Explanation::Rebase(const char* from) noexcept {
    for (Part& part : m_Parts) {
        if (part.text.data() != nullptr) {
            part.text = {m_Bytes.data() + (part.text.data() - from), part.text.size()};
        }
    }
}

Explanation Program::Explain() const {
    const cexpr_eval::Variables none;
    return Explain(none);
}

Explanation Program::Explain(const cexpr_eval::Variables& variables) const {
    const Data& data = *m_Data;
    const Reader::Table table = Reader::TableOf(variables);
    std::vector<const Value*> values(data.variableCount);
    const VariableInfo* const keyed = KeyedVariables(data);
    for (std::size_t i = 0; i < data.variableCount; ++i) {
        values[i] = Reader::Find(table, keyed[i].name.View(), keyed[i].key);
    }
    FrameSource source(values.data());
    return Explained(data, source, true);
}

Explanation Program::Explain(const Bindings& bindings) const {
    if (bindings.m_Program.m_Data != m_Data) {
        throw std::invalid_argument("cexpr_eval: the bindings were made for another program");
    }
    BindingsSource source(bindings);
    return Explained(*m_Data, source, true);
}

Explanation Program::Explain(const Value* values, std::size_t count) const {
    ListSource source(values, count);
    return Explained(*m_Data, source, true);
}

Explanation Program::ExplainWith(const Resolver& resolver) const {
    ResolverSource source(*m_Data, resolver);
    return Explained(*m_Data, source, false);
}

} // namespace cexpr_eval
