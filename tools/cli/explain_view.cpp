// Laying out the values under the text: each value starts at the column of its token's first
// byte, on the first line where it leaves a blank after the value before it. A value is at most
// kMaxColumns wide, so at most that many lines are ever needed, and the lines together are linear
// in the text. The verdict walks down from the whole expression through brackets, NOT and the
// deciding operands of each logical operator to the clauses below them.
//
// SPDX-License-Identifier: MIT
#include "explain_view.h"

#include "common/terminal_text.h"

#include <string>
#include <utility>
#include <vector>

namespace cexpr_tool {

namespace {

using cexpr_eval::Outcome;
using cexpr_eval::Part;
using cexpr_eval::Role;

constexpr int kMaxColumns = 40;
constexpr std::size_t kNamedClauses = 4;

// The columns a shown text takes.
int Columns(std::string_view shown) {
    int columns = 0;
    for (std::size_t i = 0; i < shown.size();) {
        const cexpr_common::Glyph g = cexpr_common::GlyphAt(shown, i);
        columns += g.columns;
        i += g.length;
    }
    return columns;
}

// A shown text cut to kMaxColumns, the end marked.
std::string Cut(std::string shown) {
    if (Columns(shown) <= kMaxColumns) {
        return shown;
    }
    int columns = 0;
    std::size_t i = 0;
    while (i < shown.size()) {
        const cexpr_common::Glyph g = cexpr_common::GlyphAt(shown, i);
        if (columns + g.columns > kMaxColumns - 3) {
            break;
        }
        columns += g.columns;
        i += g.length;
    }
    shown.resize(i);
    return shown + "...";
}

const char* FailureLabel(cexpr_eval::Failure failure) {
    switch (failure) {
    case cexpr_eval::Failure::Syntax:
    case cexpr_eval::Failure::UnknownVariable:
        return "(unknown)";
    case cexpr_eval::Failure::DivisionByZero:
        return "(division by zero)";
    case cexpr_eval::Failure::WrongKind:
        return "(wrong kind)";
    case cexpr_eval::Failure::LeftoverTokens:
        return "(left over)";
    case cexpr_eval::Failure::NotANumber:
        break;
    }
    return "(not a number)";
}

// What stands under a part, or nothing: literals show themselves, a bracket's value is that of
// what it encloses, a part not evaluated has none.
std::string Label(const cexpr_eval::Explanation& e, const Part& p) {
    if (p.outcome == Outcome::Failed) {
        return FailureLabel(e.result().error().failure);
    }
    if (p.outcome != Outcome::Computed ||
        (p.role != Role::Variable && p.role != Role::Operator && p.role != Role::Not)) {
        return {};
    }
    if (p.kind == cexpr_eval::Kind::Text) {
        return Cut("\"" + cexpr_common::ShowText(p.text) + "\"");
    }
    return Cut(cexpr_eval::to_string(p.value()));
}

struct Line {
    cexpr_common::ByteBuffer bytes;
    int columns = 0;
};

} // namespace

void AppendExplainedText(cexpr_common::ByteBuffer& out, std::string_view text,
                         const cexpr_eval::Explanation& explanation) {
    cexpr_common::AppendShownText(out, text);
    out += '\n';
    std::vector<Line> lines;
    // The column of the byte `at`, counted from the start of the text as it shows.
    std::size_t at = 0;
    int column = 0;
    for (const Part& p : explanation) {
        const std::string label = Label(explanation, p);
        if (label.empty()) {
            continue;
        }
        const auto start = static_cast<std::size_t>(p.span.start);
        while (at < start) {
            const cexpr_common::Glyph g = cexpr_common::GlyphAt(text, at);
            column += g.columns;
            at += g.length;
        }
        std::size_t row = 0;
        while (row < lines.size() && lines[row].columns > 0 && lines[row].columns >= column) {
            ++row;
        }
        if (row == lines.size()) {
            lines.emplace_back();
        }
        Line& line = lines[row];
        for (int c = line.columns; c < column; ++c) {
            line.bytes += ' ';
        }
        line.bytes += label;
        line.columns = column + Columns(label);
    }
    for (const Line& line : lines) {
        out += line.bytes.view();
        out += '\n';
    }
}

std::string Verdict(std::string_view text, const cexpr_eval::Explanation& explanation,
                    std::string_view shownValue) {
    std::string verdict(shownValue);
    const int root = explanation.root();
    if (root < 0 || explanation[static_cast<std::size_t>(root)].kind != cexpr_eval::Kind::Truth) {
        return verdict;
    }
    // A part to look at, with the logical operator (or NOT) whose operand it is, and which one.
    struct Visit {
        int part;
        int context;
        const char* side;
    };
    std::vector<Visit> pending{{root, -1, ""}};
    std::vector<Visit> clauses;
    while (!pending.empty()) {
        const Visit v = pending.back();
        pending.pop_back();
        const Part& p = explanation[static_cast<std::size_t>(v.part)];
        const bool logical = p.role == Role::Operator &&
                             (p.type == TOKEN_AND || p.type == TOKEN_OR || p.type == TOKEN_XOR);
        if (p.role == Role::Bracket && p.left >= 0) {
            pending.push_back({p.left, v.context, v.side});
        } else if (logical) {
            // The right one first, so that the left one is looked at first.
            if (explanation[static_cast<std::size_t>(p.right)].decided) {
                pending.push_back({p.right, v.part, "the right operand"});
            }
            if (explanation[static_cast<std::size_t>(p.left)].decided) {
                pending.push_back({p.left, v.part, "the left operand"});
            }
        } else if (p.role == Role::Not) {
            pending.push_back({p.left, v.part, "the operand"});
        } else if (v.context >= 0) {
            clauses.push_back(v);
        }
    }
    if (clauses.empty()) {
        return verdict;
    }
    bool mixed = false;
    const bool first = explanation[static_cast<std::size_t>(clauses[0].part)].truth;
    for (const Visit& c : clauses) {
        mixed = mixed || explanation[static_cast<std::size_t>(c.part)].truth != first;
    }
    const auto value = [&](const Visit& c) {
        return explanation[static_cast<std::size_t>(c.part)].truth ? "true" : "false";
    };
    // Each clause by its place; both operands of one operator, of one value, as one name.
    struct Name {
        std::string words;
        const Visit* clause;
    };
    std::vector<Name> names;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        const Part& context = explanation[static_cast<std::size_t>(clauses[i].context)];
        const bool both =
            !mixed && i + 1 < clauses.size() && clauses[i + 1].context == clauses[i].context;
        std::string words = both ? "both operands" : clauses[i].side;
        words += " of ";
        words += cexpr_common::ShowText(
            text.substr(static_cast<std::size_t>(context.span.start),
                        static_cast<std::size_t>(context.span.end - context.span.start)));
        words += " (column " + std::to_string(context.span.start + 1) + ")";
        names.push_back({std::move(words), &clauses[i]});
        i += both ? 1 : 0;
    }
    verdict += ": ";
    const std::size_t named = names.size() < kNamedClauses ? names.size() : kNamedClauses;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            verdict += i + 1 == named && named == names.size() ? " and " : ", ";
        }
        verdict += names[i].words;
        if (mixed) {
            verdict += std::string(" is ") + value(*names[i].clause);
        }
    }
    if (named < names.size()) {
        verdict += ", and " + std::to_string(names.size() - named) + " more";
    }
    if (!mixed) {
        verdict += std::string(clauses.size() == 1 ? " is " : " are ") + value(clauses[0]);
    }
    return verdict;
}

} // namespace cexpr_tool
