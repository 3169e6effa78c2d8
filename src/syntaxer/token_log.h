// What a recording run of the syntaxer keeps of the tokens it reads, for the parse report
// (src/report/): every token's kind, variable kind and places, or only how many there were, and the
// place of every variable token. The recording reads write here as they take each token, from the
// places the lexer has just scanned: no token's text is copied and no call is made per token.
//
// The recording forms of the grammar's loop are compiled in the report's library, which hands the
// syntaxer a log with the function that runs them; the core holds only this structure, and its
// ordinary runs pay one test per run for it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_SYNTAXER_TOKEN_LOG_H
#define CEXPR_SYNTAXER_TOKEN_LOG_H

#include "cexpr.h"

#include "always_inline.h"
#include "lexer/vocabulary.h"
#include "lexer/word_classes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class C_Expr_Syntaxer;

// Bytes [start, end) of the text. Trivial, as the token that holds it: value-initialise it
// (`C_Expr_Span span{};`) where it needs a value before it is given one.
struct C_Expr_Span {
    int start;
    int end;
};

namespace cexpr_token_log {

// By token value: the delimiter's length around a word (none around a number), and the prefix's
// length in front of a variable's text. Looked up rather than tested, since a token's kind is the
// least predictable thing about it.
struct Widths {
    signed char delimiter[TOKEN_NONE + 1];
    signed char prefix[TOKEN_NONE + 1];
};
constexpr Widths MakeWidths() {
    Widths w{};
    for (int t = 0; t <= TOKEN_NONE; ++t) {
        w.delimiter[t] = t == TOKEN_NUMBER ? 0 : static_cast<signed char>(g_Delimiter.size());
        w.prefix[t] = t == TOKEN_NUMVAR || t == TOKEN_TEXTVAR
                          ? static_cast<signed char>(cexpr_lexer_detail::g_VarPrefixLength)
                          : 0;
    }
    return w;
}
inline constexpr Widths g_Widths = MakeWidths();

} // namespace cexpr_token_log

// One token as an evaluator receives it, with the places it takes in the text: `span` is the token
// as written (a word with its delimiters), `content` a word's bytes between its delimiters (a
// variable's full name, prefix included; a number is all content), `text` the bytes the evaluator
// receives (the content, without a variable's prefix). An operator's content is its keyword.
// The type is trivial, so that kept tokens move into the report's list as one copy of their bytes:
// None() is the value of no token (TOKEN_NONE, VARTYPE_NONE, empty spans at 0).
struct C_Expr_ReportedToken {
    C_Expr_Tokens token;
    C_Expr_TokensVarType varType;
    C_Expr_Span span;
    C_Expr_Span content;
    C_Expr_Span text;

    static constexpr C_Expr_ReportedToken None() {
        return {TOKEN_NONE, VARTYPE_NONE, {0, 0}, {0, 0}, {0, 0}};
    }

    // The token of a kind whose content is [start, end): a number is written as its content, a
    // word between delimiters, and a variable's text lacks its prefix.
    static CEXPR_ALWAYS_INLINE C_Expr_ReportedToken Placed(C_Expr_Tokens kind,
                                                           C_Expr_TokensVarType kindOfVar,
                                                           int start, int end) {
        return {kind,
                kindOfVar,
                {start - DelimiterOf(kind), end + DelimiterOf(kind)},
                {start, end},
                {start + PrefixOf(kind), end}};
    }
    // The same token `shift` bytes further on in the text.
    CEXPR_ALWAYS_INLINE C_Expr_ReportedToken Shifted(int shift) const {
        return {token,
                varType,
                {span.start + shift, span.end + shift},
                {content.start + shift, content.end + shift},
                {text.start + shift, text.end + shift}};
    }

private:
    static int DelimiterOf(C_Expr_Tokens kind) { return cexpr_token_log::g_Widths.delimiter[kind]; }
    static int PrefixOf(C_Expr_Tokens kind) { return cexpr_token_log::g_Widths.prefix[kind]; }
};
static_assert(std::is_trivial_v<C_Expr_ReportedToken>, "kept tokens are moved as bytes");

// A variable that the expression uses: its full name (prefix included) as a span of the text.
struct C_Expr_ReportedVariable {
    C_Expr_Tokens token = TOKEN_NUMVAR; // TOKEN_NUMVAR or TOKEN_TEXTVAR
    C_Expr_TokensVarType varType = VARTYPE_NONE;
    C_Expr_Span name{}; // "LVF_speed": the word's content
};

// What the syntaxer's reads do with each token beside parsing it. The grammar's loop is compiled
// once for each combination that is run.
enum C_Expr_Reads : unsigned {
    READS_PARSE = 0,
    // Deliver it to the owner's evaluator.
    READS_DELIVER = 1,
    // Count it in the log and note a variable's place there.
    READS_LOG = 2,
    // With READS_LOG: keep its kinds and places in the log's token list instead of counting it.
    READS_LOG_TOKENS = 4,
};

struct C_Expr_TokenLog {
    // Runs the syntaxer's reads in a recording form on the text its lexer holds, delivering to the
    // owner's evaluator as well when `deliver` is true. Set by the report's library for an
    // evaluating run; the one-call check runs its form itself and leaves it null.
    using RunFunction = void (*)(C_Expr_Syntaxer& syntaxer, bool deliver);
    RunFunction run = nullptr;
    // The list that kept tokens go to (the report's).
    std::vector<C_Expr_ReportedToken>* tokens = nullptr;
    // The list of every variable token in order, repeats included (the report's, which then keeps
    // each name once).
    std::vector<C_Expr_ReportedVariable>* variables = nullptr;
    // How many tokens were taken, when the run only counts them.
    std::size_t count = 0;
    // The kind of the last token taken, noted when the read reached the end of the text (the lexer
    // then holds TOKEN_END in its place).
    C_Expr_Tokens lastBeforeEnd = TOKEN_NONE;

    C_Expr_TokenLog() : m_pNext(Block() + 1) {}
    C_Expr_TokenLog(const C_Expr_TokenLog&) = delete;
    C_Expr_TokenLog& operator=(const C_Expr_TokenLog&) = delete;

    // Takes the token the lexer has just found to be the last one again, byte for byte: its
    // content now starts at `start`, its kinds and length are those of the last one.
    template <bool KeepTokens>
    CEXPR_ALWAYS_INLINE void TakeRepeat(C_Expr_Tokens token, C_Expr_TokensVarType varType,
                                        std::uint32_t start, std::uint32_t length) {
        if constexpr (KeepTokens) {
            const C_Expr_ReportedToken& last = m_pNext[-1];
            Append(last.Shifted(static_cast<int>(start) - last.content.start));
        } else {
            ++count;
        }
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            const int contentStart = static_cast<int>(start);
            variables->emplace_back() = {
                token, varType, {contentStart, contentStart + static_cast<int>(length)}};
        }
    }

    // Takes the token the lexer has just scanned: its content is [start, start + length).
    template <bool KeepTokens>
    CEXPR_ALWAYS_INLINE void Take(C_Expr_Tokens token, C_Expr_TokensVarType varType,
                                  std::uint32_t start, std::uint32_t length) {
        const int contentStart = static_cast<int>(start);
        const int contentEnd = contentStart + static_cast<int>(length);
        if constexpr (KeepTokens) {
            Append(C_Expr_ReportedToken::Placed(token, varType, contentStart, contentEnd));
        } else {
            ++count;
        }
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            variables->emplace_back() = {token, varType, {contentStart, contentEnd}};
        }
    }

    // Moves the kept tokens still in the block to the list (the report's library defines it).
    void MoveBlock();

private:
    // Kept tokens are written into a block inside the log and moved to the list a block at a
    // time, which costs less per token than the list's own growth. The block's first entry holds
    // the last token moved, so that a repeat always finds the token before it in the block.
    static constexpr std::size_t kBlockTokens = 64;
    C_Expr_ReportedToken* Block() { return m_Block; }
    CEXPR_ALWAYS_INLINE void Append(const C_Expr_ReportedToken& t) {
        *m_pNext = t;
        if (++m_pNext == Block() + kBlockTokens + 1) {
            MoveBlock();
        }
    }

    C_Expr_ReportedToken* m_pNext;
    // Left unwritten until tokens are kept (the type is trivial).
    C_Expr_ReportedToken m_Block[kBlockTokens + 1];
};

#endif
