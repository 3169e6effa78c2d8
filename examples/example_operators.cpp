// What each operator of the example evaluator computes. Every operand has been computed before the
// operator applies (there is no short-circuit), and an operand of a kind the operator does not
// take is a failure rather than a conversion.
#include "example_operators.h"

#include <cmath>
#include <utility>

namespace cexpr_example {

namespace {

// Indexed by the token's numeric value, so the order must match the enum, and the list must reach
// TOKEN_CBRA, the upper bound that KeywordOf checks.
const char* const kKeywords[] = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                 "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                 "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};

Applied Computed(Value value) {
    Applied a;
    a.value = std::move(value);
    return a;
}

Applied Fail(Applied::Fault fault, std::string message) {
    Applied a;
    a.fault = fault;
    a.message = std::move(message);
    return a;
}

std::string Written(C_Expr_Tokens op) {
    return std::string("%%") + KeywordOf(op) + "%%";
}

Applied WrongKinds(C_Expr_Tokens op, const char* needs, const Value& left, const Value& right) {
    return Fail(Applied::Fault::WrongKind, Written(op) + " needs " + needs + ", not " +
                                               DescribeKind(KindOf(left)) + " and " +
                                               DescribeKind(KindOf(right)));
}

// Expects two numbers, already checked by ApplyBinary, and a token of level 5 or 6.
Applied Arithmetic(C_Expr_Tokens op, double a, double b) {
    switch (op) {
    case TOKEN_MULT:
        return Computed(a * b);
    case TOKEN_DIV:
        // Also catches -0.0, which compares equal to 0, so the division cannot yield an infinity
        // from a zero divisor.
        if (b == 0) {
            return Fail(Applied::Fault::DivisionByZero, "division by zero in %%DIV%%");
        }
        return Computed(a / b);
    case TOKEN_IMULT:
        // Each operand loses its fraction before the product: 2.9 IMULT 3.9 is 2 * 3 = 6, not 11.
        return Computed(std::trunc(a) * std::trunc(b));
    case TOKEN_IDIV:
        // Tests the truncated divisor, so dividing by 0.5 fails here although DIV accepts it.
        if (std::trunc(b) == 0) {
            return Fail(Applied::Fault::DivisionByZero,
                        "division by zero in %%IDIV%% (the divisor " + FormatNumber(b) +
                            " is 0 as an integer)");
        }
        // Truncates the operands and then the quotient, towards zero: -7.5 IDIV 2 is -7 / 2 =
        // -3.5, which gives -3.
        return Computed(std::trunc(std::trunc(a) / std::trunc(b)));
    case TOKEN_MOD:
        if (b == 0) {
            return Fail(Applied::Fault::DivisionByZero, "division by zero in %%MOD%%");
        }
        // Unlike IDIV, this keeps fractions, and the result takes the sign of the left operand:
        // 5.5 MOD 2 is 1.5 and -7 MOD 3 is -1.
        return Computed(std::fmod(a, b));
    case TOKEN_ADD:
        return Computed(a + b);
    case TOKEN_SUB:
        return Computed(a - b);
    default:
        return Computed(0.0);
    }
}

// Shared by numbers and texts; the default case is GE. If a number is NaN, DIFF is true and the
// other comparisons are false.
template <typename T>
bool Compare(C_Expr_Tokens op, const T& a, const T& b) {
    switch (op) {
    case TOKEN_EQU:
        return a == b;
    case TOKEN_DIFF:
        return a != b;
    case TOKEN_GT:
        return a > b;
    case TOKEN_LT:
        return a < b;
    case TOKEN_LE:
        return a <= b;
    default:
        return a >= b;
    }
}

// The default case is XOR, which for two truth values is the same as being unequal.
bool Combine(C_Expr_Tokens op, bool a, bool b) {
    switch (op) {
    case TOKEN_AND:
        return a && b;
    case TOKEN_OR:
        return a || b;
    default:
        return a != b;
    }
}

} // namespace

// PushBinary compares these levels to decide what applies first, and ApplyBinary uses them to
// choose the operand kinds: 5 and up for arithmetic, 4 for comparisons, below that for truth
// values. Renumbering them means changing ApplyBinary as well. Brackets have no level, so callers
// must check before using the result.
std::optional<int> LevelOf(C_Expr_Tokens token) {
    switch (token) {
    case TOKEN_MULT:
    case TOKEN_DIV:
    case TOKEN_IMULT:
    case TOKEN_IDIV:
    case TOKEN_MOD:
        return 6;
    case TOKEN_ADD:
    case TOKEN_SUB:
        return 5;
    case TOKEN_EQU:
    case TOKEN_DIFF:
    case TOKEN_GT:
    case TOKEN_LT:
    case TOKEN_LE:
    case TOKEN_GE:
        return 4;
    case TOKEN_NOT:
        return 3;
    case TOKEN_AND:
        return 2;
    case TOKEN_XOR:
        return 1;
    case TOKEN_OR:
        return 0;
    default:
        return std::nullopt;
    }
}

const char* KeywordOf(C_Expr_Tokens token) {
    const int index = static_cast<int>(token);
    // Checks both ends of the table and gives "" rather than null, so the result can be joined to
    // a string directly.
    return index >= 0 && index <= TOKEN_CBRA ? kKeywords[index] : "";
}

// Checks the kinds before each std::get, which would throw on a mismatch. Neither operand is
// converted to make an operator fit, except that a number is written out when ADD joins it to a
// text.
Applied ApplyBinary(C_Expr_Tokens op, const Value& left, const Value& right) {
    const Kind l = KindOf(left);
    const Kind r = KindOf(right);
    const int level = LevelOf(op).value_or(-1);
    // Has to come before the arithmetic branch, which would reject the text. At least one side
    // must be a text, so 1 ADD 2 still goes on to give 3, and a truth value on either side falls
    // through to the failure below.
    if (op == TOKEN_ADD && (l == Kind::Text || r == Kind::Text) && l != Kind::Truth &&
        r != Kind::Truth) {
        return Computed(FormatValue(left) + FormatValue(right));
    }
    if (level >= 5) {
        if (l != Kind::Number || r != Kind::Number) {
            // Only ADD accepts a text, so only its message offers one.
            return WrongKinds(op, op == TOKEN_ADD ? "two numbers or a text" : "two numbers", left,
                              right);
        }
        return Arithmetic(op, std::get<double>(left), std::get<double>(right));
    }
    // Mixed kinds fail even for EQU and DIFF, and two truth values cannot be compared either; XOR
    // tells whether those differ.
    if (level == 4) {
        if (l == Kind::Number && r == Kind::Number) {
            return Computed(Compare(op, std::get<double>(left), std::get<double>(right)));
        }
        if (l == Kind::Text && r == Kind::Text) {
            // Texts compare byte by byte, each byte unsigned.
            return Computed(Compare(op, std::get<std::string>(left), std::get<std::string>(right)));
        }
        return WrongKinds(op, "two numbers or two texts", left, right);
    }
    // Both sides must be truth values even when one would settle the result: false AND 1 is a
    // failure, not false.
    if (l != Kind::Truth || r != Kind::Truth) {
        return WrongKinds(op, "two truth values", left, right);
    }
    return Computed(Combine(op, std::get<bool>(left), std::get<bool>(right)));
}

// Takes truth values only, so NOT 0 fails and does not count zero as false.
Applied ApplyNot(const Value& operand) {
    if (KindOf(operand) != Kind::Truth) {
        return Fail(Applied::Fault::WrongKind, std::string("%%NOT%% needs a truth value, not ") +
                                                   DescribeKind(KindOf(operand)));
    }
    return Computed(!std::get<bool>(operand));
}

} // namespace cexpr_example
