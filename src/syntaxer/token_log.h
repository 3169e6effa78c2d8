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
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class C_Expr_Syntaxer;

// Bytes [start, end) of the text.
struct C_Expr_Span {
    int start = 0;
    int end = 0;
};

// One token as an evaluator receives it, with the places it takes in the text: `span` is the token
// as written (a word with its delimiters), `content` a word's bytes between its delimiters (a
// variable's full name, prefix included; a number is all content), `text` the bytes the evaluator
// receives (the content, without a variable's prefix). An operator's content is its keyword.
struct C_Expr_ReportedToken {
    C_Expr_Tokens token = TOKEN_NONE;
    C_Expr_TokensVarType varType = VARTYPE_NONE;
    C_Expr_Span span;
    C_Expr_Span content;
    C_Expr_Span text;

    // Makes this the token of a kind whose content is [start, end): a number is written as its
    // content, a word between delimiters, and a variable's text lacks its prefix.
    CEXPR_ALWAYS_INLINE void Place(C_Expr_Tokens kind, C_Expr_TokensVarType kindOfVar, int start,
                                   int end) {
        token = kind;
        varType = kindOfVar;
        span = {start - DelimiterOf(kind), end + DelimiterOf(kind)};
        content = {start, end};
        text = {start + PrefixOf(kind), end};
    }
    // Makes this the token `from` again, `shift` bytes further on in the text.
    CEXPR_ALWAYS_INLINE void PlaceAfter(const C_Expr_ReportedToken& from, int shift) {
#if defined(__SSE2__)
        // Every field but the two kinds moves: the second half whole, the first from its third
        // value on.
        static_assert(sizeof(C_Expr_ReportedToken) == 32 &&
                          offsetof(C_Expr_ReportedToken, content) == 16,
                      "a token is two halves of four 32-bit values");
        const __m128i by = _mm_set1_epi32(shift);
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from.content));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(this),
                         _mm_add_epi32(first, _mm_slli_si128(by, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&content), _mm_add_epi32(second, by));
#else
        token = from.token;
        varType = from.varType;
        span = {from.span.start + shift, from.span.end + shift};
        content = {from.content.start + shift, from.content.end + shift};
        text = {from.text.start + shift, from.text.end + shift};
#endif
    }

private:
    static constexpr int DelimiterOf(C_Expr_Tokens kind) {
        return kind == TOKEN_NUMBER ? 0 : static_cast<int>(g_Delimiter.size());
    }
    static constexpr int PrefixOf(C_Expr_Tokens kind) {
        return kind == TOKEN_NUMVAR || kind == TOKEN_TEXTVAR
                   ? static_cast<int>(cexpr_lexer_detail::g_VarPrefixLength)
                   : 0;
    }
};

// A variable that the expression uses: its full name (prefix included) as a span of the text.
struct C_Expr_ReportedVariable {
    C_Expr_Tokens token = TOKEN_NUMVAR; // TOKEN_NUMVAR or TOKEN_TEXTVAR
    C_Expr_TokensVarType varType = VARTYPE_NONE;
    C_Expr_Span name; // "LVF_speed": the word's content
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
    // owner's evaluator as well when `deliver` is true. Set by the report's library.
    void (*run)(C_Expr_Syntaxer& syntaxer, bool deliver) = nullptr;
    // Every token, when the run keeps them.
    std::vector<C_Expr_ReportedToken> tokens;
    // Every variable token in order, repeats included (the report keeps each name once).
    std::vector<C_Expr_ReportedVariable> variables;
    // How many tokens were taken, when the run only counts them.
    std::size_t count = 0;
    // The kind of the last token taken, noted when the read reached the end of the text (the lexer
    // then holds TOKEN_END in its place).
    C_Expr_Tokens lastBeforeEnd = TOKEN_NONE;

    // Takes the token the lexer has just found to be the last one again, byte for byte: its
    // content now starts at `start`.
    template <bool KeepTokens>
    CEXPR_ALWAYS_INLINE void TakeRepeat(C_Expr_Tokens token, std::uint32_t start) {
        if constexpr (KeepTokens) {
            C_Expr_ReportedToken& t = tokens.emplace_back();
            const C_Expr_ReportedToken& last = (&t)[-1];
            t.PlaceAfter(last, static_cast<int>(start) - last.content.start);
        } else {
            ++count;
        }
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            C_Expr_ReportedVariable& v = variables.emplace_back();
            const C_Expr_ReportedVariable& last = (&v)[-1];
            const int shift = static_cast<int>(start) - last.name.start;
            v = {token, last.varType, {last.name.start + shift, last.name.end + shift}};
        }
    }

    // Takes the token the lexer has just scanned: its content is [start, start + length).
    template <bool KeepTokens>
    CEXPR_ALWAYS_INLINE void Take(C_Expr_Tokens token, C_Expr_TokensVarType varType,
                                  std::uint32_t start, std::uint32_t length) {
        const int contentStart = static_cast<int>(start);
        const int contentEnd = contentStart + static_cast<int>(length);
        if constexpr (KeepTokens) {
            tokens.emplace_back().Place(token, varType, contentStart, contentEnd);
        } else {
            ++count;
        }
        if (token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) {
            variables.emplace_back() = {token, varType, {contentStart, contentEnd}};
        }
    }
};

#endif
