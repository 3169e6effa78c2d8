// The declared variables as data: every declared name (prefix included) with its kind, its
// documentation and, for a text variable, the values it may take. Nothing here knows JSON or any
// other file format: the loader (load.h) fills a model through the builder, the checker (check.h)
// and the front ends read it, and so may the evaluator component, which must not depend on a JSON
// library.
//
// A model is immutable once built and holds its strings in one block; it finds a name or a value
// without allocating (a close name takes a little scratch memory of its own), and any number of
// threads may read one model at once. Lookups are by hash; close names come from buckets of names
// by prefix and length, so a suggestion over many names compares an unknown name with names of
// about its length only, and with most of those by a count of their bytes before any table of
// edits.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_MODEL_H
#define CEXPR_DECLARATIONS_MODEL_H

#include <cexpr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace cexpr_declarations {

// The kind of a variable's values, as its prefix fixes it.
enum class Kind { Numeric, Text };

// The kind of a prefix's variables: LBT_ and GBT_ hold texts, the four others numbers.
Kind KindOf(C_Expr_TokensVarType prefix);

// The var type of a full name's prefix ("LVF_speed": VARTYPE_LVF), or VARTYPE_NONE when it starts
// with none of the six prefixes. A name can still be one that no text can write ("LVF_a%%b"); the
// loader checks that with the core.
C_Expr_TokensVarType PrefixOf(std::string_view fullName);

// The inside of a model, shared by its copies.
struct ModelData;

// One declared variable, as a view into the data of its model: valid while some model that holds
// these declarations lives (copies of a model share them).
class Variable {
public:
    // The full name, prefix included ("LVF_speed").
    std::string_view Name() const;
    C_Expr_TokensVarType VarType() const;
    Kind GetKind() const { return KindOf(VarType()); }
    // Empty when the declaration has none.
    std::string_view Doc() const;
    // Whether the declaration lists the values the variable may take (text variables only).
    bool HasValues() const;
    std::size_t ValueCount() const;
    // In the order of the declaration.
    std::string_view Value(std::size_t i) const;
    // Whether the value is one of those listed (false when none are).
    bool HasValue(std::string_view value) const;
    // The place of the variable in the order of declaration.
    std::size_t Index() const { return m_Index; }

private:
    friend class Declarations;
    Variable(const ModelData& data, std::size_t index) : m_pData(&data), m_Index(index) {}
    const ModelData* m_pData;
    std::size_t m_Index;
};

// A declared name close to an unknown one, and how close.
struct Suggestion {
    std::size_t index = 0; // the variable's place in the model
    int distance = 0;      // edits: letters of the prefix that differ plus the name's edits
};

class Declarations {
public:
    // No variables, not strict.
    Declarations();
    // Copies share the data, which nothing changes; a copy also serves for a move, so that a
    // model always has its data.
    Declarations(const Declarations&) = default;
    Declarations& operator=(const Declarations&) = default;

    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // The variable at a place in the order of declaration, 0 to Size() - 1.
    Variable At(std::size_t index) const;
    std::optional<Variable> Find(std::string_view fullName) const;
    bool IsDeclared(std::string_view fullName) const;

    // Whether the declarations ask for their findings to be errors rather than warnings.
    bool Strict() const;

    // The declared name of the same kind closest to an unknown full name: one at most two edits
    // away (a letter of the prefix that differs counts as one, LVF_ for GVF_; an insertion,
    // deletion or change of a byte of the rest as one), or the same name with another prefix of
    // the kind (LVF_speed for LBB_speed). The closest wins, then the first declared. Nothing for
    // a name without a prefix or for a declared name.
    std::optional<Suggestion> Suggest(std::string_view fullName) const;
    // The value of the variable closest to a text by edit distance (the first declared of the
    // closest), or nothing when the variable lists no values or none is within 16 edits.
    std::optional<std::string_view> ClosestValue(const Variable& variable,
                                                 std::string_view text) const;

private:
    friend class DeclarationsBuilder;
    explicit Declarations(std::shared_ptr<const ModelData> data);
    std::shared_ptr<const ModelData> m_pData;
};

// Builds a model one variable at a time. The builder takes a name's prefix as given and refuses
// only a name declared twice and a value listed twice; which names and values a text can write
// is the loader's concern.
class DeclarationsBuilder {
public:
    DeclarationsBuilder();
    ~DeclarationsBuilder();
    DeclarationsBuilder(const DeclarationsBuilder&) = delete;
    DeclarationsBuilder& operator=(const DeclarationsBuilder&) = delete;

    // Starts the declaration of a full name whose prefix is `prefix` (not VARTYPE_NONE); false,
    // and nothing started, when the name is declared already. Ends the variable begun before.
    bool BeginVariable(std::string_view fullName, C_Expr_TokensVarType prefix);
    // For the variable begun last; ignored when none is.
    void SetDoc(std::string_view doc);
    // Adds a value to the variable begun last, which then has values; false when it lists the
    // value already.
    bool AddValue(std::string_view value);
    // Whether a name is declared in what is built so far.
    bool IsDeclared(std::string_view fullName) const;
    void SetStrict(bool strict);

    // The model; the builder is empty afterwards.
    Declarations Finish();

private:
    std::unique_ptr<ModelData> m_pData;
    bool m_bOpen = false;
};

} // namespace cexpr_declarations

#endif
