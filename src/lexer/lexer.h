// The lexer: turns one expression text into tokens, one token per call, and records a malformed
// word or number as an error with its position. It knows nothing of the grammar; its syntaxer
// hands it each text and pulls the tokens.
//
// A token is either a number (a run of digits and dots that begins with a digit) or a word (any
// bytes between two "%%" delimiters). Only the byte 0x20 separates tokens; every byte is read as
// unsigned, so bytes from 0x80 up and NUL are ordinary word bytes, never digits.
//
// The scan is defined here, inline, because the syntaxer calls it once per token: the token's
// text is kept as a place in the lexer's own copy of the expression, not copied, and the scan
// returns the new token's kind (TOKEN_NONE for a malformed one), so that the syntaxer's inner loop
// needs no call and reads nothing back from memory.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LEXER_LEXER_H
#define CEXPR_LEXER_LEXER_H

#include "cexpr.h"

#include "always_inline.h"
#include "buffer_policy.h"
#include "lexer/text_copy.h"
#include "lexer/vocabulary.h"
#include "lexer/word_classes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The delimiter search loads sixteen bytes at once where SSE2 is there, and eight elsewhere;
// CEXPR_PORTABLE_SCAN builds the eight-byte form on any machine, so that it can be tested.
#if defined(__SSE2__) && !defined(CEXPR_PORTABLE_SCAN)
#define CEXPR_LEXER_SSE2 1
#include <emmintrin.h>
#endif

namespace cexpr_lexer_detail {

// The scan is written for a delimiter of two bytes: a word's opening delimiter is compared as one
// 16-bit value, the closing one is found as a pair of bytes, and a closing delimiter can start no
// later than the text's next-to-last byte.
static_assert(g_Delimiter.size() == 2, "the word scan searches for a two-byte delimiter");

// The first place in [at, end) where the delimiter starts, or npos; the text holds at least one
// byte beyond `end`. Out of line: for words too long for the inline search.
std::size_t FindDelimiterFrom(const char* text, std::size_t at, std::size_t end);

inline constexpr std::uint64_t g_Ones = 0x0101010101010101ull;
inline constexpr std::uint64_t g_Low7 = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t g_Highs = 0x8080808080808080ull;

// The high bit of byte i is set exactly where the bytes at p + i and p + i + 1 are the pair whose
// bytes, repeated, make the two patterns; the test is exact per byte (no carry crosses bytes).
constexpr std::size_t g_PairHitsReach = 8 + 1; // bytes read from p
inline std::uint64_t PairHits(const char* p, std::uint64_t pattern0, std::uint64_t pattern1) {
    const std::uint64_t z = (LoadLittle8(p) ^ pattern0) | (LoadLittle8(p + 1) ^ pattern1);
    return ~(((z & g_Low7) + g_Low7) | z) & g_Highs;
}

inline unsigned FirstHit(std::uint64_t hits) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(hits)) >> 3;
#else
    unsigned i = 0;
    while ((hits & 0x80u) == 0) {
        hits >>= 8;
        ++i;
    }
    return i;
#endif
}

#if defined(CEXPR_LEXER_SSE2)
// The places i in [0, 16) where the bytes at p + i and p + i + 1 are the delimiter's two bytes, as
// the bits of a mask.
constexpr std::size_t g_PairMask16Reach = 16 + 1; // bytes read from p
CEXPR_ALWAYS_INLINE unsigned PairMask16(const char* p, __m128i first, __m128i second) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(at, first), _mm_cmpeq_epi8(next, second));
    return static_cast<unsigned>(_mm_movemask_epi8(both));
}
#endif

// The first place in [from, end) where the two-byte delimiter starts, or npos; `end` is at most
// the text's length less one. Most words are short: their first 24 to 32 bytes are searched here,
// many places at once, the rest out of line.
CEXPR_ALWAYS_INLINE std::size_t FindPair(const char* text, std::size_t from, std::size_t end,
                                         const char* delimiter) {
    std::size_t at = from;
    // A block is loaded at a place below `end`, so at most the delimiter's length before the end
    // of the text: its reach beyond that place must end inside the copy's zero padding.
#if defined(CEXPR_LEXER_SSE2)
    static_assert(g_PairMask16Reach <= g_Delimiter.size() + C_Expr_TextCopy::g_PaddingBytes,
                  "the 16-byte pair search reads past the text copy's padding");
    const __m128i first = _mm_set1_epi8(delimiter[0]);
    const __m128i second = _mm_set1_epi8(delimiter[1]);
    for (int block = 0; block < 2; ++block, at += 16) {
        if (at >= end) {
            return std::string::npos;
        }
        const unsigned hits = PairMask16(text + at, first, second);
        if (hits != 0) {
            const std::size_t hit = at + static_cast<unsigned>(__builtin_ctz(hits));
            return hit < end ? hit : std::string::npos;
        }
    }
#else
    static_assert(g_PairHitsReach <= g_Delimiter.size() + C_Expr_TextCopy::g_PaddingBytes,
                  "the 8-byte pair search reads past the text copy's padding");
    const std::uint64_t pattern0 = g_Ones * static_cast<unsigned char>(delimiter[0]);
    const std::uint64_t pattern1 = g_Ones * static_cast<unsigned char>(delimiter[1]);
    for (int block = 0; block < 3; ++block, at += 8) {
        if (at >= end) {
            return std::string::npos;
        }
        const std::uint64_t hits = PairHits(text + at, pattern0, pattern1);
        if (hits != 0) {
            const std::size_t hit = at + FirstHit(hits);
            return hit < end ? hit : std::string::npos;
        }
    }
#endif
    return FindDelimiterFrom(text, at, end);
}

} // namespace cexpr_lexer_detail

class C_Expr_Lexer {
public:
    // Inline, so that a lexer built for one run (the one-call check) is known to be fresh there.
    C_Expr_Lexer()
        : m_Pos(g_NoText), m_Token(TOKEN_NONE), m_VarType(VARTYPE_NONE), m_TextStart(0),
          m_TextLength(0), m_bFailed(false) {}
    C_Expr_Lexer(const C_Expr_Lexer&) = delete;
    C_Expr_Lexer& operator=(const C_Expr_Lexer&) = delete;

    // Starts over on a copy of the text: position 0, no token, no variable kind, no error.
    void SetExpression(const std::string& text) { SetExpression(text.data(), text.size()); }
    void SetExpression(const char* text, std::size_t size) {
        // The state of a fresh text first: if the copy fails to allocate, the lexer holds no
        // token that points into a copy that has gone.
        m_Pos = 0;
        m_Token = TOKEN_NONE;
        m_VarType = VARTYPE_NONE;
        m_TextStart = 0;
        m_TextLength = 0;
        if (m_bFailed) {
            m_Error = C_Expr_Error();
            m_bFailed = false;
        }
        m_Expression.Assign(text, size);
    }
    // Scans the next token. Past the end of the text every call gives TOKEN_END again. An error
    // is never cleared by a later call, only by SetExpression.
    const C_Expr_Error& NextToken() {
        Scan();
        return m_Error;
    }
    // The same scan; false when this token is malformed (the record then holds the error).
    bool Scan() { return ScanKind() != TOKEN_NONE; }
    // The same scan, returning the new token's kind, or TOKEN_NONE when it is malformed.
    C_Expr_Tokens ScanKind();
    // The same scan, quicker where the next token is the same word as the current one, byte for
    // byte (a run of brackets): those bytes scan to the same token, so only the places move.
    C_Expr_Tokens ScanKindExpectingRepeat();
    // The quick part of that scan alone: moves to the next token and returns true where it is the
    // same word as the current one; otherwise changes nothing and returns false.
    bool ScanRepeat();
    // The record that NextToken returns.
    const C_Expr_Error& NextTokenRecord() const { return m_Error; }

    // Index of the next byte to examine: just past the current token, or at the error's token.
    std::uint32_t GetPos() const { return m_Pos; }
    C_Expr_Tokens GetToken() const { return m_Token; }
    C_Expr_TokensVarType GetVarType() const { return m_VarType; }
    // The current token's content as a place in the text: a number's digits and dots, or a word's
    // bytes between its delimiters (a variable's prefix included). A failed scan leaves both as
    // they were; the end of the text leaves the start and sets the length to 0.
    std::uint32_t ContentStart() const { return m_TextStart; }
    std::uint32_t ContentLength() const { return m_TextLength; }
    // The lexer's copy of the text, followed by zero bytes (C_Expr_TextCopy::g_PaddingBytes).
    const char* Text() const { return m_Expression.Data(); }
    std::size_t TextSize() const { return m_Expression.Size(); }
    // The current token's text; a variable's text loses its prefix.
    std::string GetTokenText() const { return std::string(TokenTextView()); }
    // The same bytes without a copy, valid until the next scan or SetExpression.
    std::string_view TokenTextView() const {
        const std::size_t prefix = m_Token == TOKEN_NUMVAR || m_Token == TOKEN_TEXTVAR
                                       ? cexpr_lexer_detail::g_VarPrefixLength
                                       : 0;
        return std::string_view(m_Expression.Data() + m_TextStart + prefix, m_TextLength - prefix);
    }

private:
    // The position of a lexer that has no text yet.
    static constexpr std::uint32_t g_NoText = 0xFFFFFFFFu;

    C_Expr_Tokens ScanNumber(const char* text, std::size_t start);
    C_Expr_Tokens ScanWordToken(const char* text, std::size_t length, std::size_t start);
    // The keyword, variable or text that a word's content is; sets the token's text and kinds.
    C_Expr_Tokens ClassifyWord(const char* text, std::size_t start, std::size_t size);
    // Records an error at errorPos, leaves the position at pos and returns TOKEN_NONE; out of
    // line, the rare path.
    C_Expr_Tokens Fail(C_Expr_Error::C_Expr_ErrorType code, std::size_t errorPos, std::size_t pos);

    std::uint32_t m_Pos;
    C_Expr_Tokens m_Token;
    C_Expr_TokensVarType m_VarType;
    // The current token's text as scanned, as a place in m_Expression: a number's digits and
    // dots, or a word's content with a variable's prefix still in front.
    std::uint32_t m_TextStart;
    std::uint32_t m_TextLength;
    C_Expr_TextCopy m_Expression;
    // The record, and whether it holds an error: a record known to be clear is not cleared again
    // for the next text (the record's members are calls into the library's exported code).
    C_Expr_Error m_Error;
    bool m_bFailed;
};

// One token: blanks, then a number or a word. The position, the text and its length stay in
// locals for the whole scan and are written back once; the copy's zero padding ends the runs of
// blanks and digits at the end of the text without a bounds test per byte.
CEXPR_ALWAYS_INLINE C_Expr_Tokens C_Expr_Lexer::ScanKind() {
    const char* const text = m_Expression.Data();
    const std::size_t length = m_Expression.Size();
    std::size_t pos = m_Pos;
    // A lexer that was never given a text has its position past any length, and ends at once.
    if (pos < length) {
        while (text[pos] == ' ') {
            ++pos;
        }
        if (pos < length) {
            if (static_cast<unsigned char>(text[pos] - '0') < 10) {
                return ScanNumber(text, pos);
            }
            return ScanWordToken(text, length, pos);
        }
        m_Pos = static_cast<std::uint32_t>(pos);
    }
    m_Token = TOKEN_END;
    m_TextLength = 0;
    return TOKEN_END;
}

CEXPR_ALWAYS_INLINE bool C_Expr_Lexer::ScanRepeat() {
    // A word's bytes from its opening delimiter to its closing one decide its scan alone (the
    // closing delimiter is the first pair after the opening one); a number's end depends on the
    // byte after it, so numbers take the ordinary scan.
    using namespace cexpr_lexer_detail;
    if (m_Token != TOKEN_NUMBER && m_Token != TOKEN_END && m_Token != TOKEN_NONE) {
        const char* const text = m_Expression.Data();
        const std::size_t start = m_TextStart - g_Delimiter.size();
        const std::size_t size = m_Pos - start;
        std::size_t pos = m_Pos;
        while (text[pos] == ' ') {
            ++pos;
        }
        // The two loads of each side reach no further than the word's last byte.
        if (size >= 8 && size <= 16 && pos + size <= m_Expression.Size()) {
            const std::uint64_t same =
                (LoadLittle8(text + pos) ^ LoadLittle8(text + start)) |
                (LoadLittle8(text + pos + size - 8) ^ LoadLittle8(text + start + size - 8));
            if (same == 0) {
                m_Pos = static_cast<std::uint32_t>(pos + size);
                m_TextStart = static_cast<std::uint32_t>(m_TextStart + (pos - start));
                return true;
            }
        }
    }
    return false;
}

CEXPR_ALWAYS_INLINE C_Expr_Tokens C_Expr_Lexer::ScanKindExpectingRepeat() {
    return ScanRepeat() ? m_Token : ScanKind();
}

CEXPR_ALWAYS_INLINE C_Expr_Tokens C_Expr_Lexer::ScanNumber(const char* text, std::size_t start) {
    std::size_t pos = start + 1;
    std::size_t dots = 0;
    for (;;) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c - '0') < 10) {
            ++pos;
        } else if (c == '.') {
            ++dots;
            ++pos;
        } else {
            break;
        }
    }
    if (dots > 1) {
        return Fail(C_Expr_Error::ERR_NUMBER_FORMAT, start, pos);
    }
    m_Pos = static_cast<std::uint32_t>(pos);
    m_TextStart = static_cast<std::uint32_t>(start);
    m_TextLength = static_cast<std::uint32_t>(pos - start);
    m_Token = TOKEN_NUMBER;
    return TOKEN_NUMBER;
}

CEXPR_ALWAYS_INLINE C_Expr_Tokens C_Expr_Lexer::ScanWordToken(const char* text, std::size_t length,
                                                              std::size_t start) {
    using namespace cexpr_lexer_detail;
    const char* const delimiter = g_Delimiter.data();
    // Two bytes are loaded at any place below the length: the second may be the padding's first.
    static_assert(C_Expr_TextCopy::g_PaddingBytes >= 1, "the opening delimiter is loaded whole");
    std::uint16_t opening;
    std::uint16_t expected;
    std::memcpy(&opening, text + start, 2);
    std::memcpy(&expected, delimiter, 2);
    if (length - start < 2 || opening != expected) {
        return Fail(C_Expr_Error::ERR_WORD_DELIMITER, start, start);
    }
    const std::size_t contentStart = start + 2;
    // The closing delimiter is the first whole occurrence at or after the content's start; it
    // must fit in the text, so the last byte is never taken as its start.
    const std::size_t at = FindPair(text, contentStart, length - 1, delimiter);
    if (at == std::string::npos) {
        // The scan stopped at the last place one could have started.
        const std::size_t lastStart = length - 2;
        return Fail(C_Expr_Error::ERR_WORD_DELIMITER, start,
                    contentStart > lastStart ? contentStart : lastStart);
    }
    m_Pos = static_cast<std::uint32_t>(at + 2);
    return ClassifyWord(text, contentStart, at - contentStart);
}

CEXPR_ALWAYS_INLINE C_Expr_Tokens C_Expr_Lexer::ClassifyWord(const char* text, std::size_t start,
                                                             std::size_t size) {
    using namespace cexpr_lexer_detail;
    m_TextStart = static_cast<std::uint32_t>(start);
    m_TextLength = static_cast<std::uint32_t>(size);
    // A word's content starts at most the delimiter's length before the end of the text (its
    // closing delimiter follows it), so eight bytes loaded there end inside the copy's padding.
    static_assert(8 <= g_Delimiter.size() + C_Expr_TextCopy::g_PaddingBytes,
                  "the word classification reads past the text copy's padding");
    const std::uint64_t first8 = LoadLittle8(text + start);
    const int keyword = FindKeyword(first8, size);
    if (keyword >= 0) {
        m_Token = static_cast<C_Expr_Tokens>(keyword);
        return m_Token;
    }
    if (size >= g_VarPrefixLength) {
        if (const C_Expr_PrefixEntry* prefix = FindPrefix(first8)) {
            m_VarType = prefix->varType;
            m_Token = prefix->token;
            return m_Token;
        }
    }
    m_Token = TOKEN_TEXT;
    m_VarType = VARTYPE_LBB;
    return TOKEN_TEXT;
}

#endif
