// Coverage over distinct rows of condition values: cases that give the same values add nothing
// but their count. Which conditions determine the decision is worked out top-down for each new
// row, over the logical parts listed once from the shape.
//
// SPDX-License-Identifier: MIT
#include "condition_coverage.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace cexpr_tool {

namespace {

// A random-looking 64-bit key per condition (splitmix64 of its number).
std::uint64_t KeyOf(std::size_t condition) {
    std::uint64_t z = static_cast<std::uint64_t>(condition) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Whether two rows of condition values differ in condition c at most.
bool SameBut(const std::string& a, const std::string& b, std::size_t c) {
    const std::size_t byte = c / 8;
    const auto mask = static_cast<unsigned char>(~(1U << (c % 8)));
    return a.compare(0, byte, b, 0, byte) == 0 &&
           (static_cast<unsigned char>(a[byte]) & mask) ==
               (static_cast<unsigned char>(b[byte]) & mask) &&
           a.compare(byte + 1, std::string::npos, b, byte + 1, std::string::npos) == 0;
}

bool IsLogical(const cexpr_eval::Part& p) {
    return p.role == cexpr_eval::Role::Operator &&
           (p.type == TOKEN_AND || p.type == TOKEN_OR || p.type == TOKEN_XOR);
}

} // namespace

ConditionCoverage::ConditionCoverage(const cexpr_eval::Explanation& shape)
    : m_ConditionOf(shape.size(), -1), m_Determines(shape.size(), 0) {
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const cexpr_eval::Part& p = shape[i];
        if (p.condition) {
            m_ConditionOf[i] = static_cast<int>(m_Base.conditions.size());
            Condition c;
            c.part = static_cast<int>(i);
            c.token = p.token;
            c.span = p.span;
            c.extent = p.extent;
            m_Base.conditions.push_back(c);
        }
    }
    m_Root = shape.root();
    m_Base.decision =
        m_Root >= 0 && shape[static_cast<std::size_t>(m_Root)].kind == cexpr_eval::Kind::Truth;
    if (!m_Base.decision) {
        return;
    }
    // Down from the root through brackets, NOT and logical operators; a stack, not recursion.
    std::vector<int> pending{m_Root};
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const cexpr_eval::Part& p = shape[static_cast<std::size_t>(at)];
        const bool passes = p.role == cexpr_eval::Role::Bracket || p.role == cexpr_eval::Role::Not;
        if ((!passes && !IsLogical(p)) || p.left < 0) {
            continue;
        }
        m_Nodes.push_back({at, p.left, passes ? -1 : p.right, p.type, p.role});
        pending.push_back(p.left);
        if (!passes && p.right >= 0) {
            pending.push_back(p.right);
        }
    }
}

void ConditionCoverage::Add(const cexpr_eval::Explanation& explanation, std::size_t id) {
    ++m_Cases;
    const cexpr_eval::Result<cexpr_eval::Value>& result = explanation.result();
    if (!m_Base.decision || !result || !result->is_truth()) {
        return;
    }
    ++m_Counted;
    const std::size_t count = m_Base.conditions.size();
    Bits values((count + 7) / 8, '\0');
    for (std::size_t c = 0; c < count; ++c) {
        if (explanation[static_cast<std::size_t>(m_Base.conditions[c].part)].truth) {
            SetBit(values, c);
        }
    }
    const auto found = m_RowOf.find(values);
    if (found != m_RowOf.end()) {
        return;
    }
    // Which parts determine the decision in this row: each node passes its own state down, an
    // AND only where the other operand is true, an OR only where it is false.
    const auto truth = [&](int part) { return explanation[static_cast<std::size_t>(part)].truth; };
    m_Determines[static_cast<std::size_t>(m_Root)] = 1;
    for (const Node& n : m_Nodes) {
        const char d = m_Determines[static_cast<std::size_t>(n.part)];
        char left = d;
        char right = d;
        if (n.role == cexpr_eval::Role::Operator && n.type == TOKEN_AND) {
            left = static_cast<char>(d && truth(n.right));
            right = static_cast<char>(d && truth(n.left));
        } else if (n.role == cexpr_eval::Role::Operator && n.type == TOKEN_OR) {
            left = static_cast<char>(d && !truth(n.right));
            right = static_cast<char>(d && !truth(n.left));
        }
        m_Determines[static_cast<std::size_t>(n.left)] = left;
        if (n.right >= 0) {
            m_Determines[static_cast<std::size_t>(n.right)] = right;
        }
    }
    Bits determining((count + 7) / 8, '\0');
    for (std::size_t c = 0; c < count; ++c) {
        const auto part = static_cast<std::size_t>(m_Base.conditions[c].part);
        if (m_Determines[part] != 0) {
            SetBit(determining, c);
        }
        m_Determines[part] = 0;
    }
    for (const Node& n : m_Nodes) {
        m_Determines[static_cast<std::size_t>(n.part)] = 0;
    }
    m_RowOf.emplace(values, m_Rows.size());
    m_Rows.push_back({std::move(values), std::move(determining), result->truth(), id});
}

ConditionCoverage::Report ConditionCoverage::Finish() const {
    Report report = m_Base;
    report.cases = m_Cases;
    report.counted = m_Counted;
    for (const Row& row : m_Rows) {
        report.decisionTrue = report.decisionTrue || row.decision;
        report.decisionFalse = report.decisionFalse || !row.decision;
    }
    // Unique cause pairs rows that are the same but for one condition. Each row has a hash that
    // is the exclusive or of a key per true condition, so the hash of a row without condition c
    // costs one step; rows of equal hashes are compared to rule out collisions.
    std::vector<std::uint64_t> hashes(m_Rows.size(), 0);
    for (std::size_t r = 0; r < m_Rows.size(); ++r) {
        for (std::size_t c = 0; c < report.conditions.size(); ++c) {
            hashes[r] ^= Bit(m_Rows[r].values, c) ? KeyOf(c) : 0;
        }
    }
    std::unordered_multimap<std::uint64_t, std::size_t> others;
    for (std::size_t c = 0; c < report.conditions.size(); ++c) {
        Condition& condition = report.conditions[c];
        // Masking: the first row for each value of the condition and of the decision, among the
        // rows where the condition determines the decision.
        std::size_t determined[2][2] = {{kNoCase, kNoCase}, {kNoCase, kNoCase}};
        others.clear();
        others.reserve(m_Rows.size());
        for (std::size_t r = 0; r < m_Rows.size(); ++r) {
            const Row& row = m_Rows[r];
            const bool value = Bit(row.values, c);
            condition.seenTrue = condition.seenTrue || value;
            condition.seenFalse = condition.seenFalse || !value;
            std::size_t& first = determined[value][row.decision];
            if (Bit(row.determining, c) && first == kNoCase) {
                first = r;
            }
            if (condition.uniqueCause.found()) {
                continue;
            }
            const std::uint64_t rest = hashes[r] ^ (value ? KeyOf(c) : 0);
            const auto [begin, end] = others.equal_range(rest);
            for (auto at = begin; at != end; ++at) {
                const Row& other = m_Rows[at->second];
                if (other.decision != row.decision && SameBut(other.values, row.values, c)) {
                    condition.uniqueCause = {other.id, row.id};
                    break;
                }
            }
            others.emplace(rest, r);
        }
        for (int d = 0; d < 2 && !condition.masking.found(); ++d) {
            if (determined[1][d] != kNoCase && determined[0][1 - d] != kNoCase) {
                condition.masking = {m_Rows[determined[1][d]].id, m_Rows[determined[0][1 - d]].id};
            }
        }
    }
    return report;
}

} // namespace cexpr_tool
