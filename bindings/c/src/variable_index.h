// The names of a program's variables, indexed when the program is compiled, so that an
// evaluation with many named values finds the program's among them without building anything:
// a name's length and three of its bytes pick one of 256 buckets, most of them empty, and the
// few names in a bucket are compared.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_VARIABLE_INDEX_H
#define CEXPR_C_VARIABLE_INDEX_H

#include <cexpr_eval.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cexpr_c {

class VariableIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The variables must outlive the index (they are the program's).
    explicit VariableIndex(const std::vector<cexpr_eval::Variable>& variables);

    // The variable's index in the program's order, or kNone.
    std::size_t Find(std::string_view name) const {
        const unsigned key = Key(name);
        for (std::uint32_t at = m_Start[key]; at < m_Start[key + 1]; ++at) {
            const std::uint32_t i = m_Order[at];
            if ((*m_pVariables)[i].name == name) {
                return i;
            }
        }
        return kNone;
    }

private:
    static constexpr unsigned kBuckets = 256;

    static unsigned Key(std::string_view name) {
        const std::size_t n = name.size();
        if (n == 0) {
            return 0;
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
        return (static_cast<unsigned>(n) * 131u + byte(0) * 31u + byte(n / 2) * 7u + byte(n - 1)) %
               kBuckets;
    }

    const std::vector<cexpr_eval::Variable>* m_pVariables;
    // The variables' indices sorted by bucket; bucket k holds m_Order[m_Start[k] .. m_Start[k+1]).
    std::vector<std::uint32_t> m_Start;
    std::vector<std::uint32_t> m_Order;
};

} // namespace cexpr_c

#endif
