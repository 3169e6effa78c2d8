// The plain evaluator. Every failure (unknown variable, wrong kind, division by zero, NaN, tokens
// left over) makes the whole evaluation fail; which one came first does not matter here.
//
// SPDX-License-Identifier: MIT
#include "support/plain_evaluator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace cexpr_plain {

namespace {

// Computes an expression's value straight from its token list by precedence climbing, with no tree
// in between. Evaluate runs a Parser once: Expression takes operands from Unary and combines them
// through Apply, while Unary calls back into Expression for NOT and for brackets. All of them
// advance one shared cursor, so each must leave it just past what it consumed. An empty optional
// at any depth is passed straight up and fails the whole evaluation. Format turns numbers into
// text where Apply joins them to a text.
const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};

// Binding strength, higher being tighter: OR 0, XOR 1, AND 2, comparisons 4, addition 5,
// multiplication 6. The range checks rely on the enumerators being declared in that order,
// tightest first. Whatever is no binary operator gets -1, below every minLevel, and so ends an
// Expression.
int Level(C_Expr_Tokens t) {
    if (t <= TOKEN_MOD) {
        return 6;
    }
    if (t <= TOKEN_SUB) {
        return 5;
    }
    if (t <= TOKEN_GE) {
        return 4;
    }
    switch (t) {
    case TOKEN_AND:
        return 2;
    case TOKEN_XOR:
        return 1;
    case TOKEN_OR:
        return 0;
    default:
        return -1;
    }
}

// Keeps references to the caller's tokens and variables, so both must outlive it. The cursor is
// never reset: one object serves one Run.
class Parser {
public:
    Parser(const std::vector<cexpr_test::Token>& tokens,
           const std::map<std::string, Value>& variables)
        : m_Tokens(tokens), m_Variables(variables) {}

    std::optional<Value> Run() {
        std::optional<Value> v = Expression(0);
        // Tokens left over, such as a second operand with no operator before it, make the whole
        // text fail even though its beginning had a value.
        if (!v || m_Next != m_Tokens.size()) {
            return std::nullopt;
        }
        // Only a final NaN fails here. One that arises midway may still be consumed by a
        // comparison, which gives a truth value.
        if (std::holds_alternative<double>(*v) && std::isnan(std::get<double>(*v))) {
            return std::nullopt;
        }
        return v;
    }

private:
    const cexpr_test::Token* Peek() const {
        return m_Next < m_Tokens.size() ? &m_Tokens[m_Next] : nullptr;
    }

    // Reads one operand, then folds in operators of at least minLevel. Both sides are computed
    // before Apply runs, so AND and OR do not short-circuit: a failure on the right fails the
    // whole even if the left side already decides.
    std::optional<Value> Expression(int minLevel) {
        std::optional<Value> left = Unary();
        if (!left) {
            return std::nullopt;
        }
        for (;;) {
            const cexpr_test::Token* t = Peek();
            if (t == nullptr || Level(t->token) < minLevel) {
                return left;
            }
            ++m_Next;
            // Asking for one level more makes equal operators group to the left: in 8 - 3 - 2 the
            // right side is just 3, giving 5 and then 3. In 1 + 2 * 3 the right side takes 2 * 3
            // first.
            std::optional<Value> right = Expression(Level(t->token) + 1);
            if (!right) {
                return std::nullopt;
            }
            left = Apply(t->token, *left, *right);
            if (!left) {
                return std::nullopt;
            }
        }
    }

    std::optional<Value> Unary() {
        const cexpr_test::Token* t = Peek();
        if (t == nullptr) {
            return std::nullopt;
        }
        ++m_Next;
        switch (t->token) {
        case TOKEN_NOT: {
            // NOT takes what binds tighter than AND: comparisons and arithmetic.
            std::optional<Value> v = Expression(4);
            // NOT a = b therefore negates the comparison, while NOT a AND b negates only a.
            // Anything but a truth value fails.
            if (!v || !std::holds_alternative<bool>(*v)) {
                return std::nullopt;
            }
            return Value(!std::get<bool>(*v));
        }
        case TOKEN_OBRA: {
            // Starts again at the loosest level; the closing bracket has level -1, so it stops the
            // inner expression and is left for the check below.
            std::optional<Value> v = Expression(0);
            const cexpr_test::Token* close = Peek();
            if (!v || close == nullptr || close->token != TOKEN_CBRA) {
                return std::nullopt;
            }
            ++m_Next;
            return v;
        }
        case TOKEN_NUMBER:
            return Value(std::strtod(t->text.c_str(), nullptr));
        case TOKEN_TEXT:
            return Value(t->text);
        case TOKEN_NUMVAR:
        case TOKEN_TEXTVAR: {
            // varType indexes kPrefixes directly, so the order of that table must follow the
            // values of varType.
            const auto found = m_Variables.find(kPrefixes[t->varType] + t->text);
            if (found == m_Variables.end()) {
                return std::nullopt;
            }
            const bool number = std::holds_alternative<double>(found->second);
            const bool text = std::holds_alternative<std::string>(found->second);
            // A variable holding a truth value fits neither token and fails under both.
            if ((t->token == TOKEN_NUMVAR && !number) || (t->token == TOKEN_TEXTVAR && !text)) {
                return std::nullopt;
            }
            return found->second;
        }
        default:
            return std::nullopt;
        }
    }

    static std::optional<Value> Apply(C_Expr_Tokens op, const Value& l, const Value& r) {
        const bool ln = std::holds_alternative<double>(l);
        const bool rn = std::holds_alternative<double>(r);
        const bool lt = std::holds_alternative<std::string>(l);
        const bool rt = std::holds_alternative<std::string>(r);
        // Must come before the arithmetic branch, which would reject texts. One side has to be a
        // text and the other a text or a number: "a" and 3.5 give "a3.5". A truth value falls
        // through and fails below.
        if (op == TOKEN_ADD && (lt || rt) && (ln || lt) && (rn || rt)) {
            if ((ln && std::isnan(std::get<double>(l))) ||
                (rn && std::isnan(std::get<double>(r)))) {
                return std::nullopt;
            }
            return Value((ln ? Format(std::get<double>(l)) : std::get<std::string>(l)) +
                         (rn ? Format(std::get<double>(r)) : std::get<std::string>(r)));
        }
        if (Level(op) >= 5) {
            if (!ln || !rn) {
                return std::nullopt;
            }
            const double a = std::get<double>(l);
            const double b = std::get<double>(r);
            switch (op) {
            case TOKEN_MULT:
                return Value(a * b);
            case TOKEN_DIV:
                return b == 0 ? std::nullopt : std::optional<Value>(a / b);
            case TOKEN_IMULT:
                return Value(std::trunc(a) * std::trunc(b));
            case TOKEN_IDIV:
                // The divisor is tested after truncation, so 0.5 counts as zero and fails.
                // Otherwise 7.9 by 2.9 becomes 7 / 2 = 3.5, truncated to 3.
                return std::trunc(b) == 0
                           ? std::nullopt
                           : std::optional<Value>(std::trunc(std::trunc(a) / std::trunc(b)));
            case TOKEN_MOD:
                // fmod keeps fractions and takes the sign of the left side: 5.5 by 2 gives 1.5,
                // and -7 by 3 gives -1.
                return b == 0 ? std::nullopt : std::optional<Value>(std::fmod(a, b));
            case TOKEN_ADD:
                return Value(a + b);
            default:
                return Value(a - b);
            }
        }
        if (Level(op) == 4) {
            int c = 0;
            if (ln && rn) {
                const double a = std::get<double>(l);
                const double b = std::get<double>(r);
                // NaN compares unordered: only DIFF holds.
                if (std::isnan(a) || std::isnan(b)) {
                    return Value(op == TOKEN_DIFF);
                }
                c = a < b ? -1 : a > b ? 1 : 0;
            } else if (lt && rt) {
                const std::string& a = std::get<std::string>(l);
                const std::string& b = std::get<std::string>(r);
                for (std::size_t i = 0; c == 0 && i < a.size() && i < b.size(); ++i) {
                    // Bytes are compared unsigned, so those from 0x80 up sort after ASCII whether
                    // or not char is signed.
                    const auto x = static_cast<unsigned char>(a[i]);
                    const auto y = static_cast<unsigned char>(b[i]);
                    c = x < y ? -1 : x > y ? 1 : 0;
                }
                // With no difference in the common part, the shorter text sorts first: "ab" before
                // "abc".
                if (c == 0) {
                    c = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
                }
            } else {
                // Mixed kinds fail, and so do two truth values, even under EQU.
                return std::nullopt;
            }
            switch (op) {
            case TOKEN_EQU:
                return Value(c == 0);
            case TOKEN_DIFF:
                return Value(c != 0);
            case TOKEN_GT:
                return Value(c > 0);
            case TOKEN_LT:
                return Value(c < 0);
            case TOKEN_LE:
                return Value(c <= 0);
            default:
                return Value(c >= 0);
            }
        }
        if (!std::holds_alternative<bool>(l) || !std::holds_alternative<bool>(r)) {
            return std::nullopt;
        }
        const bool a = std::get<bool>(l);
        const bool b = std::get<bool>(r);
        return Value(op == TOKEN_AND ? a && b : op == TOKEN_OR ? a || b : a != b);
    }

    const std::vector<cexpr_test::Token>& m_Tokens;
    const std::map<std::string, Value>& m_Variables;
    std::size_t m_Next = 0;
};

} // namespace

std::optional<Value> Evaluate(const std::vector<cexpr_test::Token>& tokens,
                              const std::map<std::string, Value>& variables) {
    return Parser(tokens, variables).Run();
}

std::string Format(double number) {
    if (std::isnan(number)) {
        return "nan";
    }
    if (std::isinf(number)) {
        return number > 0 ? "inf" : "-inf";
    }
    // Catches negative zero too, which is written without its sign.
    if (number == 0) {
        return "0";
    }
    // The fewest significant digits that read back, from printf's scientific form.
    char buffer[64];
    // Precision p gives p + 1 digits, so the last pass has 17, enough for any double to read back.
    // 0.1 already stops at the first pass, with "1e-01".
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, std::fabs(number));
        if (std::strtod(buffer, nullptr) == std::fabs(number)) {
            break;
        }
    }
    std::string mantissa;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            mantissa += *p;
        }
    }
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') {
        mantissa.pop_back();
    }
    const int k = static_cast<int>(mantissa.size());
    // n is where the decimal point falls, counted from the first digit: 12.5 has mantissa "125"
    // and exponent 1, so n is 2.
    const int n = exponent + 1;
    std::string out = number < 0 ? "-" : "";
    // Whole numbers are padded with zeros: 1500 has digits "15" and n = 4, so two are added. 1e20
    // has n = 21 and stays plain, while 1e21 goes to the scientific form.
    if (k <= n && n <= 21) {
        out += mantissa + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += mantissa.substr(0, static_cast<std::size_t>(n)) + "." +
               mantissa.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00125 has digits "125" and n = -2, hence two zeros after the point. 1e-6 (n = -5) is
        // the smallest power of ten written this way.
        out += "0." + std::string(static_cast<std::size_t>(-n), '0') + mantissa;
    } else {
        out += mantissa.substr(0, 1);
        if (k > 1) {
            out += "." + mantissa.substr(1);
        }
        // Writing the exponent anew drops printf's padding: 1e-7 comes out as "1e-7", not "1e-07".
        out += (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    }
    return out;
}

} // namespace cexpr_plain
