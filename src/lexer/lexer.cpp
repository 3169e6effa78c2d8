// The lexer's scan: one token per NextToken, over the bytes of the lexer's own copy of the text.
// A byte's class comes from a 256-entry table indexed by the unsigned byte, so that signed chars,
// NUL and bytes from 0x80 up are classified like any other byte.
#include "lexer/lexer.h"

#include "lexer/vocabulary.h"

#include <array>
#include <cstring>

namespace {

enum C_Expr_ByteClass : unsigned char {
    BYTE_OTHER = 0, // starts a word (which must open with the delimiter)
    BYTE_BLANK,     // 0x20, the only separator
    BYTE_DIGIT,     // 0-9: starts a number
    BYTE_DOT        // continues a number
};

constexpr std::array<unsigned char, 256> MakeByteClasses() {
    std::array<unsigned char, 256> classes{};
    classes[0x20] = BYTE_BLANK;
    for (int c = '0'; c <= '9'; ++c) {
        classes[c] = BYTE_DIGIT;
    }
    classes['.'] = BYTE_DOT;
    return classes;
}

constexpr std::array<unsigned char, 256> g_ByteClasses = MakeByteClasses();

inline unsigned char ClassOf(char byte) {
    return g_ByteClasses[static_cast<unsigned char>(byte)];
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

constexpr C_Expr_KeywordTable g_KeywordTable = MakeKeywordTable();
static_assert(g_KeywordTable.distinct, "every keyword needs a slot of its own");

constexpr std::size_t g_VarPrefixLength = Length(g_VarPrefixes[0]);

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

constexpr std::uint32_t g_NoText = 0xFFFFFFFFu; // the position of a lexer that has no text yet

} // namespace

C_Expr_Lexer::C_Expr_Lexer() : m_Pos(g_NoText), m_Token(TOKEN_NONE), m_VarType(VARTYPE_NONE) {}

void C_Expr_Lexer::SetExpression(const std::string& text) {
    if (m_Expression.capacity() > text.size()) {
        ClearKeepingBoundedCapacity(m_Expression);
    }
    m_Expression = text;
    m_Pos = 0;
    m_Token = TOKEN_NONE;
    m_VarType = VARTYPE_NONE;
    ClearKeepingBoundedCapacity(m_TokenText);
    m_Error = C_Expr_Error();
}

std::string_view C_Expr_Lexer::TokenTextView() const {
    std::string_view text(m_TokenText);
    if (m_Token == TOKEN_NUMVAR || m_Token == TOKEN_TEXTVAR) {
        text.remove_prefix(g_VarPrefixLength);
    }
    return text;
}

const C_Expr_Error& C_Expr_Lexer::NextToken() {
    SkipBlanks();
    // A lexer that was never given a text has its position past any length, and ends at once.
    if (m_Pos >= m_Expression.size()) {
        m_Token = TOKEN_END;
        m_TokenText.clear();
        return m_Error;
    }
    if (ClassOf(m_Expression[m_Pos]) == BYTE_DIGIT) {
        ScanNumber();
    } else {
        ScanWordToken();
    }
    return m_Error;
}

void C_Expr_Lexer::SkipBlanks() {
    const std::size_t length = m_Expression.size();
    while (m_Pos < length && ClassOf(m_Expression[m_Pos]) == BYTE_BLANK) {
        ++m_Pos;
    }
}

void C_Expr_Lexer::ScanNumber() {
    const std::uint32_t start = m_Pos;
    const std::size_t length = m_Expression.size();
    unsigned dots = 0;
    for (; m_Pos < length; ++m_Pos) {
        const unsigned char cls = ClassOf(m_Expression[m_Pos]);
        if (cls == BYTE_DOT) {
            // Counting stops mattering at two; saturate so a long run cannot wrap the count.
            dots = dots < 2 ? dots + 1 : 2;
        } else if (cls != BYTE_DIGIT) {
            break;
        }
    }
    if (dots > 1) {
        SetError(C_Expr_Error::ERR_NUMBER_FORMAT, start);
        return;
    }
    m_TokenText.assign(m_Expression, start, m_Pos - start);
    m_Token = TOKEN_NUMBER;
}

void C_Expr_Lexer::ScanWordToken() {
    ScanWord();
    if (m_Error.Error()) {
        return;
    }
    if (!MatchOperatorKeyword() && !MatchVarPrefix()) {
        SetTextToken();
    }
}

void C_Expr_Lexer::ScanWord() {
    const std::uint32_t start = m_Pos;
    const std::size_t length = m_Expression.size();
    const char* const text = m_Expression.data();
    const std::size_t d = g_Delimiter.size();
    const char* const delimiter = g_Delimiter.data();

    if (length - start < d || std::memcmp(text + start, delimiter, d) != 0) {
        SetError(C_Expr_Error::ERR_WORD_DELIMITER, start);
        return;
    }
    const std::size_t contentStart = start + d;
    // The closing delimiter is the first whole occurrence at or after the content's start; it
    // must fit in the text, so the search never looks at the last (d - 1) bytes as a start.
    const std::size_t lastStart = length - d;
    std::size_t at = contentStart;
    while (at <= lastStart) {
        const void* hit = std::memchr(text + at, delimiter[0], lastStart - at + 1);
        if (hit == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        if (std::memcmp(text + at, delimiter, d) == 0) {
            m_TokenText.assign(text + contentStart, at - contentStart);
            m_Pos = static_cast<std::uint32_t>(at + d);
            return;
        }
        ++at;
    }
    // No closing delimiter: the scan stopped at the last place one could have started.
    m_Pos = static_cast<std::uint32_t>(contentStart > lastStart ? contentStart : lastStart);
    SetError(C_Expr_Error::ERR_WORD_DELIMITER, start);
}

bool C_Expr_Lexer::MatchOperatorKeyword() {
    // Keywords are distinct, so at most one can equal the word: the slot of the word's length and
    // first two bytes names the only candidate, and a whole comparison decides. The result is that
    // of comparing with every keyword in index order.
    const std::size_t size = m_TokenText.size();
    if (size < 2 || size > g_KeywordTable.longest) {
        return false;
    }
    const int index = g_KeywordTable.slot[KeywordSlot(size, m_TokenText[0], m_TokenText[1])];
    if (index < 0 || g_KeywordTable.length[index] != size ||
        std::memcmp(m_TokenText.data(), g_OperatorKeywords[index], size) != 0) {
        return false;
    }
    m_Token = static_cast<C_Expr_Tokens>(index);
    return true;
}

bool C_Expr_Lexer::MatchVarPrefix() {
    const std::size_t size = g_VarPrefixLength;
    if (m_TokenText.size() < size) {
        return false;
    }
    for (std::size_t i = 0; i < g_VarPrefixCount; ++i) {
        if (std::memcmp(m_TokenText.data(), g_VarPrefixes[i], size) == 0) {
            m_VarType = static_cast<C_Expr_TokensVarType>(i);
            // The prefix's third letter tells text variables ("LBT_", "GBT_") from numeric ones.
            m_Token = m_TokenText[size - 2] == 'T' ? TOKEN_TEXTVAR : TOKEN_NUMVAR;
            return true;
        }
    }
    return false;
}

void C_Expr_Lexer::SetTextToken() {
    m_Token = TOKEN_TEXT;
    m_VarType = VARTYPE_LBB;
}

void C_Expr_Lexer::SetError(C_Expr_Error::C_Expr_ErrorType code, std::uint32_t pos) {
    m_Error.SetErrorType(code);
    m_Error.SetErrorPos(static_cast<int>(pos));
}
