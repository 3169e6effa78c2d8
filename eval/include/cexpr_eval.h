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
// conversion.
//
// A complete expression followed by more text ("1 2") is well formed for the core, which reads
// the one token past the end and nothing after it. It compiles, and every evaluation of it fails
// with Failure::LeftoverTokens at that token, unless an earlier step fails first.
//
// Programs are immutable values that hold no reference to the text: copies share their data, and
// any number of threads may evaluate one program at once. Failures are values. The only
// exceptions are std::bad_alloc, the core's std::length_error for a text longer than INT_MAX
// bytes, and whatever a host's resolver throws, which passes through and leaves the program as it
// was. No call recurses on the depth of a text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_H
#define CEXPR_EVAL_H

#include <cexpr.h>

#include <cstddef>
#include <functional>
#include <map>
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

// A number (double), a text (bytes) or a truth value. Reading it as another kind than it holds
// throws std::bad_variant_access, as std::get does.
class CEXPR_EVAL_API Value {
public:
    Value() noexcept = default; // the number 0
    Value(double number) noexcept : m_Number(number) {}
    // Any arithmetic type but bool is a number, so that Value(3) needs no cast.
    template <class T,
              std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T number) noexcept : m_Number(static_cast<double>(number)) {}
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

    // Plain members rather than a std::variant: moving and destroying a value then need no
    // dispatch on its kind, which an evaluation's result would pay each time.
    Kind m_Kind = Kind::Number;
    bool m_Truth = false;
    double m_Number = 0;
    std::string m_Text;
};

// The shortest text that reads back as the same double, in plain decimal from 1e-7 up to (not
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
    UnknownVariable, // no value for a variable the evaluation needs
    DivisionByZero,  // DIV or MOD by 0, IDIV by a divisor whose integer part is 0
    WrongKind,       // an operand of a kind its operator does not take ("%%NOT%% 1"), or a
                     // variable whose value is not of the kind its prefix names
    LeftoverTokens,  // a token after a complete expression ("1 2")
    NotANumber       // the result, or a number joined into a text, is NaN
};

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

// A value or an error, after std::expected. value() and error() throw std::bad_optional_access
// when the result holds the other; operator* and operator-> need a value.
template <class T>
class Result {
public:
    Result(T value) : m_Value(std::move(value)) {}
    Result(Error error) : m_Error(std::move(error)) {}
    // The value made in place from the arguments.
    template <class... Args>
    explicit Result(std::in_place_t, Args&&... args)
        : m_Value(std::in_place, std::forward<Args>(args)...) {}

    bool has_value() const noexcept { return m_Value.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }
    const T& value() const& { return m_Value.value(); }
    T& value() & { return m_Value.value(); }
    T&& value() && { return std::move(m_Value).value(); }
    const T& operator*() const& { return *m_Value; }
    T& operator*() & { return *m_Value; }
    const T* operator->() const { return &*m_Value; }
    T* operator->() { return &*m_Value; }
    const Error& error() const { return m_Error.value(); }

private:
    std::optional<T> m_Value;
    std::optional<Error> m_Error;
};

// Variables by full name, prefix included ("LVF_speed"). A numeric prefix (LVF_, GVF_, LBB_,
// GBB_) needs a number and a text prefix (LBT_, GBT_) a text; any other value fails as WrongKind
// where the variable is used.
using Variables = std::map<std::string, Value, std::less<>>;
// A host's own store: called with the full name each time the evaluation uses a variable;
// nothing means unknown. What it throws passes through Evaluate.
using Resolver = std::function<std::optional<Value>(std::string_view name)>;

// A variable of a program, in order of first use.
struct Variable {
    std::string name; // full name, prefix included
    Kind kind;        // what its prefix needs: Kind::Number or Kind::Text
};

class CEXPR_EVAL_API Program {
public:
    // The variables the text uses, each once, in order of first use (the token read past a
    // complete expression does not count).
    const std::vector<Variable>& Variables() const noexcept;

    // With no variables at all.
    Result<Value> Evaluate() const;
    Result<Value> Evaluate(const cexpr_eval::Variables& variables) const;
    Result<Value> Evaluate(const Resolver& resolver) const;
    // Values in the order of Variables(), for hosts that evaluate one program against many rows:
    // no name is looked up. A variable whose index is past the end is unknown.
    Result<Value> Evaluate(const std::vector<Value>& values) const;

    struct Data;

private:
    explicit Program(std::shared_ptr<const Data> data) noexcept : m_Data(std::move(data)) {}
    friend CEXPR_EVAL_API Result<Program> Compile(std::string_view text);

    std::shared_ptr<const Data> m_Data;
};

// Checks the text with the core and compiles it. Fails with Failure::Syntax and the core's record
// when the core rejects the text; kind failures that the core lets through ("%%NOT%% 1") are
// evaluation failures, so the program still compiles.
CEXPR_EVAL_API Result<Program> Compile(std::string_view text);

// Compile, then Evaluate.
CEXPR_EVAL_API Result<Value> Evaluate(std::string_view text, const Variables& variables = {});
CEXPR_EVAL_API Result<Value> Evaluate(std::string_view text, const Resolver& resolver);

} // namespace cexpr_eval

#endif
