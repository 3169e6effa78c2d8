// The banded edit distance: two rows of the classic table, of which only the band around the
// diagonal is filled; the cell just past each side of the band is set above the limit, so that
// the next row never reads a value left from an earlier one.
//
// SPDX-License-Identifier: MIT
#include "edit_distance.h"

#include <algorithm>

namespace cexpr_declarations::detail {

std::size_t BoundedDistance(std::string_view a, std::string_view b, std::size_t limit,
                            std::vector<std::size_t>& rows) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    const std::size_t over = limit + 1;
    if ((n > m ? n - m : m - n) > limit) {
        return over;
    }
    if (n == 0 || m == 0) {
        return std::max(n, m);
    }
    rows.assign(2 * (m + 1), over);
    std::size_t* prev = rows.data();
    std::size_t* cur = prev + (m + 1);
    for (std::size_t j = 0; j <= std::min(m, limit); ++j) {
        prev[j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t lo = i > limit ? i - limit : 1;
        const std::size_t hi = std::min(m, i + limit);
        cur[lo - 1] = lo == 1 && i <= limit ? i : over;
        std::size_t rowMin = cur[lo - 1];
        for (std::size_t j = lo; j <= hi; ++j) {
            const std::size_t change = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const std::size_t v = std::min({change, prev[j] + 1, cur[j - 1] + 1, over});
            cur[j] = v;
            rowMin = std::min(rowMin, v);
        }
        if (hi < m) {
            cur[hi + 1] = over;
        }
        if (rowMin > limit) {
            return over;
        }
        std::swap(prev, cur);
    }
    return std::min(prev[m], over);
}

} // namespace cexpr_declarations::detail
