// The evaluator's differential check against the reference parser and the plain evaluator of the
// tests.
//
// SPDX-License-Identifier: MIT
#include "eval_check.h"

#include "support/plain_evaluator.h"
#include "support/reference_parser.h"

#include <cexpr_eval.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cexpr_fuzz {

namespace {

// Prints the text as the body of a C string literal, so that it can be pasted back into source,
// and then aborts. Quotes, backslashes and bytes outside printable ASCII go out as hex escapes.
[[noreturn]] void Fail(const std::string& text, unsigned seed, const std::string& what) {
    std::fprintf(stderr, "cexpr fuzz check failed: %s\n  seed %u, text (%zu bytes): \"",
                 what.c_str(), seed, text.size());
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            std::fputc(c, stderr);
        } else {
            // The two quotes close and reopen the literal, because a hex escape in C takes in
            // every hex digit that follows it. The byte 0xff followed by the letter a prints as
            // \xff""a, which stays two characters.
            std::fprintf(stderr, "\\x%02x\"\"", c);
        }
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

// What a variable is bound to, picked by the seed and the variable's place.
std::optional<cexpr_plain::Value> Pick(unsigned seed, std::size_t index, bool text) {
    // Each variable takes three bits of the seed, and the index wraps at ten so that the shift
    // stays at 27 or below; the eleventh variable therefore repeats the choice of the first. With
    // seed 0x9E3779B9 the low byte is 10111001 in binary, so variable 0 gets choice 1 and variable
    // 1 gets choice 7.
    const unsigned choice = (seed >> (3 * (index % 10))) % 8;
    const double inf = std::numeric_limits<double>::infinity();
    if (text) {
        // Six entries serve choices 0 to 5. Choices 6 and 7 must keep their own cases below, or
        // the default branch would index past the end.
        const char* const texts[] = {"", "a", "b", "ab", "\xff", "1"};
        switch (choice) {
        case 6:
            return cexpr_plain::Value(1.0); // the wrong kind
        case 7:
            return std::nullopt;
        default:
            return cexpr_plain::Value(std::string(texts[choice]));
        }
    }
    const double numbers[] = {0, 1, 2.5, -3, 0.5, 1e300, inf, std::nan("")};
    // Choice 7 has three outcomes for a numeric variable, told apart by the two lowest seed bits:
    // an even seed falls through to NaN, low bits 11 bind a text (the wrong kind), and low bits 01
    // leave the variable unbound.
    if (choice == 7 && (seed & 1) != 0) {
        return (seed & 2) != 0 ? std::optional<cexpr_plain::Value>(std::string("x")) : std::nullopt;
    }
    return cexpr_plain::Value(numbers[choice]);
}

// Tries number, then text, and takes what remains as a truth value; std::get throws if the variant
// holds anything else.
cexpr_eval::Value ToValue(const cexpr_plain::Value& v) {
    if (const double* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const std::string* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return std::get<bool>(v);
}

bool Same(const cexpr_eval::Value& mine, const cexpr_plain::Value& plain) {
    return mine == ToValue(plain);
}

// Renders a result for messages and also serves as the comparison key between two results: equal
// strings mean the same value text or the same failure message. Token and span are not part of it,
// so CheckExplanation compares those separately.
std::string Show(const cexpr_eval::Result<cexpr_eval::Value>& r) {
    return r ? "value " + cexpr_eval::to_string(*r) : "failure '" + r.error().message + "'";
}

// Texts up to this length also have each computed sub-expression evaluated on its own.
constexpr std::size_t kSubExpressionBytes = 512;

bool IsLogical(C_Expr_Tokens token) {
    return token == TOKEN_AND || token == TOKEN_OR || token == TOKEN_XOR;
}

// An explanation of the program with the variables against what Evaluate gave: the same result,
// the failure at the failed part, every part computed only after its operands, the deciding
// operands of each logical operator, and (for short texts) each computed part's value equal to
// what its own extent, evaluated alone, gives.
void CheckExplanation(const std::string& text, unsigned seed,
                      const cexpr_eval::Explanation& explained,
                      const cexpr_eval::Result<cexpr_eval::Value>& evaluated,
                      const cexpr_eval::Variables& variables, const char* form) {
    const std::string where = std::string(" (") + form + ")";
    if (Show(explained.result()) != Show(evaluated)) {
        Fail(text, seed,
             "Explain gave " + Show(explained.result()) + ", Evaluate " + Show(evaluated) + where);
    }
    // Reading the explanation's error is valid here: the rendered results matched above, and a
    // value and a failure start with different words, so both sides failed.
    if (!evaluated && (explained.result().error().token != evaluated.error().token ||
                       explained.result().error().span.start != evaluated.error().span.start ||
                       explained.result().error().span.end != evaluated.error().span.end)) {
        Fail(text, seed, "Explain failed at another token than Evaluate" + where);
    }
    const std::vector<cexpr_eval::Part>& parts = explained.parts();
    const int failed = explained.failed();
    // The first test catches a failed index that contradicts the result: index 2 beside a value,
    // or -1 beside a failure. Past it, the index is used on the parts only when it is not
    // negative.
    if ((failed >= 0) == evaluated.has_value() ||
        (failed >= 0 &&
         (parts[static_cast<std::size_t>(failed)].token != evaluated.error().token ||
          parts[static_cast<std::size_t>(failed)].outcome != cexpr_eval::Outcome::Failed))) {
        Fail(text, seed, "the failed part is not the failure's token" + where);
    }
    // A negative root is accepted only when the evaluation failed.
    if (evaluated && (explained.root() < 0 ||
                      parts[static_cast<std::size_t>(explained.root())].value() != *evaluated)) {
        Fail(text, seed, "the root's value is not the result" + where);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const cexpr_eval::Part& p = parts[i];
        // Token indices must rise strictly, so two parts with the same token are rejected as well.
        if (i > 0 && parts[i - 1].token >= p.token) {
            Fail(text, seed, "the parts are not in text order" + where);
        }
        if (p.outcome == cexpr_eval::Outcome::Failed && static_cast<int>(i) != failed) {
            Fail(text, seed, "a second failed part" + where);
        }
        const bool computed = p.outcome == cexpr_eval::Outcome::Computed;
        // Operands are indices into the parts, negative when absent. Both are tested, so a
        // computed AND or OR must have both sides computed even when one side settles the result.
        for (const int operand : {p.left, p.right}) {
            if (operand >= 0 && computed &&
                parts[static_cast<std::size_t>(operand)].outcome != cexpr_eval::Outcome::Computed) {
                Fail(text, seed, "a part computed before its operand" + where);
            }
        }
        bool decides = false;
        if (p.parent >= 0) {
            const cexpr_eval::Part& parent = parts[static_cast<std::size_t>(p.parent)];
            if (parent.role == cexpr_eval::Role::Operator && IsLogical(parent.type) &&
                parent.outcome == cexpr_eval::Outcome::Computed) {
                // Under XOR both operands decide. Under AND an operand decides if it is false or
                // the result is true: for true AND false only the right one does, for true AND
                // true both do. OR mirrors this: for true OR false only the left one decides, for
                // false OR false both do.
                decides = parent.type == TOKEN_XOR ||
                          (parent.type == TOKEN_AND ? !p.truth || parent.truth
                                                    : p.truth || !parent.truth);
            }
        }
        // The flag is compared both ways, so a part that is not an operand of a computed logical
        // operator must not be marked.
        if (p.decided != decides) {
            Fail(text, seed, "part " + std::to_string(i) + " decided wrongly" + where);
        }
        // Each remaining part is compiled afresh from its own text, and nested extents overlap, so
        // the work grows much faster than the text; the length limit keeps it small.
        if (!computed || text.size() > kSubExpressionBytes ||
            (p.kind == cexpr_eval::Kind::Number && std::isnan(p.number))) {
            continue;
        }
        const std::string alone =
            text.substr(static_cast<std::size_t>(p.extent.start),
                        static_cast<std::size_t>(p.extent.end - p.extent.start));
        const cexpr_eval::Result<cexpr_eval::Program> own = cexpr_eval::Compile(alone);
        // An extent that does not compile by itself is passed over, not reported.
        if (!own) {
            continue;
        }
        const cexpr_eval::Result<cexpr_eval::Value> value = own->Evaluate(variables);
        if (!value || *value != p.value()) {
            Fail(text, seed,
                 "part " + std::to_string(i) + " is " + cexpr_eval::to_string(p.value()) +
                     ", its text alone gives " + Show(value) + where);
        }
    }
}

} // namespace

void CheckEvaluation(const std::string& text, unsigned seed) {
    // Compiling comes before the length test, so longer texts still exercise the compiler; only
    // the comparisons are left out for them.
    const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(text);
    if (text.size() > g_EvalMaxBytes) {
        return;
    }
    const cexpr_test::reference::Outcome reference = cexpr_test::reference::Run(text);
    if (!program) {
        const cexpr_eval::Error& e = program.error();
        if (e.failure != cexpr_eval::Failure::Syntax || e.code != reference.code ||
            e.position != reference.position) {
            Fail(text, seed,
                 "compile failure " + std::to_string(e.code) + " at " + std::to_string(e.position) +
                     ", reference " + std::to_string(reference.code) + " at " +
                     std::to_string(reference.position));
        }
        // An empty span is allowed here, unlike for evaluation failures: in an empty text, 0 to 0
        // is the only span that passes.
        if (e.span.start < 0 || e.span.start > e.span.end ||
            e.span.end > static_cast<int>(text.size())) {
            Fail(text, seed, "compile failure span outside the text");
        }
        return;
    }
    if (reference.code != 0) {
        Fail(text, seed, "compiled a text the reference rejects");
    }

    // The same picks are stored in three shapes: a map for the plain evaluator, a map for the
    // program, and a list ordered as the program's variables.
    std::map<std::string, cexpr_plain::Value> plainVariables;
    cexpr_eval::Variables variables;
    std::vector<cexpr_eval::Value> list;
    bool listComplete = true;
    const std::vector<cexpr_eval::Variable>& used = program->Variables();
    for (std::size_t i = 0; i < used.size(); ++i) {
        const std::optional<cexpr_plain::Value> v =
            Pick(seed, i, used[i].kind == cexpr_eval::Kind::Text);
        if (v) {
            plainVariables[used[i].name] = *v;
            variables[used[i].name] = ToValue(*v);
            // One unbound variable, even the last, turns off the list checks for this run; later
            // values would otherwise slide into the wrong positions.
            if (listComplete) {
                list.push_back(ToValue(*v));
            }
        } else {
            // A list cannot leave a variable out but at its end.
            listComplete = false;
        }
    }

    // The plain evaluator works from the reference parser's tokens, so its answer does not depend
    // on the compiled program.
    const std::optional<cexpr_plain::Value> plain =
        cexpr_plain::Evaluate(reference.tokens, plainVariables);
    const cexpr_eval::Result<cexpr_eval::Value> mine = program->Evaluate(variables);
    // Once both sides are known to agree on having a value, testing the plain one is enough to
    // dereference both.
    if (mine.has_value() != plain.has_value() || (plain && !Same(*mine, *plain))) {
        Fail(text, seed,
             "evaluation gave " + Show(mine) + ", the plain evaluator " +
                 (plain ? "a value " + cexpr_eval::to_string(ToValue(*plain)) : "a failure"));
    }
    if (!mine) {
        const cexpr_eval::Error& e = mine.error();
        // The token must index the reference's token list, and the span must cover at least one
        // byte.
        if (e.failure == cexpr_eval::Failure::Syntax || e.token < 0 ||
            e.token >= static_cast<int>(reference.tokens.size()) || e.span.start < 0 ||
            e.span.start >= e.span.end || e.span.end > static_cast<int>(text.size()) ||
            e.message.empty()) {
            Fail(text, seed, "evaluation failure without a token inside the text");
        }
    }

    const cexpr_eval::Result<cexpr_eval::Value> byResolver = program->Evaluate(
        cexpr_eval::Resolver([&](std::string_view name) -> std::optional<cexpr_eval::Value> {
            const auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        }));
    // Failure messages are compared too, so an unbound variable must be reported in the same words
    // from a resolver as from a map.
    if (Show(byResolver) != Show(mine)) {
        Fail(text, seed, "a resolver gave " + Show(byResolver) + ", a map " + Show(mine));
    }
    if (listComplete) {
        const cexpr_eval::Result<cexpr_eval::Value> byList = program->Evaluate(list);
        if (Show(byList) != Show(mine)) {
            Fail(text, seed, "a list gave " + Show(byList) + ", a map " + Show(mine));
        }
    }

    // Explained, in every form: the result is Evaluate's, and a resolver is asked for the same
    // names in the same order.
    CheckExplanation(text, seed, program->Explain(variables), mine, variables, "map");
    // The first list records the names Evaluate asks for, the second those Explain asks for.
    // Repeated requests are kept, so asking twice for a name in only one of them counts as a
    // difference.
    std::vector<std::string> asked[2];
    for (std::vector<std::string>& names : asked) {
        const auto recording = [&](std::string_view name) -> std::optional<cexpr_eval::Value> {
            names.emplace_back(name);
            const auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        if (&names == &asked[0]) {
            (void)program->Evaluate(recording);
        } else {
            CheckExplanation(text, seed, program->Explain(recording), mine, variables, "resolver");
        }
    }
    if (asked[0] != asked[1]) {
        Fail(text, seed, "Explain asked the resolver otherwise than Evaluate");
    }
    if (listComplete) {
        CheckExplanation(text, seed, program->Explain(list), program->Evaluate(list), variables,
                         "list");
    }
    // Bindings are set by position in the program's variable list, and unbound variables are left
    // unset.
    cexpr_eval::Bindings bindings(*program);
    for (std::size_t i = 0; i < used.size(); ++i) {
        const auto found = variables.find(used[i].name);
        if (found == variables.end()) {
            continue;
        }
        const cexpr_eval::Value& v = found->second;
        // The setter follows the kind of the value, not of the variable, so values of the wrong
        // kind reach the program here as well: a text variable picked as 1.0 goes through
        // SetNumber.
        if (v.is_number()) {
            bindings.SetNumber(i, v.number());
        } else if (v.is_text()) {
            bindings.SetText(i, v.text());
        } else {
            bindings.SetTruth(i, v.truth());
        }
    }
    CheckExplanation(text, seed, program->Explain(bindings), program->Evaluate(bindings), variables,
                     "bindings");
}

} // namespace cexpr_fuzz
