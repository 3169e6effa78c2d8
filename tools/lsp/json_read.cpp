// A strict JSON reader that builds the JSON library's values with an explicit stack of open
// containers. Strings are found whole first (their closing quote), reserved at that size and
// then copied in runs between escapes, checked eight bytes at a time where they are plain ASCII.
// When the reader owns the message, the first long string that is an object's member is decoded in
// place, behind the reader, and the message's own buffer becomes that string at the end.
//
// SPDX-License-Identifier: MIT
#include "json_read.h"

#include "common/utf8.h"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cexpr_lsp {

namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether bytes hold no control byte and are well-formed UTF-8: eight at a time while they are
// plain ASCII.
bool Plain(const char* p, const char* end) {
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const bool control = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
            if ((word & kHighs) == 0 && !control) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const std::size_t length = cexpr_common::Utf8SequenceLength(
                std::string_view(p, static_cast<std::size_t>(end - p)), 0);
            if (length == 0) {
                return false;
            }
            p += length;
        } else if (c < 0x20) {
            return false;
        } else {
            ++p;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Where a string's decoded bytes go: a string of their own, or the message's bytes from the
// string's start on (a string never decodes longer than it is written, so writing there never
// overtakes reading).
class Out {
public:
    explicit Out(std::string& text) : m_Text(&text) {}
    explicit Out(char* at) : m_Start(at), m_At(at) {}
    void Append(const char* p, std::size_t n) {
        if (m_Text != nullptr) {
            m_Text->append(p, n);
            return;
        }
        if (m_At != p) {
            std::memmove(m_At, p, n);
        }
        m_At += n;
    }
    void Push(char c) {
        if (m_Text != nullptr) {
            *m_Text += c;
        } else {
            *m_At++ = c;
        }
    }
    std::size_t Written() const { return static_cast<std::size_t>(m_At - m_Start); }

private:
    std::string* m_Text = nullptr;
    char* m_Start = nullptr;
    char* m_At = nullptr;
};

void AppendUtf8(Out& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.Push(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.Push(static_cast<char>(0xC0 | (cp >> 6)));
        out.Push(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.Push(static_cast<char>(0xE0 | (cp >> 12)));
        out.Push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.Push(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.Push(static_cast<char>(0xF0 | (cp >> 18)));
        out.Push(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.Push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.Push(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Strings this long are decoded in place when they may be.
constexpr std::size_t kInPlace = std::size_t{1} << 20;

class Reader {
public:
    // The reader may decode one long member string into the message's own bytes.
    explicit Reader(std::string& text)
        : m_Begin(text.data()), m_P(text.data()), m_End(text.data() + text.size()), m_Bytes(&text) {
    }

    bool Parse(Json& root);
    // After a successful Parse: the string decoded in place takes the message's buffer.
    void Finish();

private:
    // The slot of an object's member, made ready to be assigned.
    Json* MemberSlot(Json& object, std::string& key);
    void SkipSpace() {
        while (m_P < m_End && (*m_P == ' ' || *m_P == '\n' || *m_P == '\r' || *m_P == '\t')) {
            ++m_P;
        }
    }
    bool At(char c) const { return m_P < m_End && *m_P == c; }
    // A scalar or the opening of a container into `slot` (an object's member when `member`);
    // `opened` tells which.
    bool Value(Json& slot, bool member, bool& opened);
    // A string into `out`, or, when `slot` may take it, in place (`inPlace` then says so).
    bool String(std::string& out, Json* slot, bool& inPlace);
    bool Decode(const char* p, const char* close, Out& out);
    bool Escape(const char*& p, const char* end, Out& out);
    bool Number(Json& out);
    bool Literal(const char* word, Json value, Json& out);
    // The key of an object's member and its colon.
    bool Key(std::string& key);

    const char* m_Begin;
    const char* m_P;
    const char* m_End;
    std::string* m_Bytes;
    // The string decoded in place: its slot, and where its bytes are in the message.
    Json* m_InPlaceSlot = nullptr;
    std::size_t m_InPlaceStart = 0;
    std::size_t m_InPlaceLength = 0;
};

Json* Reader::MemberSlot(Json& object, std::string& key) {
    Json* slot = &object[std::move(key)];
    key.clear();
    if (m_InPlaceSlot != nullptr && !slot->is_null()) {
        // A member given twice: its first value goes, and the string read in place may be inside
        // it, so that string is made a string of its own first.
        *m_InPlaceSlot = std::string(m_Bytes->data() + m_InPlaceStart, m_InPlaceLength);
        m_InPlaceSlot = nullptr;
    }
    return slot;
}

void Reader::Finish() {
    if (m_InPlaceSlot == nullptr) {
        return;
    }
    std::string& bytes = *m_Bytes;
    std::memmove(&bytes[0], bytes.data() + m_InPlaceStart, m_InPlaceLength);
    bytes.resize(m_InPlaceLength);
    *m_InPlaceSlot = std::move(bytes);
    m_InPlaceSlot = nullptr;
}

bool Reader::Parse(Json& root) {
    // The containers that are open, innermost last. Each points into its parent, which does not
    // change while the child is open; an object's members stay where they are.
    std::vector<Json*> open;
    Json* slot = &root;
    bool member = false;
    std::string key;
    while (true) {
        SkipSpace();
        bool opened = false;
        if (!Value(*slot, member, opened)) {
            return false;
        }
        if (opened) {
            SkipSpace();
            if (slot->is_array() && At(']')) {
                ++m_P;
            } else if (slot->is_object() && At('}')) {
                ++m_P;
            } else {
                open.push_back(slot);
                if (slot->is_array()) {
                    slot = &slot->get_ref<Json::array_t&>().emplace_back();
                    member = false;
                } else {
                    if (!Key(key)) {
                        return false;
                    }
                    slot = MemberSlot(*slot, key);
                    member = true;
                }
                continue;
            }
        }
        // A value is complete: close the containers it completes, then find the next slot.
        while (true) {
            SkipSpace();
            if (open.empty()) {
                return m_P == m_End;
            }
            Json& top = *open.back();
            const char close = top.is_array() ? ']' : '}';
            if (At(close)) {
                ++m_P;
                open.pop_back();
                continue;
            }
            if (!At(',')) {
                return false;
            }
            ++m_P;
            if (top.is_array()) {
                slot = &top.get_ref<Json::array_t&>().emplace_back();
                member = false;
            } else {
                SkipSpace();
                if (!Key(key)) {
                    return false;
                }
                slot = MemberSlot(top, key);
                member = true;
            }
            break;
        }
    }
}

bool Reader::Key(std::string& key) {
    bool inPlace = false;
    if (!At('"') || !String(key, nullptr, inPlace)) {
        return false;
    }
    SkipSpace();
    if (!At(':')) {
        return false;
    }
    ++m_P;
    return true;
}

bool Reader::Value(Json& slot, bool member, bool& opened) {
    if (m_P == m_End) {
        return false;
    }
    switch (*m_P) {
    case '{':
        ++m_P;
        slot = Json::object();
        opened = true;
        return true;
    case '[':
        ++m_P;
        slot = Json::array();
        opened = true;
        return true;
    case '"': {
        std::string text;
        bool inPlace = false;
        if (!String(text, member ? &slot : nullptr, inPlace)) {
            return false;
        }
        if (!inPlace) {
            slot = std::move(text);
        }
        return true;
    }
    case 't':
        return Literal("true", true, slot);
    case 'f':
        return Literal("false", false, slot);
    case 'n':
        return Literal("null", nullptr, slot);
    default:
        return Number(slot);
    }
}

bool Reader::Literal(const char* word, Json value, Json& out) {
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(m_End - m_P) < length || std::memcmp(m_P, word, length) != 0) {
        return false;
    }
    m_P += length;
    out = std::move(value);
    return true;
}

bool Reader::String(std::string& out, Json* slot, bool& inPlace) {
    const char* const begin = m_P + 1;
    // The closing quote is the first one after an even run of backslashes; each backslash is
    // counted at most once, for the quote right after its run.
    const char* close = begin;
    while (true) {
        close = static_cast<const char*>(
            std::memchr(close, '"', static_cast<std::size_t>(m_End - close)));
        if (close == nullptr) {
            return false;
        }
        std::size_t backslashes = 0;
        for (const char* b = close; b > begin && b[-1] == '\\'; --b) {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            break;
        }
        ++close;
    }
    const auto start = static_cast<std::size_t>(begin - m_Begin);
    if (slot != nullptr && m_InPlaceSlot == nullptr &&
        static_cast<std::size_t>(close - begin) >= kInPlace) {
        Out here(&(*m_Bytes)[start]);
        if (!Decode(begin, close, here)) {
            return false;
        }
        *slot = std::string();
        m_InPlaceSlot = slot;
        m_InPlaceStart = start;
        m_InPlaceLength = here.Written();
        inPlace = true;
    } else {
        out.clear();
        out.reserve(static_cast<std::size_t>(close - begin));
        Out text(out);
        if (!Decode(begin, close, text)) {
            return false;
        }
    }
    m_P = close + 1;
    return true;
}

bool Reader::Decode(const char* p, const char* close, Out& out) {
    while (p < close) {
        // The run up to the next escape goes out whole once it is known to be plain text.
        const void* found = std::memchr(p, '\\', static_cast<std::size_t>(close - p));
        const char* escape = found == nullptr ? close : static_cast<const char*>(found);
        if (!Plain(p, escape)) {
            return false;
        }
        out.Append(p, static_cast<std::size_t>(escape - p));
        p = escape;
        if (p < close && !Escape(p, close, out)) {
            return false;
        }
    }
    return true;
}

bool Reader::Escape(const char*& p, const char* end, Out& out) {
    if (end - p < 2) {
        return false;
    }
    const char kind = p[1];
    p += 2;
    switch (kind) {
    case '"':
    case '\\':
    case '/':
        out.Push(kind);
        return true;
    case 'b':
        out.Push('\b');
        return true;
    case 'f':
        out.Push('\f');
        return true;
    case 'n':
        out.Push('\n');
        return true;
    case 'r':
        out.Push('\r');
        return true;
    case 't':
        out.Push('\t');
        return true;
    case 'u':
        break;
    default:
        return false;
    }
    const auto unit = [&](std::uint32_t& value) {
        if (end - p < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(p[i]);
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        p += 4;
        return true;
    };
    std::uint32_t cp = 0;
    if (!unit(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) {
        return false;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A high surrogate stands only before an escaped low one.
        std::uint32_t low = 0;
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') {
            return false;
        }
        p += 2;
        if (!unit(low) || low < 0xDC00 || low > 0xDFFF) {
            return false;
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, cp);
    return true;
}

bool Reader::Number(Json& out) {
    const char* const start = m_P;
    const char* p = m_P;
    const auto digits = [&] {
        const char* first = p;
        while (p < m_End && *p >= '0' && *p <= '9') {
            ++p;
        }
        return p > first;
    };
    const bool negative = p < m_End && *p == '-';
    if (negative) {
        ++p;
    }
    if (p < m_End && *p == '0') {
        ++p;
    } else if (!digits()) {
        return false;
    }
    bool integral = true;
    if (p < m_End && *p == '.') {
        ++p;
        integral = false;
        if (!digits()) {
            return false;
        }
    }
    if (p < m_End && (*p == 'e' || *p == 'E')) {
        ++p;
        integral = false;
        if (p < m_End && (*p == '+' || *p == '-')) {
            ++p;
        }
        if (!digits()) {
            return false;
        }
    }
    m_P = p;
    if (integral) {
        if (negative) {
            std::int64_t value = 0;
            if (std::from_chars(start, p, value).ec == std::errc()) {
                out = value;
                return true;
            }
        } else {
            std::uint64_t value = 0;
            if (std::from_chars(start, p, value).ec == std::errc()) {
                out = value;
                return true;
            }
        }
    }
    // strtod reads the locale's decimal point, so the text is copied with it in place of '.'.
    std::string copy(start, p);
    const char point = *std::localeconv()->decimal_point;
    for (char& c : copy) {
        if (c == '.') {
            c = point;
        }
    }
    out = std::strtod(copy.c_str(), nullptr);
    return true;
}

} // namespace

bool ReadJson(std::string text, nlohmann::json& value) {
    Reader reader(text);
    if (!reader.Parse(value)) {
        return false;
    }
    reader.Finish();
    return true;
}

} // namespace cexpr_lsp
