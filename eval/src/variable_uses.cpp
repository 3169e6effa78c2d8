// Indexing the uses: the names kept so far are scanned while they are few, compared by length and
// then by their first and last eight bytes (four when shorter, byte by byte below four); past
// that, a table of the kept names takes over.
//
// SPDX-License-Identifier: MIT
#include "variable_uses.h"

#include <cstring>

namespace cexpr_eval {

namespace {

constexpr std::size_t kScannedNames = 16;

std::uint64_t Word(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint32_t HalfWord(const char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

bool SameName(const char* text, C_Expr_Span a, C_Expr_Span b) {
    const int size = a.end - a.start;
    if (b.end - b.start != size) {
        return false;
    }
    if (size >= 8) {
        // The first and last eight bytes, both inside the names, decide up to sixteen.
        return Word(text + a.start) == Word(text + b.start) &&
               Word(text + a.end - 8) == Word(text + b.end - 8) &&
               (size <= 16 || std::memcmp(text + a.start + 8, text + b.start + 8,
                                          static_cast<std::size_t>(size - 16)) == 0);
    }
    if (size >= 4) {
        // Likewise the first and last four bytes.
        return HalfWord(text + a.start) == HalfWord(text + b.start) &&
               HalfWord(text + a.end - 4) == HalfWord(text + b.end - 4);
    }
    int k = 0;
    while (k < size && text[a.start + k] == text[b.start + k]) {
        ++k;
    }
    return k == size;
}

} // namespace

void IndexVariableUses(std::vector<C_Expr_ReportedVariable>& variables, std::string_view text,
                       VariableUses& uses) {
    const std::size_t count = variables.size();
    // The room only grows: a compile of few variables after one of many writes into it.
    if (uses.index.size() < count) {
        uses.index.resize(count);
    }
    std::uint32_t* const index = uses.index.data();
    if (count <= 1) {
        // One use or none, as many short texts have: the list is already its first uses.
        if (count == 1) {
            index[0] = 0;
        }
        return;
    }
    if (!uses.table.empty()) {
        uses.table.clear();
    }
    C_Expr_ReportedVariable* const v = variables.data();
    const char* const chars = text.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const C_Expr_Span name = v[i].name;
        std::size_t found = kept;
        if (kept <= kScannedNames) {
            for (std::size_t j = 0; j < kept; ++j) {
                if (SameName(chars, v[j].name, name)) {
                    found = j;
                    break;
                }
            }
            if (found == kept && kept == kScannedNames) {
                // One more name: the kept ones go into the table, which finds the rest.
                for (std::size_t j = 0; j < kept; ++j) {
                    uses.table.emplace(C_Expr_ParseReport::Slice(text, v[j].name),
                                       static_cast<std::uint32_t>(j));
                }
                uses.table.emplace(C_Expr_ParseReport::Slice(text, name),
                                   static_cast<std::uint32_t>(kept));
            }
        } else {
            const auto [at, added] = uses.table.emplace(C_Expr_ParseReport::Slice(text, name),
                                                        static_cast<std::uint32_t>(kept));
            found = added ? kept : at->second;
        }
        if (found == kept) {
            if (kept != i) {
                v[kept] = v[i];
            }
            ++kept;
        }
        index[i] = static_cast<std::uint32_t>(found);
    }
    if (kept != count) {
        variables.resize(kept);
    }
}

} // namespace cexpr_eval
