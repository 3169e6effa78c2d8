// The inside of a model: one block of bytes holding every name, documentation and value, records
// that point into it by offset (so that a copy needs no fixing), hash tables over names and over
// (variable, value) pairs, and the variables ordered by prefix and name length for suggestions.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_MODEL_DATA_H
#define CEXPR_DECLARATIONS_MODEL_DATA_H

#include "cexpr_declarations/model.h"

#include "edit_distance.h"
#include "index_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_declarations {

struct ModelData {
    struct Piece {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct Record {
        Piece name; // the full name
        Piece doc;
        std::size_t firstValue = 0;
        std::size_t valueCount = 0;
        C_Expr_TokensVarType varType = VARTYPE_NONE;
        bool hasValues = false;
    };

    std::string bytes;
    std::vector<Record> variables;
    std::vector<Piece> values;
    std::vector<std::uint32_t> valueOwner; // the variable of each value
    detail::IndexTable names;
    detail::IndexTable valueTable;
    // Every variable's index, ordered by prefix, then by the length of the name after it, then
    // by declaration.
    std::vector<std::uint32_t> byLength;
    // The byte counts of each name after its prefix, in the order of byLength.
    std::vector<detail::ByteCounts> counts;
    bool strict = false;

    std::string_view Slice(Piece p) const {
        return std::string_view(bytes).substr(p.offset, p.size);
    }
    std::string_view NameOf(std::size_t index) const { return Slice(variables[index].name); }
    Piece Append(std::string_view text) {
        const Piece p{bytes.size(), text.size()};
        bytes.append(text);
        return p;
    }
    static std::uint64_t ValueHash(std::string_view value, std::uint32_t owner) {
        return detail::HashBytes(value, 0x51ED27u + owner);
    }
    std::uint32_t FindName(std::string_view name) const {
        return names.Find(detail::HashBytes(name), [&](std::uint32_t entry) {
            return detail::SameBytes(NameOf(entry), name);
        });
    }
    std::uint32_t FindValue(std::uint32_t owner, std::string_view value) const {
        return valueTable.Find(ValueHash(value, owner), [&](std::uint32_t entry) {
            return valueOwner[entry] == owner && detail::SameBytes(Slice(values[entry]), value);
        });
    }
};

} // namespace cexpr_declarations

#endif
