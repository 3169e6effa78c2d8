// The checker: one pass over the variables the report lists, and only when one of them is
// unknown a pass over the tokens to place each use; then, for a well-formed text, a pass over its
// comparisons.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"

#include "operands.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace cexpr_declarations {

namespace {

bool IsVariable(C_Expr_Tokens token) {
    return token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR;
}

// A variable token's full name: the word without its delimiters.
std::string_view FullName(std::string_view text, const C_Expr_ReportedToken& t) {
    // Each delimiter is two bytes: %%LVF_speed%% at [0, 13) gives [2, 11), which is LVF_speed. The
    // result is a view into the text.
    return C_Expr_ParseReport::Slice(text, {t.span.start + 2, t.span.end - 2});
}

std::string Word(std::string_view content) {
    std::string out;
    // The four extra bytes are the two delimiters.
    out.reserve(content.size() + 4);
    out.append("%%").append(content).append("%%");
    return out;
}

// Goes through the tokens rather than the report's list of variables, because each use gets a
// finding with its own span. Stopping at count leaves out the token read past the expression.
void UnknownVariables(const C_Expr_ParseReport& report, std::string_view text,
                      const Declarations& declarations, std::size_t count, Severity severity,
                      std::vector<Diagnostic>& out) {
    // The message and replacement of each unknown name, made at its first use.
    struct Finding {
        std::string message;
        std::string replacement;
    };
    // The keys are views into the text, which the caller keeps alive, so no name is copied to look
    // it up.
    std::unordered_map<std::string_view, Finding> found;
    for (std::size_t i = 0; i < count; ++i) {
        const C_Expr_ReportedToken& t = report.tokens[i];
        if (!IsVariable(t.token)) {
            continue;
        }
        const std::string_view name = FullName(text, t);
        if (declarations.IsDeclared(name)) {
            continue;
        }
        auto at = found.find(name);
        if (at == found.end()) {
            Finding f;
            f.message.assign(name).append(" is not a declared variable");
            // For LVF_sped with LVF_speed declared, the message ends with "did you mean
            // LVF_speed?" and the replacement is %%LVF_speed%%, with delimiters because it takes
            // the place of the whole span. Without a suggestion the replacement stays empty.
            if (const auto suggestion = declarations.Suggest(name)) {
                const std::string_view closest = declarations.At(suggestion->index).Name();
                f.message.append("; did you mean ").append(closest).append("?");
                f.replacement = Word(closest);
            }
            at = found.emplace(name, std::move(f)).first;
        }
        // The strings are copied, not moved: a later use of the same name takes them from the map
        // again.
        out.push_back(
            {severity, Code::UnknownVariable, t.span, at->second.message, at->second.replacement});
    }
}

// The comparison at token `at`, when it is one that the check of values reads.
std::optional<TextComparison> TextComparisonAt(const std::vector<C_Expr_ReportedToken>& tokens,
                                               std::size_t at, std::size_t count) {
    static_assert(TOKEN_DIFF == TOKEN_EQU + 1, "EQU and DIFF are one range");
    // One test for both operators: EQU gives 0 and DIFF gives 1, while a token below EQU wraps to
    // a large unsigned number and is refused.
    if (static_cast<unsigned>(tokens[at].token - TOKEN_EQU) > 1u) {
        return std::nullopt;
    }
    std::size_t variable = detail::WholeLeftOperand(tokens, at);
    if (variable == detail::kNoOperand) {
        return std::nullopt;
    }
    // Unlike the left operand, this one lies ahead, so the search is given count as the end of the
    // expression.
    std::size_t literal = detail::WholeRightOperand(tokens, at, count);
    if (literal == detail::kNoOperand) {
        return std::nullopt;
    }
    // Puts a literal written first, as in %%auto%% %%EQU%% %%LBT_mode%%, into its own place. The
    // test below then refuses all other pairs: two literals, two variables, or a numeric operand.
    if (tokens[variable].token == TOKEN_TEXT) {
        std::swap(variable, literal);
    }
    if (tokens[variable].token != TOKEN_TEXTVAR || tokens[literal].token != TOKEN_TEXT) {
        return std::nullopt;
    }
    return TextComparison{variable, literal};
}

// Expects a well-formed text, since operands are found by grouping; Check calls it only then.
void UnknownValues(const C_Expr_ParseReport& report, std::string_view text,
                   const Declarations& declarations, std::size_t count, Severity severity,
                   std::vector<Diagnostic>& out) {
    const std::vector<C_Expr_ReportedToken>& tokens = report.tokens;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<TextComparison> comparison = TextComparisonAt(tokens, i, count);
        if (!comparison) {
            continue;
        }
        const C_Expr_ReportedToken& literal = tokens[comparison->literal];
        const std::optional<Variable> v =
            declarations.Find(FullName(text, tokens[comparison->variable]));
        // The value looked up is the literal's text, whereas the finding's span and message use
        // the literal as written.
        const std::string_view value = C_Expr_ParseReport::Slice(text, literal.text);
        // An undeclared variable already has its finding from UnknownVariables, and one that lists
        // no values accepts any text.
        if (!v || !v->HasValues() || v->HasValue(value)) {
            continue;
        }
        Diagnostic d{severity, Code::UnknownValue, literal.span, {}, {}};
        d.message.assign(C_Expr_ParseReport::Slice(text, literal.span))
            .append(" is not one of the values of ")
            .append(v->Name());
        // For %%LBT_mode%% %%EQU%% %%atuo%% with the values auto and manual, the span is [21, 29)
        // and the replacement is %%auto%%. When no value is close enough, the message ends without
        // a question.
        if (const auto closest = declarations.ClosestValue(*v, value)) {
            d.replacement = Word(*closest);
            d.message.append("; did you mean ").append(d.replacement).append("?");
        }
        out.push_back(std::move(d));
    }
}

void RequireTokens(const C_Expr_ParseReport& report) {
    // The two numbers also agree for a report that has no tokens at all, which therefore passes.
    if (report.tokens.size() != report.tokenCount) {
        throw std::invalid_argument(
            "cexpr declarations: the report must keep its tokens (C_Expr_ReportTokens::Keep)");
    }
}

// The tokens of the expression: the token read past a complete one is not part of it.
std::size_t ExpressionTokens(const C_Expr_ParseReport& report) {
    // endedAt is the index of the token read past the expression, so it equals the number of
    // tokens before it: with 3, tokens 0 to 2 are checked. A negative value means there is no such
    // token.
    return report.endedAt >= 0 ? static_cast<std::size_t>(report.endedAt) : report.tokens.size();
}

} // namespace

std::vector<Diagnostic> Check(const C_Expr_ParseReport& report, std::string_view text,
                              const Declarations& declarations, bool strict) {
    RequireTokens(report);
    // Either source of strictness is enough; passing false does not soften strict declarations.
    const Severity severity = strict || declarations.Strict() ? Severity::Error : Severity::Warning;
    const std::size_t count = ExpressionTokens(report);
    std::vector<Diagnostic> out;
    // The usual case ends here with one lookup per listed variable, and the tokens are not
    // searched for unknown names.
    const bool allDeclared = std::all_of(
        report.variables.begin(), report.variables.end(), [&](const C_Expr_ReportedVariable& v) {
            return declarations.IsDeclared(C_Expr_ParseReport::Slice(text, v.name));
        });
    if (!allDeclared) {
        UnknownVariables(report, text, declarations, count, severity, out);
    }
    // Marks where the variable findings end and the value findings begin, for the merge below.
    const std::size_t unknownVariables = out.size();
    if (report.Ok()) {
        UnknownValues(report, text, declarations, count, severity, out);
    }
    // A literal may stand before its variable, so the two lists, each in order, interleave.
    if (unknownVariables > 0 && out.size() > unknownVariables) {
        std::vector<Diagnostic> merged;
        merged.reserve(out.size());
        const auto middle = out.begin() + static_cast<std::ptrdiff_t>(unknownVariables);
        // std::merge may not write over its own input, hence the second vector; the move iterators
        // spare copying the strings.
        std::merge(std::make_move_iterator(out.begin()), std::make_move_iterator(middle),
                   std::make_move_iterator(middle), std::make_move_iterator(out.end()),
                   std::back_inserter(merged), [](const Diagnostic& a, const Diagnostic& b) {
                       return a.span.start < b.span.start;
                   });
        out = std::move(merged);
    }
    return out;
}

std::vector<Diagnostic> CheckText(std::string_view text, const Declarations& declarations,
                                  bool strict) {
    C_Expr_ParseReport report;
    // Check throws for a report that dropped its tokens, so they have to be kept here.
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
    return Check(report, text, declarations, strict);
}

std::vector<TextComparison> TextComparisons(const C_Expr_ParseReport& report) {
    // Comes before the test for a syntax error, so a report without its tokens throws even when
    // the answer would be empty.
    RequireTokens(report);
    std::vector<TextComparison> out;
    if (!report.Ok()) {
        return out;
    }
    const std::size_t count = ExpressionTokens(report);
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<TextComparison> comparison =
                TextComparisonAt(report.tokens, i, count)) {
            out.push_back(*comparison);
        }
    }
    return out;
}

std::optional<Variable> ComparedVariable(const std::vector<C_Expr_ReportedToken>& tokens,
                                         std::size_t comparison, std::string_view text,
                                         const Declarations& declarations) {
    // Does not ask for a well-formed text, since the tokens may stop at the comparison. For the
    // same reason the variable is looked for only on the left, where TextComparisonAt accepts
    // either side.
    if (comparison >= tokens.size() ||
        (tokens[comparison].token != TOKEN_EQU && tokens[comparison].token != TOKEN_DIFF)) {
        return std::nullopt;
    }
    const std::size_t left = detail::WholeLeftOperand(tokens, comparison);
    if (left == detail::kNoOperand || tokens[left].token != TOKEN_TEXTVAR) {
        return std::nullopt;
    }
    std::optional<Variable> variable = declarations.Find(FullName(text, tokens[left]));
    // A variable without listed values gives nothing, so a caller that gets one can count on
    // values to offer. The result is a view into the model of the declarations and must not
    // outlive it.
    if (!variable || !variable->HasValues()) {
        return std::nullopt;
    }
    return variable;
}

} // namespace cexpr_declarations
