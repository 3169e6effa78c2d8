// The banded edit distance. Row i of the classic table is kept only for the columns j with
// |i - j| <= limit, at place j - i + limit + 1 of a row of 2 * limit + 3 cells; the first and the
// last cell stay above the limit, so that the cells beyond the band read as too far.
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
    const std::size_t width = 2 * limit + 3;
    rows.assign(2 * width, over);
    std::size_t* prev = rows.data();
    std::size_t* cur = prev + width;
    // Row 0: the distance from nothing to the first j bytes of b.
    for (std::size_t j = 0; j <= std::min(m, limit); ++j) {
        prev[j + limit + 1] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        std::fill(cur, cur + width, over);
        const std::size_t lo = i > limit ? i - limit : 0;
        const std::size_t hi = std::min(m, i + limit);
        std::size_t rowMin = over;
        for (std::size_t j = lo; j <= hi; ++j) {
            // Cell (i, j) is at d + 1; (i - 1, j - 1) at d + 1 of the row before, (i - 1, j) at
            // d + 2 of it, and (i, j - 1) at d of this row.
            const std::size_t d = j + limit - i;
            std::size_t v;
            if (j == 0) {
                v = i;
            } else {
                const std::size_t change = prev[d + 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
                v = std::min({change, prev[d + 2] + 1, cur[d] + 1});
            }
            v = std::min(v, over);
            cur[d + 1] = v;
            rowMin = std::min(rowMin, v);
        }
        if (rowMin > limit) {
            return over;
        }
        std::swap(prev, cur);
    }
    return prev[m + limit + 1 - n];
}

} // namespace cexpr_declarations::detail

namespace cexpr_declarations::detail {

ByteCounts CountBytes(std::string_view s) {
    ByteCounts counts{};
    for (const char c : s) {
        std::uint8_t& n = counts.n[static_cast<unsigned char>(c) & 15u];
        if (n < 255) {
            ++n;
        }
    }
    return counts;
}

std::size_t CountDistance(const ByteCounts& a, const ByteCounts& b) {
    // Counts held at 255 only lower the sums, so the bound stays a lower bound.
    unsigned more = 0;
    unsigned fewer = 0;
    for (int i = 0; i < 16; ++i) {
        more += a.n[i] > b.n[i] ? static_cast<unsigned>(a.n[i] - b.n[i]) : 0u;
        fewer += b.n[i] > a.n[i] ? static_cast<unsigned>(b.n[i] - a.n[i]) : 0u;
    }
    return more > fewer ? more : fewer;
}

} // namespace cexpr_declarations::detail
