// The variables a document uses, each name once with a number of its own, and how many lines
// use it. Lines keep the numbers, so that the requests that list the document's variables
// (completion, symbols) read the lines' results instead of checking the lines again, and each
// name is looked up in the declarations once, not once a use: its mark says what they hold.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_VARIABLE_TABLE_H
#define CEXPR_LSP_VARIABLE_TABLE_H

#include "cexpr.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cexpr_lsp {

class VariableTable {
public:
    // What the declarations say of a name.
    enum class Mark : std::uint8_t {
        Unset,    // not looked up yet
        Declared, // declared, with no values to check
        Valued,   // declared, with values a compared literal must be among
        Unknown,  // not declared
    };
    struct Entry {
        std::string name; // the full name, prefix included ("LVF_speed")
        std::uint32_t uses = 0;
        C_Expr_Tokens token = TOKEN_NUMVAR; // TOKEN_NUMVAR or TOKEN_TEXTVAR
        C_Expr_TokensVarType varType = VARTYPE_NONE;
        Mark mark = Mark::Unset;
    };

    // The number of the name, counting one more use (a new name gets the rest from the caller).
    std::uint32_t Acquire(std::string_view name, C_Expr_Tokens token, C_Expr_TokensVarType varType);
    // One use fewer; a name that no line uses is forgotten and its number given to the next.
    void Release(std::uint32_t id);

    const Entry& operator[](std::uint32_t id) const { return m_Entries[id]; }
    void SetMark(std::uint32_t id, Mark mark) { m_Entries[id].mark = mark; }
    // Every name to be looked up again (the declarations changed).
    void ClearMarks();
    // Numbers are below this.
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_Entries.size()); }

private:
    // A few names looked up lately, by a cheap hash, ahead of the index: a document uses the same
    // few names line after line.
    struct Recent {
        Entry* entry = nullptr;
        std::uint32_t id = 0;
    };
    static std::size_t Slot(std::string_view name);
    Recent m_Recent[64];
    // Entries stay where they are (a deque only appends), so the index can view their names.
    std::deque<Entry> m_Entries;
    std::vector<std::uint32_t> m_Free;
    std::unordered_map<std::string_view, std::uint32_t> m_Ids;
};

} // namespace cexpr_lsp

#endif
