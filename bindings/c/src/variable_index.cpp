// Building a program's variable index: the variables counted into their buckets, then placed.
//
// SPDX-License-Identifier: MIT
#include "variable_index.h"

namespace cexpr_c {

VariableIndex::VariableIndex(const std::vector<cexpr_eval::Variable>& variables)
    : m_pVariables(&variables), m_Start(kBuckets + 1, 0), m_Order(variables.size()) {
    for (const cexpr_eval::Variable& v : variables) {
        ++m_Start[Key(v.name) + 1];
    }
    for (unsigned k = 0; k < kBuckets; ++k) {
        m_Start[k + 1] += m_Start[k];
    }
    std::vector<std::uint32_t> next(m_Start.begin(), m_Start.end() - 1);
    for (std::size_t i = 0; i < variables.size(); ++i) {
        m_Order[next[Key(variables[i].name)]++] = static_cast<std::uint32_t>(i);
    }
}

} // namespace cexpr_c
