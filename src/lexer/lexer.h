// The lexer: turns one expression text into tokens, one token per call, and records a malformed
// word or number as an error with its position. It knows nothing of the grammar; its syntaxer
// hands it each text and pulls the tokens.
//
// A token is either a number (a run of digits and dots that begins with a digit) or a word (any
// bytes between two "%%" delimiters). Only the byte 0x20 separates tokens; every byte is read as
// unsigned, so bytes from 0x80 up and NUL are ordinary word bytes, never digits.
//
// The scan is defined here, inline, because the syntaxer calls it once per token: the token's
// text is kept as a place in the lexer's own copy of the expression, not copied, and a failure is
// kept as a flag beside the error record, so that the syntaxer's inner loop needs no call.
#ifndef CEXPR_LEXER_LEXER_H
#define CEXPR_LEXER_LEXER_H

#include "cexpr.h"

#include "lexer/text_copy.h"
#include "lexer/vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Buffers reused from run to run keep their capacity up to this size, so that a reused interpreter
// does not allocate per run, and give back what is beyond it, so that one huge text does not hold
// memory for the rest of the interpreter's life.
inline constexpr std::size_t g_KeptCapacityBytes = std::size_t{64} * 1024;

// Empties a reused string, keeping its capacity only up to the bound.
inline void ClearKeepingBoundedCapacity(std::string& s) {
    if (s.capacity() > g_KeptCapacityBytes) {
        std::string().swap(s);
    } else {
        s.clear();
    }
}

namespace cexpr_lexer_detail {

// Byte classes, from a 256-entry table indexed by the unsigned byte.
enum C_Expr_ByteClass : unsigned char {
    BYTE_OTHER = 0, // starts a word (which must open with the delimiter)
    BYTE_BLANK,     // 0x20, the only separator
    BYTE_DIGIT,     // 0-9: starts a number
    BYTE_DOT        // continues a number
};

struct C_Expr_ByteClasses {
    unsigned char of[256];
};

constexpr C_Expr_ByteClasses MakeByteClasses() {
    C_Expr_ByteClasses classes{};
    classes.of[0x20] = BYTE_BLANK;
    for (int c = '0'; c <= '9'; ++c) {
        classes.of[c] = BYTE_DIGIT;
    }
    classes.of[static_cast<unsigned char>('.')] = BYTE_DOT;
    return classes;
}

inline constexpr C_Expr_ByteClasses g_ByteClasses = MakeByteClasses();

inline unsigned char ClassOf(char byte) {
    return g_ByteClasses.of[static_cast<unsigned char>(byte)];
}

constexpr std::size_t Length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

constexpr unsigned KeywordSlot(std::size_t length, char b0, char b1) {
    return (static_cast<unsigned>(length) * 2u + static_cast<unsigned char>(b0) * 4u +
            static_cast<unsigned char>(b1)) &
           31u;
}

// For each slot the index of the one keyword that lands there, or -1.
struct C_Expr_KeywordTable {
    signed char slot[32];
    std::size_t length[g_OperatorKeywordCount];
    std::size_t longest;
    bool distinct; // no two keywords share a slot
};

constexpr C_Expr_KeywordTable MakeKeywordTable() {
    C_Expr_KeywordTable table{};
    for (signed char& s : table.slot) {
        s = -1;
    }
    table.distinct = true;
    for (std::size_t i = 0; i < g_OperatorKeywordCount; ++i) {
        const char* keyword = g_OperatorKeywords[i];
        const std::size_t length = Length(keyword);
        table.length[i] = length;
        table.longest = length > table.longest ? length : table.longest;
        signed char& s = table.slot[KeywordSlot(length, keyword[0], keyword[1])];
        table.distinct = table.distinct && s == -1 && length >= 2;
        s = static_cast<signed char>(i);
    }
    return table;
}

inline constexpr C_Expr_KeywordTable g_KeywordTable = MakeKeywordTable();
static_assert(g_KeywordTable.distinct, "every keyword needs a slot of its own");
static_assert(g_KeywordTable.longest <= 8, "keywords are compared in at most eight bytes");

inline constexpr std::size_t g_VarPrefixLength = Length(g_VarPrefixes[0]);

constexpr bool AllPrefixesHaveLength(std::size_t length) {
    for (const char* prefix : g_VarPrefixes) {
        if (Length(prefix) != length) {
            return false;
        }
    }
    return true;
}
// A variable's name is its text after a prefix of this one length.
static_assert(AllPrefixesHaveLength(g_VarPrefixLength), "prefixes share one length");

// Byte for byte equality of two short runs; inline, since the runs are a delimiter or a keyword.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Equality of two runs of 2 to 8 bytes, by two overlapping loads from each; for keywords.
inline bool SameSmallRun(const char* a, const char* b, std::size_t n) {
    if (n >= 4) {
        std::uint32_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    std::uint16_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 2);
    std::memcpy(&a1, a + n - 2, 2);
    std::memcpy(&b0, b, 2);
    std::memcpy(&b1, b + n - 2, 2);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether the delimiter's bytes after its first follow at p. The delimiter is two bytes long, so
// that case is tested first, without a loop.
inline bool RestOfDelimiterAt(const char* p, const char* delimiter, std::size_t d) {
    return d == 2 ? p[0] == delimiter[1] : SameBytes(p, delimiter + 1, d - 1);
}

// Whether the whole delimiter stands at p.
inline bool DelimiterAt(const char* p, const char* delimiter, std::size_t d) {
    return d == 2 ? p[0] == delimiter[0] && p[1] == delimiter[1] : SameBytes(p, delimiter, d);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
#define CEXPR_LEXER_WORDWISE 1
// The first place in the eight bytes at `at`, below `end`, where the delimiter starts, or npos.
// The bytes are searched for the delimiter's first byte all at once; the lowest set bit of `hits`
// marks the first equal byte exactly (bits above it may be false, and are recomputed).
inline std::size_t FindDelimiterInEight(const char* text, std::size_t at, std::size_t end,
                                        const char* delimiter, std::size_t d) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(delimiter[0]);
    std::uint64_t bytes;
    std::memcpy(&bytes, text + at, 8);
    const std::uint64_t x = bytes ^ pattern;
    std::uint64_t hits = (x - ones) & ~x & highs;
    while (hits != 0) {
        const std::size_t hit = at + (static_cast<unsigned>(__builtin_ctzll(hits)) >> 3);
        if (hit >= end) {
            break;
        }
        if (RestOfDelimiterAt(text + hit + 1, delimiter, d)) {
            return hit;
        }
        // The bytes up to the hit made non-zero, the lowest set bit is exact again.
        const std::size_t seen = hit - at + 1;
        if (seen == 8) {
            break;
        }
        const std::uint64_t rest = x | ((std::uint64_t{1} << (seen * 8)) - 1);
        hits = (rest - ones) & ~rest & highs;
    }
    return std::string::npos;
}
#endif

// The rest of the search below, for words longer than the first eight bytes; out of line.
std::size_t FindDelimiterFrom(const char* text, std::size_t at, std::size_t end,
                              const char* delimiter, std::size_t d);

// The first place in [from, end) where the delimiter starts, or npos; the text holds at least
// d - 1 bytes beyond `end`. Most words are short: their first sixteen bytes are searched here,
// inline and without a loop over bytes, and the rest of a longer word out of line.
inline std::size_t FindDelimiter(const char* text, std::size_t from, std::size_t end,
                                 const char* delimiter, std::size_t d) {
#if defined(CEXPR_LEXER_WORDWISE)
    if (from + 8 <= end + d - 1) {
        const std::size_t hit = FindDelimiterInEight(text, from, end, delimiter, d);
        if (hit != std::string::npos || from + 8 >= end) {
            return hit;
        }
        // Variable names often take a second block.
        if (from + 16 <= end + d - 1) {
            const std::size_t second = FindDelimiterInEight(text, from + 8, end, delimiter, d);
            if (second != std::string::npos || from + 16 >= end) {
                return second;
            }
            return FindDelimiterFrom(text, from + 16, end, delimiter, d);
        }
        return FindDelimiterFrom(text, from + 8, end, delimiter, d);
    }
#endif
    return FindDelimiterFrom(text, from, end, delimiter, d);
}

} // namespace cexpr_lexer_detail

class C_Expr_Lexer {
public:
    C_Expr_Lexer();
    C_Expr_Lexer(const C_Expr_Lexer&) = delete;
    C_Expr_Lexer& operator=(const C_Expr_Lexer&) = delete;

    // Starts over on a copy of the text: position 0, no token, no variable kind, no error.
    void SetExpression(const std::string& text);
    // Scans the next token. Past the end of the text every call gives TOKEN_END again. An error
    // is never cleared by a later call, only by SetExpression.
    const C_Expr_Error& NextToken() {
        Scan();
        return m_Error;
    }
    // The same scan; false when this token is malformed (the record then holds the error).
    bool Scan();
    // The record that NextToken returns.
    const C_Expr_Error& NextTokenRecord() const { return m_Error; }

    // Index of the next byte to examine: just past the current token, or at the error's token.
    std::uint32_t GetPos() const { return m_Pos; }
    C_Expr_Tokens GetToken() const { return m_Token; }
    C_Expr_TokensVarType GetVarType() const { return m_VarType; }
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
    void SkipBlanks();
    bool ScanNumber();
    bool ScanWordToken();
    bool ScanWord();
    bool MatchOperatorKeyword();
    bool MatchVarPrefix();
    void SetTextToken();
    // Record an error (out of line: the rare path) and return false.
    bool Fail(C_Expr_Error::C_Expr_ErrorType code, std::uint32_t pos);

    std::uint32_t m_Pos;
    C_Expr_Tokens m_Token;
    C_Expr_TokensVarType m_VarType;
    // The current token's text as scanned, as a place in m_Expression: a number's digits and
    // dots, or a word's content with a variable's prefix still in front.
    std::uint32_t m_TextStart;
    std::uint32_t m_TextLength;
    C_Expr_TextCopy m_Expression;
    C_Expr_Error m_Error;
};

inline bool C_Expr_Lexer::Scan() {
    SkipBlanks();
    // A lexer that was never given a text has its position past any length, and ends at once.
    if (m_Pos >= m_Expression.Size()) {
        m_Token = TOKEN_END;
        m_TextLength = 0;
        return true;
    }
    if (cexpr_lexer_detail::ClassOf(m_Expression.Data()[m_Pos]) == cexpr_lexer_detail::BYTE_DIGIT) {
        return ScanNumber();
    }
    return ScanWordToken();
}

inline void C_Expr_Lexer::SkipBlanks() {
    const std::size_t length = m_Expression.Size();
    const char* const text = m_Expression.Data();
    std::uint32_t pos = m_Pos;
    while (pos < length && text[pos] == ' ') {
        ++pos;
    }
    m_Pos = pos;
}

inline bool C_Expr_Lexer::ScanNumber() {
    using namespace cexpr_lexer_detail;
    const std::uint32_t start = m_Pos;
    const std::size_t length = m_Expression.Size();
    const char* const text = m_Expression.Data();
    std::size_t pos = start;
    unsigned dots = 0;
    for (; pos < length; ++pos) {
        const unsigned char cls = ClassOf(text[pos]);
        if (cls == BYTE_DOT) {
            // Counting stops mattering at two; saturate so a long run cannot wrap the count.
            dots = dots < 2 ? dots + 1 : 2;
        } else if (cls != BYTE_DIGIT) {
            break;
        }
    }
    m_Pos = static_cast<std::uint32_t>(pos);
    if (dots > 1) {
        return Fail(C_Expr_Error::ERR_NUMBER_FORMAT, start);
    }
    m_TextStart = start;
    m_TextLength = m_Pos - start;
    m_Token = TOKEN_NUMBER;
    return true;
}

inline bool C_Expr_Lexer::ScanWordToken() {
    if (!ScanWord()) {
        return false;
    }
    if (!MatchOperatorKeyword() && !MatchVarPrefix()) {
        SetTextToken();
    }
    return true;
}

inline bool C_Expr_Lexer::ScanWord() {
    using namespace cexpr_lexer_detail;
    const std::uint32_t start = m_Pos;
    const std::size_t length = m_Expression.Size();
    const char* const text = m_Expression.Data();
    const std::size_t d = g_Delimiter.size();
    const char* const delimiter = g_Delimiter.data();

    if (length - start < d || !DelimiterAt(text + start, delimiter, d)) {
        return Fail(C_Expr_Error::ERR_WORD_DELIMITER, start);
    }
    const std::size_t contentStart = start + d;
    // The closing delimiter is the first whole occurrence at or after the content's start; it
    // must fit in the text, so the search never looks at the last (d - 1) bytes as a start.
    const std::size_t lastStart = length - d;
    const std::size_t at = FindDelimiter(text, contentStart, lastStart + 1, delimiter, d);
    if (at != std::string::npos) {
        m_TextStart = static_cast<std::uint32_t>(contentStart);
        m_TextLength = static_cast<std::uint32_t>(at - contentStart);
        m_Pos = static_cast<std::uint32_t>(at + d);
        return true;
    }
    // No closing delimiter: the scan stopped at the last place one could have started.
    m_Pos = static_cast<std::uint32_t>(contentStart > lastStart ? contentStart : lastStart);
    return Fail(C_Expr_Error::ERR_WORD_DELIMITER, start);
}

inline bool C_Expr_Lexer::MatchOperatorKeyword() {
    using namespace cexpr_lexer_detail;
    // Keywords are distinct, so at most one can equal the word: the slot of the word's length and
    // first two bytes names the only candidate, and a whole comparison decides. The result is that
    // of comparing with every keyword in index order.
    const std::size_t size = m_TextLength;
    if (size < 2 || size > g_KeywordTable.longest) {
        return false;
    }
    const char* const word = m_Expression.Data() + m_TextStart;
    const int index = g_KeywordTable.slot[KeywordSlot(size, word[0], word[1])];
    if (index < 0 || g_KeywordTable.length[index] != size ||
        !SameSmallRun(word, g_OperatorKeywords[index], size)) {
        return false;
    }
    m_Token = static_cast<C_Expr_Tokens>(index);
    return true;
}

inline bool C_Expr_Lexer::MatchVarPrefix() {
    using namespace cexpr_lexer_detail;
    constexpr std::size_t size = g_VarPrefixLength;
    if (m_TextLength < size) {
        return false;
    }
    const char* const word = m_Expression.Data() + m_TextStart;
    for (std::size_t i = 0; i < g_VarPrefixCount; ++i) {
        // A comparison of a constant number of bytes, which compilers do in one load.
        if (std::memcmp(word, g_VarPrefixes[i], size) == 0) {
            m_VarType = static_cast<C_Expr_TokensVarType>(i);
            // The prefix's third letter tells text variables ("LBT_", "GBT_") from numeric ones.
            m_Token = word[size - 2] == 'T' ? TOKEN_TEXTVAR : TOKEN_NUMVAR;
            return true;
        }
    }
    return false;
}

inline void C_Expr_Lexer::SetTextToken() {
    m_Token = TOKEN_TEXT;
    m_VarType = VARTYPE_LBB;
}

#endif
