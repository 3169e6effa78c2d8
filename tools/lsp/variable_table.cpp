// Names by number, with their uses counted.
//
// SPDX-License-Identifier: MIT
#include "variable_table.h"

namespace cexpr_lsp {

// Gives each name a small number, counts its uses and takes the number back with the last one.
// Acquire tries the name's slot in m_Recent, then the index, and only then fills an entry, from a
// freed number if there is one. Release undoes one Acquire. The mask with 63 keeps a slot within
// the 64 of m_Recent.
std::size_t VariableTable::Slot(std::string_view name) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    const std::size_t n = name.size();
    return n == 0 ? 0 : (n * 7 + byte(n - 1) * 31 + byte(n / 2) * 17 + byte(n / 3)) & 63;
}

std::uint32_t VariableTable::Acquire(std::string_view name, C_Expr_Tokens token,
                                     C_Expr_TokensVarType varType) {
    Recent& recent = m_Recent[Slot(name)];
    // A slot is checked by its name: the number may have been given to another name since.
    if (recent.entry != nullptr && recent.entry->uses > 0 && recent.entry->name == name) {
        ++recent.entry->uses;
        return recent.id;
    }
    const auto found = m_Ids.find(name);
    if (found != m_Ids.end()) {
        Entry& entry = m_Entries[found->second];
        ++entry.uses;
        recent = {&entry, found->second};
        return found->second;
    }
    std::uint32_t id;
    if (!m_Free.empty()) {
        id = m_Free.back();
        m_Free.pop_back();
    } else {
        id = static_cast<std::uint32_t>(m_Entries.size());
        m_Entries.emplace_back();
    }
    Entry& entry = m_Entries[id];
    entry.name.assign(name.data(), name.size());
    entry.uses = 1;
    entry.token = token;
    entry.varType = varType;
    try {
        // The key is a view of entry.name, so the name must be assigned before this and stay
        // unchanged while indexed.
        m_Ids.emplace(entry.name, id);
    } catch (...) {
        entry = Entry();
        m_Free.push_back(id);
        throw;
    }
    recent = {&entry, id};
    return id;
}

void VariableTable::ClearMarks() {
    for (Entry& entry : m_Entries) {
        entry.mark = Mark::Unset;
    }
}

void VariableTable::Release(std::uint32_t id) {
    Entry& entry = m_Entries[id];
    if (--entry.uses > 0) {
        return;
    }
    // Erased before the entry is reset, since the index key views this very name.
    m_Ids.erase(entry.name);
    entry = Entry();
    m_Free.push_back(id);
}

} // namespace cexpr_lsp
