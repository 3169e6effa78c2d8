// Edit distance between byte strings (insertions, deletions and changes of one byte each),
// computed only as far as a limit: the cells more than `limit` off the diagonal cannot lead to a
// distance within it, so a row costs at most 2 * limit + 1 cells of time and memory, and the
// computation stops at the first row whose cells all exceed the limit. Comparing a name with
// thousands of others of about its length therefore costs a few cells for most of them, and two
// long strings cost their length times the band.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_EDIT_DISTANCE_H
#define CEXPR_DECLARATIONS_EDIT_DISTANCE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cexpr_declarations::detail {

// The distance from a to b when it is at most `limit` (0 or more), otherwise limit + 1. `rows` is
// scratch space, reused from call to call.
std::size_t BoundedDistance(std::string_view a, std::string_view b, std::size_t limit,
                            std::vector<std::size_t>& rows);

// How many bytes of each of 16 classes (the byte's low four bits) a string holds, at most 255.
struct ByteCounts {
    std::uint8_t n[16];
};
ByteCounts CountBytes(std::string_view s);
// A lower bound of the edit distance between the strings counted: an edit changes the count of
// at most one class up and one down, so the distance is at least the larger of the sums of the
// counts that one string has more of than the other. One look rules out most names that differ
// in more than a couple of bytes, before any table is made.
std::size_t CountDistance(const ByteCounts& a, const ByteCounts& b);

} // namespace cexpr_declarations::detail

#endif
