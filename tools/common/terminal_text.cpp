// Escapes and column widths for text shown on a terminal. The width table is small on purpose: it
// holds the ranges that occur in practice (CJK, Hangul, fullwidth forms, the emoji blocks, the
// common combining marks), not every assignment of the Unicode database.
//
// SPDX-License-Identifier: MIT
#include "common/terminal_text.h"

#include "common/utf8.h"

#include <cstdio>

namespace cexpr_common {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and other characters that take no column of their own.
const Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},   {0x1160, 0x11FF}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2060, 0x2064},   {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and emoji shown in two columns.
const Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
    std::size_t low = 0;
    std::size_t high = N;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (c < ranges[mid].first) {
            high = mid;
        } else if (c > ranges[mid].last) {
            low = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

char32_t Decode(std::string_view bytes, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k]));
    };
    switch (n) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// Characters that would act on the terminal or reorder what it shows.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

int CodePointColumns(char32_t c) {
    if (c < kZeroWidth[0].first) {
        return 1;
    }
    if (InRanges(kZeroWidth, c)) {
        return 0;
    }
    return InRanges(kWide, c) ? 2 : 1;
}

Glyph GlyphAt(std::string_view bytes, std::size_t i) {
    if (IsPlainAscii(bytes[i])) {
        return {1, 1, false};
    }
    const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
    if (n == 0) {
        return {1, 4, true};
    }
    const char32_t c = Decode(bytes, i, n);
    if (IsControl(c)) {
        return {n, static_cast<int>(4 * n), true};
    }
    return {n, CodePointColumns(c), false};
}

void AppendShown(ByteBuffer& out, std::string_view bytes, std::size_t i, const Glyph& g) {
    if (!g.escaped) {
        out += bytes.substr(i, g.length);
        return;
    }
    for (std::size_t k = 0; k < g.length; ++k) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(bytes[i + k])));
        out += buffer;
    }
}

std::string ShowText(std::string_view text) {
    ByteBuffer out;
    AppendShownText(out, text);
    return out.str();
}

void AppendShownText(ByteBuffer& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Printable ASCII, most of any text, goes over in runs.
        std::size_t plain = i;
        while (plain < text.size() && IsPlainAscii(text[plain])) {
            ++plain;
        }
        out += text.substr(i, plain - i);
        if (plain == text.size()) {
            break;
        }
        const Glyph g = GlyphAt(text, plain);
        AppendShown(out, text, plain, g);
        i = plain + g.length;
    }
}

} // namespace cexpr_common
