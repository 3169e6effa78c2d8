// The model's lookups, its suggestions and its builder.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/model.h"

#include "edit_distance.h"
#include "model_data.h"

#include "lexer/vocabulary.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace cexpr_declarations {

namespace {

// Builds a model and answers lookups on it. A DeclarationsBuilder appends names, docs and values
// to one ModelData, using its hash tables to refuse duplicates; Finish then sorts the variables
// for suggestions and hands the data over as shared and const. Exact lookups go through the
// tables, while Suggest walks the sorted order to compare just the names of a fitting length. The
// string views given out for names, docs and values point into the shared data, so they last no
// longer than it does.
constexpr std::size_t kPrefixLength = 4;
// A value further than this from a text is no suggestion; the bound keeps the comparison of long
// texts linear in their length.
constexpr std::size_t kMaxValueEdits = 16;

// The letters in which two prefixes differ.
int PrefixDistance(C_Expr_TokensVarType a, C_Expr_TokensVarType b) {
    // Both arguments index g_VarPrefixes, so neither may be VARTYPE_NONE. LBT_ and GBT_ give 1;
    // LVF_ and GBB_ differ in three letters and give 3.
    int d = 0;
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        d += g_VarPrefixes[a][i] != g_VarPrefixes[b][i] ? 1 : 0;
    }
    return d;
}

std::size_t BaseLength(const ModelData& data, std::uint32_t index) {
    // The subtraction is unsigned, so a stored name must have at least the four bytes of its
    // prefix. The builder stores names as given; its caller has to see to that.
    return data.variables[index].name.size - kPrefixLength;
}

// The places in byLength of the variables of a prefix whose name after it has this length.
std::pair<std::size_t, std::size_t> Bucket(const ModelData& data, C_Expr_TokensVarType prefix,
                                           std::size_t length) {
    // byLength is sorted by this same pair first, so variables with equal keys are neighbours and
    // two binary searches find them as a half-open range. If the lengths under a prefix are 3, 5,
    // 5, 8 at places 0 to 3, asking for 5 gives {1, 3}; asking for 4 gives {1, 1}, an empty range.
    const auto key = [&](std::uint32_t index) {
        return std::make_pair(data.variables[index].varType, BaseLength(data, index));
    };
    const auto wanted = std::make_pair(prefix, length);
    const auto begin = data.byLength.begin();
    const auto first =
        std::lower_bound(begin, data.byLength.end(), wanted,
                         [&](std::uint32_t index, const auto& w) { return key(index) < w; });
    const auto last =
        std::upper_bound(first, data.byLength.end(), wanted,
                         [&](const auto& w, std::uint32_t index) { return w < key(index); });
    return {static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin)};
}

} // namespace

Kind KindOf(C_Expr_TokensVarType prefix) {
    // VARTYPE_NONE also comes out as Numeric, so a missing prefix has to be ruled out before the
    // kind means anything.
    return prefix == VARTYPE_LBT || prefix == VARTYPE_GBT ? Kind::Text : Kind::Numeric;
}

C_Expr_TokensVarType PrefixOf(std::string_view fullName) {
    for (std::size_t i = 0; i < g_VarPrefixCount; ++i) {
        // substr shortens itself on a text of fewer than four bytes, which then equals no prefix;
        // an empty name ends up as VARTYPE_NONE.
        if (fullName.substr(0, kPrefixLength) == g_VarPrefixes[i]) {
            return static_cast<C_Expr_TokensVarType>(i);
        }
    }
    return VARTYPE_NONE;
}

std::string_view Variable::Name() const {
    return m_pData->NameOf(m_Index);
}
C_Expr_TokensVarType Variable::VarType() const {
    return m_pData->variables[m_Index].varType;
}
std::string_view Variable::Doc() const {
    return m_pData->Slice(m_pData->variables[m_Index].doc);
}
bool Variable::HasValues() const {
    return m_pData->variables[m_Index].hasValues;
}
std::size_t Variable::ValueCount() const {
    return m_pData->variables[m_Index].valueCount;
}
std::string_view Variable::Value(std::size_t i) const {
    // A variable's values lie in one run, so i is an offset from firstValue. It is not checked
    // here and must be below ValueCount().
    return m_pData->Slice(m_pData->values[m_pData->variables[m_Index].firstValue + i]);
}
bool Variable::HasValue(std::string_view value) const {
    // False both for a variable without a value list and for a value missing from the list;
    // HasValues() tells the two apart.
    return HasValues() && m_pData->FindValue(static_cast<std::uint32_t>(m_Index), value) !=
                              detail::IndexTable::kNone;
}

// An empty model rather than a null pointer, so the lookups work on a default Declarations without
// a null test.
Declarations::Declarations() : m_pData(std::make_shared<const ModelData>()) {}
Declarations::Declarations(std::shared_ptr<const ModelData> data) : m_pData(std::move(data)) {}

std::size_t Declarations::Size() const {
    return m_pData->variables.size();
}

Variable Declarations::At(std::size_t index) const {
    return Variable(*m_pData, index);
}

std::optional<Variable> Declarations::Find(std::string_view fullName) const {
    const std::uint32_t index = m_pData->FindName(fullName);
    if (index == detail::IndexTable::kNone) {
        return std::nullopt;
    }
    return Variable(*m_pData, index);
}

bool Declarations::IsDeclared(std::string_view fullName) const {
    return m_pData->FindName(fullName) != detail::IndexTable::kNone;
}

bool Declarations::Strict() const {
    return m_pData->strict;
}

std::optional<Suggestion> Declarations::Suggest(std::string_view fullName) const {
    const ModelData& data = *m_pData;
    const C_Expr_TokensVarType own = PrefixOf(fullName);
    // The prefix test also guards the substr below, which would throw on a name shorter than four
    // bytes.
    if (own == VARTYPE_NONE || data.FindName(fullName) != detail::IndexTable::kNone) {
        return std::nullopt;
    }
    const std::string_view base = fullName.substr(kPrefixLength);
    const detail::ByteCounts counts = detail::CountBytes(base);
    std::optional<Suggestion> best;
    const auto consider = [&](std::uint32_t index, std::size_t distance) {
        const int d = static_cast<int>(distance);
        // Ties go to the lower index, the variable declared first, so the order in which
        // candidates are visited does not matter. One variable may be considered twice, by the
        // direct lookup and by the scan; the second time changes nothing.
        if (!best || d < best->distance || (d == best->distance && index < best->index)) {
            best = Suggestion{index, d};
        }
    };
    constexpr std::size_t kMaxEdits = 2;
    std::vector<std::size_t> rows;
    std::string other;
    for (std::size_t p = 0; p < g_VarPrefixCount; ++p) {
        const auto prefix = static_cast<C_Expr_TokensVarType>(p);
        // A suggestion never crosses kinds: a text name is not answered with a numeric variable,
        // nor the reverse.
        if (KindOf(prefix) != KindOf(own)) {
            continue;
        }
        const auto prefixEdits = static_cast<std::size_t>(PrefixDistance(own, prefix));
        // The same name under another prefix is looked up directly, because the scan below skips
        // prefixes that are too far away: for LVF_x a declared GBB_x is found here at distance 3.
        if (prefix != own) {
            other.assign(g_VarPrefixes[p]).append(base);
            const std::uint32_t same = data.FindName(other);
            if (same != detail::IndexTable::kNone) {
                consider(same, prefixEdits);
            }
        }
        // With the prefix's edits spent, the rest of the name may take only what is left; a
        // name of the same length or one to two bytes longer or shorter.
        if (prefixEdits >= kMaxEdits) {
            continue;
        }
        // For LVF_speed, the prefix LVF_ leaves a budget of 2 and lengths 3 to 7; GVF_, one letter
        // away, leaves 1 and lengths 4 to 6.
        const std::size_t budget = kMaxEdits - prefixEdits;
        // Stops at zero, since the unsigned subtraction would wrap for a name shorter than the
        // budget.
        const std::size_t shortest = base.size() > budget ? base.size() - budget : 0;
        for (std::size_t length = shortest; length <= base.size() + budget; ++length) {
            const auto [first, last] = Bucket(data, prefix, length);
            for (std::size_t at = first; at != last; ++at) {
                // Byte counts are compared first to spare the edit distance for names they already
                // rule out. The counts follow the order of byLength, so they are read by place,
                // not by variable index.
                if (detail::CountDistance(counts, data.counts[at]) > budget) {
                    continue;
                }
                const std::uint32_t index = data.byLength[at];
                const std::string_view candidate = data.NameOf(index).substr(kPrefixLength);
                const std::size_t d = detail::BoundedDistance(base, candidate, budget, rows);
                if (d <= budget) {
                    // The distance covers the whole name: from LVF_sped to GVF_speed it is 1 for
                    // the prefix plus 1 for the missing letter.
                    consider(index, prefixEdits + d);
                }
            }
        }
    }
    return best;
}

std::optional<std::string_view> Declarations::ClosestValue(const Variable& variable,
                                                           std::string_view text) const {
    const std::size_t count = variable.ValueCount();
    std::optional<std::string_view> best;
    std::size_t bestDistance = 0;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < count; ++i) {
        // Nothing beats an exact match, and leaving here also keeps bestDistance - 1 below from
        // wrapping.
        if (best && bestDistance == 0) {
            break;
        }
        const std::string_view value = variable.Value(i);
        // Only a value strictly closer than the best so far can replace it.
        const std::size_t limit =
            best ? bestDistance - 1 : std::min(std::max(text.size(), value.size()), kMaxValueEdits);
        // For the text "abc" and the values "abd", "abcd", "abc", the first limit is 3 and "abd"
        // is kept at distance 1. The limit then drops to 0, which turns "abcd" away and lets "abc"
        // in. Equal distances therefore leave the earlier value in place, and with no value within
        // 16 edits the result is empty.
        const std::size_t d = detail::BoundedDistance(text, value, limit, rows);
        if (d <= limit) {
            best = value;
            bestDistance = d;
        }
    }
    return best;
}

DeclarationsBuilder::DeclarationsBuilder() : m_pData(std::make_unique<ModelData>()) {}
DeclarationsBuilder::~DeclarationsBuilder() = default;

bool DeclarationsBuilder::BeginVariable(std::string_view fullName, C_Expr_TokensVarType prefix) {
    // Closed before the duplicate test, so that after a refusal SetDoc and AddValue do nothing
    // instead of changing the previous variable.
    m_bOpen = false;
    ModelData& data = *m_pData;
    if (data.FindName(fullName) != detail::IndexTable::kNone) {
        return false;
    }
    ModelData::Record record;
    record.name = data.Append(fullName);
    record.varType = prefix;
    // The index the record gets from the push_back below; nothing may be added to variables in
    // between.
    const auto index = static_cast<std::uint32_t>(data.variables.size());
    // Into the table first, which may refuse it, then into the records.
    data.names.Insert(detail::HashBytes(fullName), index,
                      [&](std::uint32_t entry) { return detail::HashBytes(data.NameOf(entry)); });
    data.variables.push_back(record);
    m_bOpen = true;
    return true;
}

void DeclarationsBuilder::SetDoc(std::string_view doc) {
    if (m_bOpen) {
        // A second call points the record at the new text; the earlier bytes stay in the block
        // unused.
        m_pData->variables.back().doc = m_pData->Append(doc);
    }
}

bool DeclarationsBuilder::AddValue(std::string_view value) {
    if (!m_bOpen) {
        return false;
    }
    ModelData& data = *m_pData;
    const auto owner = static_cast<std::uint32_t>(data.variables.size() - 1);
    ModelData::Record& record = data.variables.back();
    // Duplicates are judged within one variable, so two variables may list the same value.
    if (record.hasValues && data.FindValue(owner, value) != detail::IndexTable::kNone) {
        return false;
    }
    if (!record.hasValues) {
        record.hasValues = true;
        // Values go only to the variable begun last, which keeps each variable's values together:
        // if the first one holds entries 0 to 2, the next one with values starts at 3.
        record.firstValue = data.values.size();
    }
    const auto entry = static_cast<std::uint32_t>(data.values.size());
    const ModelData::Piece piece = data.Append(value);
    data.valueTable.Insert(ModelData::ValueHash(value, owner), entry, [&](std::uint32_t e) {
        return ModelData::ValueHash(data.Slice(data.values[e]), data.valueOwner[e]);
    });
    // values and valueOwner must grow together, because the value table's entries index both.
    data.values.push_back(piece);
    data.valueOwner.push_back(owner);
    ++record.valueCount;
    return true;
}

bool DeclarationsBuilder::IsDeclared(std::string_view fullName) const {
    return m_pData->FindName(fullName) != detail::IndexTable::kNone;
}

void DeclarationsBuilder::SetStrict(bool strict) {
    m_pData->strict = strict;
}

Declarations DeclarationsBuilder::Finish() {
    // A fresh ModelData takes the place of the one moved out, so the builder can start another
    // model; closing the variable keeps SetDoc from reaching into its empty list.
    std::unique_ptr<ModelData> data = std::move(m_pData);
    m_pData = std::make_unique<ModelData>();
    m_bOpen = false;
    data->byLength.resize(data->variables.size());
    for (std::size_t i = 0; i < data->byLength.size(); ++i) {
        data->byLength[i] = static_cast<std::uint32_t>(i);
    }
    const ModelData& d = *data;
    // The index as last key makes every order unique, so the result is the same each time although
    // std::sort is not stable.
    std::sort(data->byLength.begin(), data->byLength.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::make_tuple(d.variables[a].varType, BaseLength(d, a), a) <
               std::make_tuple(d.variables[b].varType, BaseLength(d, b), b);
    });
    data->counts.reserve(data->byLength.size());
    // Done after the sort, so that counts[i] belongs to the variable byLength[i].
    for (const std::uint32_t index : data->byLength) {
        data->counts.push_back(detail::CountBytes(d.NameOf(index).substr(kPrefixLength)));
    }
    return Declarations(std::shared_ptr<const ModelData>(std::move(data)));
}

} // namespace cexpr_declarations
