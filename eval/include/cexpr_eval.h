// cexpr_eval: a ready evaluator for cexpr expressions. A text is compiled once into a program,
// which is then evaluated against many sets of variables, each time giving a value (a number, a
// text or a truth value) or a failure that says what went wrong and where.
//
//   cexpr_eval::Result<cexpr_eval::Value> v =
//       cexpr_eval::Evaluate("%%LVF_speed%% %%GT%% 3", {{"LVF_speed", 3.5}});
//   if (v) { ... v->truth() ... } else { ... v.error().message ... }
//
// Every syntax and kind decision is the core library's (cexpr.h): a text that the core rejects
// fails to compile with the core's record. The values are computed with this grouping, tightest
// first, left to right within a level: brackets; MULT DIV IMULT IDIV MOD; ADD SUB; EQU DIFF GT LT
// LE GE; NOT; AND; XOR; OR. Numbers are doubles. IMULT and IDIV work on the integer parts of their
// operands (IDIV truncates its quotient), MOD is the remainder of fmod. ADD joins texts when one
// side is a text (a number joins in the form to_string gives it). Comparisons take two numbers or
// two texts; texts compare byte by byte, each byte unsigned. Every operand is computed (there is
// no short-circuit), and an operand of a kind its operator does not take is a failure, never a
// conversion. Failures come in the order of the computation: the first step that fails is the
// one reported.
//
// A complete expression followed by more text ("1 2") is well formed for the core, which reads
// the one token past the end and nothing after it. It compiles, and every evaluation of it fails
// with Failure::LeftoverTokens at that token, unless a step already taken before that token came
// fails first. The operators still pending when it comes are not applied, whatever the token:
// "1 %%DIV%% 0 2" and "1 %%DIV%% 0 %%CBRA%%" both fail as left-over tokens, while in
// "1 %%DIV%% 0 %%ADD%% 1 2" the division is taken when %%ADD%% comes, and fails first.
//
// Variables are supplied in one of four ways:
//  - a Bindings object: the values set by index, read with no lookup and no kind test beyond one
//    per evaluation; the fastest form, for hosts that evaluate one program many times;
//  - a list of values in the order of Variables();
//  - a map by full name (Variables), each variable looked up once per evaluation;
//  - a resolver, a function called with the full name at each use, in the order of the
//    computation.
//
// Program::Explain evaluates as Evaluate does and also gives the value of every sub-expression,
// which operands decided each logical operator, and where a failure stopped the computation
// (Explanation). Compile(text, declarations) also refuses a text that uses an undeclared
// variable, once, rather than at each evaluation.
//
// Programs are immutable values that hold no reference to the text: copies share their data, and
// any number of threads may evaluate one program at once (each with variables or bindings of its
// own). Failures are values. The only exceptions are std::bad_alloc, the core's std::length_error
// for a text longer than INT_MAX bytes, whatever a host's resolver throws (which passes through
// and leaves the program as it was), and the ones listed at Bindings for its misuse and at
// Declarations for a name without a prefix. No call recurses on the depth of a text, and a
// program's memory is linear in its text's length.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_H
#define CEXPR_EVAL_H

#include <cexpr.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(_WIN32)
#if defined(CEXPR_EVAL_BUILDING_LIBRARY)
#define CEXPR_EVAL_API __declspec(dllexport)
#elif defined(CEXPR_EVAL_STATIC)
#define CEXPR_EVAL_API
#else
#define CEXPR_EVAL_API __declspec(dllimport)
#endif
#else
#define CEXPR_EVAL_API __attribute__((visibility("default")))
#endif

namespace cexpr_eval {

enum class Kind { Number, Text, Truth };

namespace detail {
// The character types, which are not numbers to a Value.
template <class T>
struct IsCharacter : std::false_type {};
template <>
struct IsCharacter<char> : std::true_type {};
template <>
struct IsCharacter<wchar_t> : std::true_type {};
template <>
struct IsCharacter<char16_t> : std::true_type {};
template <>
struct IsCharacter<char32_t> : std::true_type {};
#if defined(__cpp_char8_t)
template <>
struct IsCharacter<char8_t> : std::true_type {};
#endif
template <class T>
constexpr bool kIsNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !IsCharacter<std::remove_cv_t<T>>::value;
struct Reader;
} // namespace detail

// A number (double), a text (bytes) or a truth value. Reading it as another kind than it holds
// throws std::bad_variant_access, as std::get does.
class CEXPR_EVAL_API Value {
public:
    Value() noexcept = default; // the number 0
    Value(double number) noexcept : m_Number(number) {}
    // Any arithmetic type but bool and the character types is a number, so that Value(3) needs no
    // cast. signed char and unsigned char (std::int8_t, std::uint8_t) are numbers.
    template <class T, std::enable_if_t<detail::kIsNumber<T>, int> = 0>
    Value(T number) noexcept : m_Number(static_cast<double>(number)) {}
    // A character is neither a number nor a text: Value('a') does not compile. Write
    // Value("a") for the text, Value(97) for the number.
    template <class T, std::enable_if_t<detail::IsCharacter<std::remove_cv_t<T>>::value, int> = 0>
    Value(T) = delete;
    Value(bool truth) noexcept : m_Kind(Kind::Truth), m_Truth(truth) {}
    Value(std::string text) noexcept : m_Kind(Kind::Text), m_Text(std::move(text)) {}
    Value(std::string_view text) : m_Kind(Kind::Text), m_Text(text) {}
    Value(const char* text) : m_Kind(Kind::Text), m_Text(text) {}

    Kind kind() const noexcept { return m_Kind; }
    bool is_number() const noexcept { return m_Kind == Kind::Number; }
    bool is_text() const noexcept { return m_Kind == Kind::Text; }
    bool is_truth() const noexcept { return m_Kind == Kind::Truth; }
    double number() const {
        Expect(Kind::Number);
        return m_Number;
    }
    const std::string& text() const {
        Expect(Kind::Text);
        return m_Text;
    }
    bool truth() const {
        Expect(Kind::Truth);
        return m_Truth;
    }

    friend bool operator==(const Value& a, const Value& b) {
        if (a.m_Kind != b.m_Kind) {
            return false;
        }
        switch (a.m_Kind) {
        case Kind::Number:
            return a.m_Number == b.m_Number;
        case Kind::Text:
            return a.m_Text == b.m_Text;
        case Kind::Truth:
            break;
        }
        return a.m_Truth == b.m_Truth;
    }
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

private:
    void Expect(Kind kind) const {
        if (m_Kind != kind) {
            throw std::bad_variant_access();
        }
    }
    friend struct detail::Reader;

    // Plain members rather than a std::variant: moving and destroying a value then need no
    // dispatch on its kind, which an evaluation's result would pay each time.
    Kind m_Kind = Kind::Number;
    bool m_Truth = false;
    double m_Number = 0;
    std::string m_Text;
};

// The shortest text that reads back as the same double, in plain decimal from 1e-6 up to (not
// including) 1e21 and in scientific notation outside ("100000", "0.1", "1e+21", "1.5e-7"); minus
// zero is "0", the infinities "inf" and "-inf", NaN "nan". The locale plays no part.
CEXPR_EVAL_API std::string to_string(double number);
// A number as above, a text as it is, a truth value as "true" or "false".
CEXPR_EVAL_API std::string to_string(const Value& value);
// "a number", "a text", "a truth value".
CEXPR_EVAL_API const char* describe(Kind kind);

// Bytes [start, end) of the text.
struct Span {
    int start = -1;
    int end = -1;
};

enum class Failure {
    Syntax,          // the core rejects the text (Compile only)
    UnknownVariable, // no value for a variable the evaluation needs; or, from Compile with
                     // declarations, a variable they do not declare
    DivisionByZero,  // DIV or MOD by 0, IDIV by a divisor whose integer part is 0
    WrongKind,       // an operand of a kind its operator does not take ("%%NOT%% 1"), or a
                     // variable whose value is not of the kind its prefix names
    LeftoverTokens,  // a token after a complete expression ("1 2")
    NotANumber       // the result, or a number joined into a text, is NaN
};

// The number of failures, for tables indexed by a Failure.
inline constexpr int FailureCount = static_cast<int>(Failure::NotANumber) + 1;

// A failure's stable name in snake case ("unknown_variable"), as the tool's JSON and cases files
// write it; nullptr for a value outside the enumeration.
CEXPR_EVAL_API const char* FailureName(Failure failure);

struct Error {
    Failure failure = Failure::Syntax;
    // For Failure::Syntax the core's record. For the others the code that cexpr's own evaluator
    // protocol gives them: ERR_UNEXPECTED_TOKEN for LeftoverTokens, ERR_TYPE_MISMATCH otherwise,
    // and position -1 (an evaluation failure lies at a token, not at a byte of the text).
    C_Expr_Error::C_Expr_ErrorType code = C_Expr_Error::ERR_NONE;
    int position = -1;
    // For people: the core's wording for a syntax error, for the others what failed and in which
    // token ("unknown variable LVF_speed", "division by zero in %%DIV%%").
    std::string message;
    // The failing token: its index among the tokens of the text, counted from 0, and the bytes it
    // takes in the text. A syntax error at the end of the text, or in a malformed word or number
    // (which is not a token), has index -1; its span is then empty at the end of the text, or
    // covers the malformed word or number.
    int token = -1;
    Span span;
};

// A value or an error, after std::expected: one variant that holds exactly one of them.
// value() and error() throw std::bad_optional_access when the result holds the other.
// operator* and operator-> are unchecked, as std::expected's are: the result must hold a value
// (an assertion checks it in builds without NDEBUG).
template <class T>
class Result {
public:
    Result(T value) : m_State(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_State(std::in_place_index<1>, std::move(error)) {}
    // The value made in place from the arguments.
    template <class... Args>
    explicit Result(std::in_place_t, Args&&... args)
        : m_State(std::in_place_index<0>, std::forward<Args>(args)...) {}

    bool has_value() const noexcept { return m_State.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }
    const T& value() const& {
        Expect(true);
        return *std::get_if<0>(&m_State);
    }
    T& value() & {
        Expect(true);
        return *std::get_if<0>(&m_State);
    }
    T&& value() && {
        Expect(true);
        return std::move(*std::get_if<0>(&m_State));
    }
    const T& operator*() const& noexcept {
        assert(has_value());
        return *std::get_if<0>(&m_State);
    }
    T& operator*() & noexcept {
        assert(has_value());
        return *std::get_if<0>(&m_State);
    }
    T&& operator*() && noexcept {
        assert(has_value());
        return std::move(*std::get_if<0>(&m_State));
    }
    const T* operator->() const noexcept {
        assert(has_value());
        return std::get_if<0>(&m_State);
    }
    T* operator->() noexcept {
        assert(has_value());
        return std::get_if<0>(&m_State);
    }
    const Error& error() const {
        Expect(false);
        return *std::get_if<1>(&m_State);
    }

private:
    void Expect(bool value) const {
        if (has_value() != value) {
            throw std::bad_optional_access();
        }
    }

    std::variant<T, Error> m_State;
};

// Variables by full name, prefix included ("LVF_speed"). A numeric prefix (LVF_, GVF_, LBB_,
// GBB_) needs a number and a text prefix (LBT_, GBT_) a text; any other value fails as WrongKind
// where the variable is used.
//
// A hash table with a map's interface: construction from a braced list of {name, value} pairs
// (a name given twice keeps its first value, as std::map does), find, at, operator[], emplace,
// insert_or_assign, erase, count, contains, size and iteration over std::pair<const std::string,
// Value> entries in no particular order. A program keeps the hashes of its variables' names, so
// that an evaluation finds each variable with one probe of the table, or a few.
class CEXPR_EVAL_API Variables {
public:
    using value_type = std::pair<const std::string, Value>;

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Variables::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iterator() = default;
        // An iterator converts to a const_iterator.
        template <bool C = Const, std::enable_if_t<C, int> = 0>
        Iterator(const Iterator<false>& other) : m_At(other.m_At) {}
        reference operator*() const { return **m_At; }
        pointer operator->() const { return m_At->get(); }
        Iterator& operator++() {
            ++m_At;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++m_At;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_At == b.m_At; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_At != b.m_At; }

    private:
        friend class Variables;
        friend class Iterator<!Const>;
        using Base = std::conditional_t<Const, const std::unique_ptr<value_type>*,
                                        std::unique_ptr<value_type>*>;
        explicit Iterator(Base at) : m_At(at) {}
        Base m_At = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    Variables() noexcept = default;
    Variables(std::initializer_list<value_type> entries);
    Variables(const Variables& other);
    Variables(Variables&& other) noexcept = default;
    Variables& operator=(const Variables& other);
    Variables& operator=(Variables&& other) noexcept = default;
    ~Variables() = default;

    std::size_t size() const noexcept { return m_Entries.size(); }
    bool empty() const noexcept { return m_Entries.empty(); }
    iterator begin() noexcept { return iterator(m_Entries.data()); }
    iterator end() noexcept { return iterator(m_Entries.data() + m_Entries.size()); }
    const_iterator begin() const noexcept { return const_iterator(m_Entries.data()); }
    const_iterator end() const noexcept {
        return const_iterator(m_Entries.data() + m_Entries.size());
    }

    iterator find(std::string_view name) noexcept;
    const_iterator find(std::string_view name) const noexcept;
    bool contains(std::string_view name) const noexcept { return find(name) != end(); }
    std::size_t count(std::string_view name) const noexcept { return contains(name) ? 1 : 0; }
    // Throw std::out_of_range when there is no variable of that name.
    Value& at(std::string_view name);
    const Value& at(std::string_view name) const;
    // The value of the name, a new number 0 when there was none.
    Value& operator[](std::string_view name);
    // Adds the variable unless the name is there already, which keeps its value; true when added.
    std::pair<iterator, bool> emplace(std::string name, Value value);
    // Adds the variable, or replaces the value of the name; true when added.
    std::pair<iterator, bool> insert_or_assign(std::string name, Value value);
    // The number of variables removed (0 or 1). Iterators to other variables may then point
    // elsewhere, as after an insertion.
    std::size_t erase(std::string_view name);
    void clear() noexcept;

    // The hash under which a name is kept.
    static std::uint64_t Hash(std::string_view name) noexcept;

private:
    friend struct detail::Reader;
    // A name's key in the table: its hash, its length and its first sixteen bytes (zero after
    // its end), which decide a name of up to sixteen bytes without reading the entry.
    struct Key {
        std::uint64_t hash;
        std::uint64_t size;
        std::uint64_t head[2];
    };
    static Key KeyOf(std::string_view name) noexcept {
        Key key{Hash(name), name.size(), {0, 0}};
        std::memcpy(key.head, name.data(), name.size() < 16 ? name.size() : 16);
        return key;
    }
    // A slot of the table, one cache line: its name's key (all zeros in a free slot), the entry
    // (null for a free slot) and its index in m_Entries.
    struct alignas(64) Slot {
        Key key;
        value_type* entry;
        std::size_t index;
    };
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
    // The slot of the name with that key, or kNotFound.
    std::size_t Probe(std::string_view name, const Key& key) const noexcept {
        if (m_Slots.empty()) {
            return kNotFound;
        }
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(key.hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_Slots[i];
            if (slot.entry == nullptr) {
                return kNotFound;
            }
            if (Same(slot, name, key)) {
                return i;
            }
        }
    }
    static bool Same(const Slot& slot, std::string_view name, const Key& key) noexcept {
        if (slot.key.hash != key.hash || slot.key.size != key.size ||
            slot.key.head[0] != key.head[0] || slot.key.head[1] != key.head[1]) {
            return false;
        }
        return key.size <= 16 ||
               std::memcmp(slot.entry->first.data() + 16, name.data() + 16, key.size - 16) == 0;
    }
    std::pair<iterator, bool> Insert(std::string name, Value value, bool replace);
    void Rehash(std::size_t slots);

    std::vector<std::unique_ptr<value_type>> m_Entries;
    std::vector<Slot> m_Slots; // a power of two, at least four times the entries
};
// A host's own store: called with the full name each time the evaluation uses a variable;
// nothing means unknown. What it throws passes through Evaluate. An empty resolver knows no
// variable: an evaluation that needs one fails as UnknownVariable.
using Resolver = std::function<std::optional<Value>(std::string_view name)>;

namespace detail {
template <class F>
constexpr bool kIsResolver =
    std::is_invocable_r_v<std::optional<Value>, const F&, std::string_view>;
} // namespace detail

// A variable of a program, in order of first use.
struct Variable {
    std::string name; // full name, prefix included
    Kind kind;        // what its prefix needs: Kind::Number or Kind::Text
};

// An explained evaluation: beside the result, the value of every sub-expression.
//
// A text's parts are its operands (numbers, text literals, variables), its operators, its
// brackets and the token left over after a complete expression, each at its own token; a closing
// bracket belongs to its opening one, which stands for the bracketed sub-expression. Each part
// has the value it had in the evaluation, or the failure that stopped it there, or none: every
// part after the failing step (in the order of the computation) is not evaluated, and neither is
// an operator still pending when a left-over token came.
enum class Role : std::uint8_t {
    Number,   // a number written in the text
    Text,     // a text literal
    Variable, // a variable, read from what the evaluation was given
    Operator, // MULT ... OR, between its two operands
    Not,      // NOT, before its operand
    Bracket,  // OBRA: the bracketed sub-expression, up to its CBRA
    Leftover  // a token after a complete expression, where every evaluation fails
};

enum class Outcome : std::uint8_t {
    Computed,    // the part has its value
    Failed,      // the evaluation failed at this part: Explanation::result() says how
    NotEvaluated // an earlier step failed, so the part was never computed
};

// The numbers of roles and outcomes, for tables indexed by them.
inline constexpr int RoleCount = static_cast<int>(Role::Leftover) + 1;
inline constexpr int OutcomeCount = static_cast<int>(Outcome::NotEvaluated) + 1;

// Their stable names in snake case ("operator", "not_evaluated"), as the tool's JSON writes them;
// nullptr for a value outside the enumeration.
CEXPR_EVAL_API const char* RoleName(Role role);
CEXPR_EVAL_API const char* OutcomeName(Outcome outcome);

struct Part {
    Role role = Role::Number;
    // The token's type as the core names it (TOKEN_GT, TOKEN_NUMVAR, TOKEN_OBRA, ...).
    C_Expr_Tokens type = TOKEN_NONE;
    // The token's index among the text's tokens, counted from 0, as Error::token counts them.
    int token = -1;
    // The token's bytes, and those of the whole sub-expression: for an operator from its left
    // operand's first byte to its right operand's last, for NOT from NOT to its operand's end,
    // for a bracket from OBRA to CBRA; a leaf's and a left-over token's extent is its span.
    Span span;
    Span extent;
    // The parts of its operands, as indexes into Explanation::parts(): an operator's left and
    // right, NOT's and a bracket's one in `left`; -1 where there is none.
    int left = -1;
    int right = -1;
    // The part that takes its value (a bracket for what it encloses); -1 for the whole
    // expression, a left-over token, and the operands of an operator never applied.
    int parent = -1;
    // The kind of its value, computed or not: a variable's is its prefix's, an arithmetic
    // operator's a number (a text for an ADD that joins texts), a comparison's, a logical
    // operator's and NOT's a truth value, a bracket's that of what it encloses. A left-over token
    // has none: Kind::Number.
    Kind kind = Kind::Number;
    Outcome outcome = Outcome::NotEvaluated;
    // An operand of a logical operator that decided its result: for AND its false operands, for
    // OR its true ones, and both when there is none such (AND true, OR false); for XOR both.
    // False for every other part and where the logical operator was not computed.
    bool decided = false;
    // An atomic condition: a comparison (EQU DIFF GT LT LE GE), the parts whose values a test of
    // condition coverage reads. The language has no truth-valued leaf, so every truth value that
    // a logical operator or NOT takes is a comparison, or made of comparisons.
    bool condition = false;
    // The value, when computed, in the member its kind names: a text is a view into the
    // explanation, valid while it lives.
    double number = 0;
    bool truth = false;
    std::string_view text;

    // The value as a Value; std::bad_optional_access unless the part was computed.
    Value value() const {
        if (outcome != Outcome::Computed) {
            throw std::bad_optional_access();
        }
        switch (kind) {
        case Kind::Number:
            return Value(number);
        case Kind::Text:
            return Value(text);
        case Kind::Truth:
            break;
        }
        return Value(truth);
    }
};

class CEXPR_EVAL_API Explanation {
public:
    Explanation(const Explanation& other);
    Explanation(Explanation&& other) noexcept;
    Explanation& operator=(const Explanation& other);
    Explanation& operator=(Explanation&& other) noexcept;
    ~Explanation();

    // Exactly what Evaluate gives with the same variables: the value, or the failure.
    const Result<Value>& result() const noexcept { return m_Result; }
    // Every part, in text order.
    const std::vector<Part>& parts() const noexcept { return m_Parts; }
    std::size_t size() const noexcept { return m_Parts.size(); }
    const Part& operator[](std::size_t i) const { return m_Parts[i]; }
    std::vector<Part>::const_iterator begin() const noexcept { return m_Parts.begin(); }
    std::vector<Part>::const_iterator end() const noexcept { return m_Parts.end(); }
    // The part that is the whole expression (its outermost bracket, when it has one), or -1 for
    // a text of no parts.
    int root() const noexcept { return m_Root; }
    // The part whose outcome is Outcome::Failed, or -1 when the evaluation gave a value.
    int failed() const noexcept { return m_Failed; }

private:
    friend struct detail::Reader;
    Explanation(Result<Value> result, std::vector<Part> parts, std::vector<char> bytes, int root,
                int failed);
    void Rebase(const char* from) noexcept;

    Result<Value> m_Result;
    std::vector<Part> m_Parts;
    // The bytes of the parts' texts.
    std::vector<char> m_Bytes;
    int m_Root;
    int m_Failed;
};

class Bindings;
class Declarations;

class CEXPR_EVAL_API Program {
public:
    Program(const Program& other) noexcept;
    Program(Program&& other) noexcept;
    Program& operator=(const Program& other) noexcept;
    Program& operator=(Program&& other) noexcept;
    ~Program();

    // The variables the text uses, each once, in order of first use (the token read past a
    // complete expression does not count). Made on the first call (std::bad_alloc may leave it).
    const std::vector<Variable>& Variables() const;

    // With no variables at all.
    Result<Value> Evaluate() const;
    // By full name; program.Evaluate({{"LVF_speed", 3.5}}) and program.Evaluate({}) mean this.
    Result<Value> Evaluate(const cexpr_eval::Variables& variables) const;
    // The values set in bindings made for this program (std::invalid_argument for bindings made
    // for another one).
    Result<Value> Evaluate(const Bindings& bindings) const;
    // Values in the order of Variables(), for hosts that evaluate one program against many rows:
    // no name is looked up. A variable whose index is past the end is unknown.
    Result<Value> Evaluate(const Value* values, std::size_t count) const;
    // The same from a vector: program.Evaluate(values). A braced list is a map (above).
    template <class List, std::enable_if_t<std::is_same_v<List, std::vector<Value>>, int> = 0>
    Result<Value> Evaluate(const List& values) const {
        return Evaluate(values.data(), values.size());
    }
    // A resolver, or any function of the name that gives a std::optional<Value>.
    template <class F, std::enable_if_t<detail::kIsResolver<F>, int> = 0>
    Result<Value> Evaluate(const F& resolver) const {
        if constexpr (std::is_same_v<F, Resolver>) {
            return EvaluateWith(resolver);
        } else {
            return EvaluateWith(Resolver(resolver));
        }
    }

    // Evaluate, explained: the result, exactly as Evaluate gives it with the same variables, and
    // the value of every sub-expression (Explanation). The evaluation is the same, every operand
    // computed in the same order (a resolver is called as Evaluate calls it); what the plan of
    // the explanation needs is made on the first call. Each form of variables is taken as
    // Evaluate takes it: none, a map (program.Explain({{"LVF_speed", 3.5}})), bindings, a list,
    // or a resolver. Time and memory are linear in the text, and in the texts the evaluation
    // joins; nothing recurses on the text's depth.
    Explanation Explain() const;
    Explanation Explain(const cexpr_eval::Variables& variables) const;
    Explanation Explain(const Bindings& bindings) const;
    Explanation Explain(const Value* values, std::size_t count) const;
    template <class List, std::enable_if_t<std::is_same_v<List, std::vector<Value>>, int> = 0>
    Explanation Explain(const List& values) const {
        return Explain(values.data(), values.size());
    }
    template <class F, std::enable_if_t<detail::kIsResolver<F>, int> = 0>
    Explanation Explain(const F& resolver) const {
        if constexpr (std::is_same_v<F, Resolver>) {
            return ExplainWith(resolver);
        } else {
            return ExplainWith(Resolver(resolver));
        }
    }

    struct Data;

private:
    explicit Program(const Data* data) noexcept : m_Data(data) {}
    Result<Value> EvaluateWith(const Resolver& resolver) const;
    Explanation ExplainWith(const Resolver& resolver) const;
    friend CEXPR_EVAL_API Result<Program> Compile(std::string_view text);
    friend class Bindings;
    friend struct detail::Reader;

    const Data* m_Data;
};

// The values of one program's variables, set by their place in Variables() (or by name) and read
// by Evaluate without any lookup: the fastest form. A program stays shareable between threads;
// each caller keeps bindings of its own. A text is held as a view: its bytes must stay valid and
// unchanged while evaluations use it. A value of the wrong kind for its variable is kept and fails
// as WrongKind where the evaluation uses it, as in the other forms; a variable not set is unknown.
// SetNumber and SetText throw std::out_of_range for an index past the end.
class CEXPR_EVAL_API Bindings {
public:
    explicit Bindings(const Program& program);
    Bindings(const Bindings& other);
    Bindings(Bindings&& other) noexcept;
    Bindings& operator=(const Bindings& other);
    Bindings& operator=(Bindings&& other) noexcept;
    ~Bindings();

    // The number of variables, Variables().size() of the program.
    std::size_t size() const noexcept { return m_Count; }
    void SetNumber(std::size_t index, double number);
    void SetText(std::size_t index, std::string_view text);
    // A truth value fits no variable: the evaluation fails as WrongKind where it uses it.
    void SetTruth(std::size_t index, bool truth);
    // Makes the variable unknown again.
    void Unset(std::size_t index);
    // By full name, prefix included: false when the program uses no variable of that name.
    bool SetNumber(std::string_view name, double number);
    bool SetText(std::string_view name, std::string_view text);

private:
    friend class Program;
    friend struct detail::Reader;
    struct TextView {
        const char* data;
        std::size_t size;
    };
    static constexpr std::size_t kInline = 8;
    void Allocate();
    void TakeFrom(Bindings& other) noexcept;
    void Hold(std::size_t index, Kind kind);
    std::size_t IndexOf(std::string_view name) const;

    Program m_Program;
    std::size_t m_Count;
    // How many variables do not hold the kind their prefix needs (not set counts).
    std::size_t m_Unfit;
    double* m_Numbers;
    TextView* m_Texts;
    // What each variable holds: 0 nothing, else its Kind plus 1.
    std::uint8_t* m_Held;
    std::unique_ptr<unsigned char[]> m_Heap;
    double m_InlineNumbers[kInline];
    TextView m_InlineTexts[kInline];
    std::uint8_t m_InlineHeld[kInline];
};

// Checks the text with the core and compiles it. Fails with Failure::Syntax and the core's record
// when the core rejects the text; kind failures that the core lets through ("%%NOT%% 1") are
// evaluation failures, so the program still compiles.
CEXPR_EVAL_API Result<Program> Compile(std::string_view text);

// The variables a project declares, each by its full name, prefix included: what Compile checks a
// text against. The prefix fixes a variable's kind, as it does in a text, so the name is all a
// declaration needs. Immutable; copies share it, and any number of threads may compile against
// one at once.
class CEXPR_EVAL_API Declarations {
public:
    // None: every variable is undeclared.
    Declarations();
    // A name given twice counts once. std::invalid_argument for a name that does not start with
    // a variable prefix (LVF_ GVF_ LBB_ GBB_ LBT_ GBT_), which no text could use.
    Declarations(std::initializer_list<std::string_view> names);
    explicit Declarations(const std::vector<std::string>& names);
    Declarations(const Declarations& other) noexcept;
    Declarations(Declarations&& other) noexcept;
    Declarations& operator=(const Declarations& other) noexcept;
    Declarations& operator=(Declarations&& other) noexcept;
    ~Declarations();

    std::size_t size() const noexcept;
    bool contains(std::string_view name) const noexcept;

    struct Data;

private:
    friend struct detail::Reader;
    template <class Names>
    void Declare(const Names& names);
    std::shared_ptr<const Data> m_Data;
};

// Compile against declarations: a text that uses a variable they do not declare fails to compile
// with Failure::UnknownVariable at the first use of such a variable (its token's index and span),
// the closest declared name of the same kind in the message when one is close ("LVF_sped is not
// a declared variable; did you mean LVF_speed?"), so that a host learns it once, not at each
// evaluation. A syntax error comes first, with the core's record; the token read past a complete
// expression is not part of it and is not checked. Otherwise the same as Compile(text).
CEXPR_EVAL_API Result<Program> Compile(std::string_view text, const Declarations& declared);

// Compile, then Evaluate: cexpr_eval::Evaluate("1") and cexpr_eval::Evaluate(text, {...}) take a
// map, or a resolver.
CEXPR_EVAL_API Result<Value> Evaluate(std::string_view text, const Variables& variables = {});
namespace detail {
CEXPR_EVAL_API Result<Value> EvaluateWith(std::string_view text, const Resolver& resolver);
} // namespace detail
template <class F, std::enable_if_t<detail::kIsResolver<F>, int> = 0>
Result<Value> Evaluate(std::string_view text, const F& resolver) {
    if constexpr (std::is_same_v<F, Resolver>) {
        return detail::EvaluateWith(text, resolver);
    } else {
        return detail::EvaluateWith(text, Resolver(resolver));
    }
}

} // namespace cexpr_eval

#endif
