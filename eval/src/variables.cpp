// The variables' table: entries in a vector (each on the heap, so that the table can move them
// without moving the names and values), found through open addressing with linear probing in a
// table of slots at least four times as large as the entries, so that a probe rarely meets
// another name's slot. Removing an entry moves the last entry
// into its place and shifts the slots after it back, so that no slot is ever left marked.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <cstring>
#include <stdexcept>

namespace cexpr_eval {

namespace {

// splitmix64's finalizer: every bit of the result depends on every bit of the word.
std::uint64_t Mix(std::uint64_t hash) noexcept {
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash;
}

} // namespace

std::uint64_t Variables::Hash(std::string_view name) noexcept {
    // Eight bytes at a time (in the machine's byte order: the hash is never stored), each word
    // mixed into the hash, the length last; so that the low bits, which pick the slot, depend on
    // every byte, and names that differ in one letter of their prefix land far apart.
    std::uint64_t hash = 0x9e3779b97f4a7c15ull;
    const char* p = name.data();
    std::size_t n = name.size();
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        hash = Mix(hash ^ word);
    }
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        last |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    return Mix(hash ^ last ^ (std::uint64_t{name.size()} << 56));
}

Variables::Variables(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) {
        emplace(entry.first, entry.second);
    }
}

Variables::Variables(const Variables& other) {
    m_Entries.reserve(other.m_Entries.size());
    for (const auto& entry : other.m_Entries) {
        m_Entries.push_back(std::make_unique<value_type>(*entry));
    }
    m_Slots = other.m_Slots;
    for (Slot& slot : m_Slots) {
        if (slot.entry != nullptr) {
            slot.entry = m_Entries[slot.index].get();
        }
    }
}

Variables& Variables::operator=(const Variables& other) {
    if (this != &other) {
        Variables copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variables::iterator Variables::find(std::string_view name) noexcept {
    const std::size_t at = Probe(name, KeyOf(name));
    return at == kNotFound ? end() : iterator(m_Entries.data() + m_Slots[at].index);
}

Variables::const_iterator Variables::find(std::string_view name) const noexcept {
    const std::size_t at = Probe(name, KeyOf(name));
    return at == kNotFound ? end() : const_iterator(m_Entries.data() + m_Slots[at].index);
}

Value& Variables::at(std::string_view name) {
    const std::size_t at = Probe(name, KeyOf(name));
    if (at == kNotFound) {
        throw std::out_of_range("cexpr_eval::Variables: no variable " + std::string(name));
    }
    return m_Slots[at].entry->second;
}

const Value& Variables::at(std::string_view name) const {
    return const_cast<Variables&>(*this).at(name);
}

Value& Variables::operator[](std::string_view name) {
    return Insert(std::string(name), Value(), false).first->second;
}

std::pair<Variables::iterator, bool> Variables::emplace(std::string name, Value value) {
    return Insert(std::move(name), std::move(value), false);
}

std::pair<Variables::iterator, bool> Variables::insert_or_assign(std::string name, Value value) {
    return Insert(std::move(name), std::move(value), true);
}

std::pair<Variables::iterator, bool> Variables::Insert(std::string name, Value value,
                                                       bool replace) {
    const Key key = KeyOf(name);
    const std::size_t at = Probe(name, key);
    if (at != kNotFound) {
        if (replace) {
            m_Slots[at].entry->second = std::move(value);
        }
        return {iterator(m_Entries.data() + m_Slots[at].index), false};
    }
    if (4 * (m_Entries.size() + 1) > m_Slots.size()) {
        Rehash(m_Slots.empty() ? 16 : 2 * m_Slots.size());
    }
    m_Entries.push_back(std::make_unique<value_type>(std::move(name), std::move(value)));
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(key.hash) & mask;
    while (m_Slots[i].entry != nullptr) {
        i = (i + 1) & mask;
    }
    m_Slots[i] = {key, m_Entries.back().get(), m_Entries.size() - 1};
    return {iterator(m_Entries.data() + m_Entries.size() - 1), true};
}

void Variables::Rehash(std::size_t slots) {
    std::vector<Slot> table(slots, Slot{{0, 0, {0, 0}}, nullptr, 0});
    const std::size_t mask = slots - 1;
    for (const Slot& slot : m_Slots) {
        if (slot.entry == nullptr) {
            continue;
        }
        std::size_t i = static_cast<std::size_t>(slot.key.hash) & mask;
        while (table[i].entry != nullptr) {
            i = (i + 1) & mask;
        }
        table[i] = slot;
    }
    m_Slots.swap(table);
}

std::size_t Variables::erase(std::string_view name) {
    std::size_t hole = Probe(name, KeyOf(name));
    if (hole == kNotFound) {
        return 0;
    }
    const std::size_t at = m_Slots[hole].index;
    const std::size_t mask = m_Slots.size() - 1;
    // The slots after the hole move back where their probe allows.
    for (std::size_t i = (hole + 1) & mask; m_Slots[i].entry != nullptr; i = (i + 1) & mask) {
        const std::size_t home = static_cast<std::size_t>(m_Slots[i].key.hash) & mask;
        // The entry at i may fill the hole when its home is not in (hole, i], cyclically.
        const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!stays) {
            m_Slots[hole] = m_Slots[i];
            hole = i;
        }
    }
    m_Slots[hole] = Slot{{0, 0, {0, 0}}, nullptr, 0};
    // The last entry takes the removed one's place in the vector.
    const std::size_t last = m_Entries.size() - 1;
    if (at != last) {
        const Key moved = KeyOf(m_Entries[last]->first);
        std::size_t i = static_cast<std::size_t>(moved.hash) & mask;
        while (m_Slots[i].entry != m_Entries[last].get()) {
            i = (i + 1) & mask;
        }
        m_Slots[i].index = at;
        m_Entries[at] = std::move(m_Entries[last]);
    }
    m_Entries.pop_back();
    return 1;
}

void Variables::clear() noexcept {
    m_Entries.clear();
    m_Slots.clear();
}

} // namespace cexpr_eval
