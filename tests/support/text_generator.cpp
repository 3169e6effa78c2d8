// The generators of expression texts: pools of pieces, builders that follow the shape of the
// language, a mutation that damages a text in a few places, and the joining with blanks.
//
// SPDX-License-Identifier: MIT
#include "support/text_generator.h"

namespace cexpr_test {
namespace {

std::string Word(const std::string& content) {
    return "%%" + content + "%%";
}

// Unlike the pools below, this one holds bare names, so a caller must wrap a pick with Word before
// using it as a piece. The list is built on the first call and shared after that.
const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> k = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                               "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                               "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};
    return k;
}

// The pools from here on hold finished pieces, delimiters included, and go into a text unchanged.
// None may be empty, because Pick takes a remainder by the pool's size.
const std::vector<std::string> kNumbers = {"1", "2.5", "007", "42", "3."};
const std::vector<std::string> kNumVars = {"%%LVF_a%%", "%%GVF_b%%", "%%LBB_c%%", "%%GBB_e%%",
                                           "%%LVF_%%"};
const std::vector<std::string> kTextVars = {"%%LBT_d%%", "%%GBT_f%%", "%%GBT_%%"};
// The entries with a NUL inside need their explicit length, since construction from a plain
// literal stops at the first NUL. The length counts the delimiters too: 2 + 3 + 1 + 2 = 8 for the
// ADD entry. Change it together with the literal.
const std::vector<std::string> kTexts = {
    "%%abc%%",
    "%%%%",
    "%%a b%%",
    "%%add%%",
    "%%ADD %%",
    "%%a%b%%",
    "%%LVF%%",
    "%%lvf_x%%",
    "%%IMULTX%%",
    std::string("%%ADD\0%%", 8), // a NUL keeps the keyword from matching
    std::string("%%LVF_\0x%%", 10),
    "%%\351%%"};
const std::vector<std::string> kMalformed = {
    "%",     "%%",  "abc",   "-1",  "\t", "\351", std::string(1, '\0'),
    "1.2.3", "1..", "%%abc", "%%%", ".5"};

// Returns a reference into the pool, so the pool must outlive its use.
const std::string& Pick(Rng& rng, const std::vector<std::string>& pool) {
    return pool[rng.Below(static_cast<unsigned>(pool.size()))];
}

std::string Kw(const char* keyword) {
    return Word(keyword);
}

std::string Arithmetic(Rng& rng) {
    static const char* const ops[] = {"MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB"};
    // The bound must equal the array's length: a smaller one would never draw the last operators,
    // a larger one would read past the end. The same holds for the two functions below.
    return Kw(ops[rng.Below(7)]);
}
std::string Comparison(Rng& rng) {
    static const char* const ops[] = {"EQU", "DIFF", "GT", "LT", "LE", "GE"};
    return Kw(ops[rng.Below(6)]);
}
std::string Logical(Rng& rng) {
    static const char* const ops[] = {"AND", "OR", "XOR"};
    return Kw(ops[rng.Below(3)]);
}

// Any single piece, weighted towards well-formed tokens.
std::string AnyPiece(Rng& rng) {
    // One draw chooses the pool against cumulative limits, a second the entry. The shares are 35
    // keywords, 15 numbers, 12 numeric variables, 8 text variables, 15 texts and 15 malformed
    // pieces in a hundred; r = 60, say, gives a numeric variable.
    const unsigned r = rng.Below(100);
    if (r < 35) {
        return Word(Pick(rng, Keywords()));
    }
    if (r < 50) {
        return Pick(rng, kNumbers);
    }
    if (r < 62) {
        return Pick(rng, kNumVars);
    }
    if (r < 70) {
        return Pick(rng, kTextVars);
    }
    if (r < 85) {
        return Pick(rng, kTexts);
    }
    return Pick(rng, kMalformed);
}

// Builders that follow the shape of the language, so that most texts parse far and nest deep;
// they need not be exact, since the reference decides what each text gives.
using Pieces = std::vector<std::string>;

void NumOperand(Rng& rng, Pieces& out) {
    out.push_back(rng.Percent(55) ? Pick(rng, kNumbers) : Pick(rng, kNumVars));
}
void TextOperand(Rng& rng, Pieces& out) {
    out.push_back(rng.Percent(60) ? Pick(rng, kTexts) : Pick(rng, kTextVars));
}

void NumChain(Rng& rng, int depth, Pieces& out) {
    // With no depth left r is fixed at 0, which selects the single operand without a draw. That
    // ends the recursion, as the nested calls all pass depth - 1.
    const unsigned r = depth <= 0 ? 0 : rng.Below(100);
    if (r < 40) {
        NumOperand(rng, out);
    } else if (r < 75) {
        NumOperand(rng, out);
        out.push_back(Arithmetic(rng));
        NumChain(rng, depth - 1, out);
    } else {
        out.push_back(Kw("OBRA"));
        NumChain(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
        if (rng.Percent(50)) {
            out.push_back(Arithmetic(rng));
            NumChain(rng, depth - 1, out);
        }
    }
}

// ADD is the one operator used here. A number is placed only after a text operand and an ADD, as
// in %%abc%% %%ADD%% 1, so the chain begins with text, possibly behind brackets.
void TextChain(Rng& rng, int depth, Pieces& out) {
    const unsigned r = depth <= 0 ? 0 : rng.Below(100);
    if (r < 35) {
        TextOperand(rng, out);
    } else if (r < 65) {
        TextOperand(rng, out);
        out.push_back(Kw("ADD"));
        TextChain(rng, depth - 1, out);
    } else if (r < 80) {
        TextOperand(rng, out);
        out.push_back(Kw("ADD"));
        NumOperand(rng, out);
        if (rng.Percent(50)) {
            out.push_back(Kw("ADD"));
            TextChain(rng, depth - 1, out);
        }
    } else {
        out.push_back(Kw("OBRA"));
        TextChain(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
        if (rng.Percent(50)) {
            out.push_back(Kw("ADD"));
            TextChain(rng, depth - 1, out);
        }
    }
}

// Declared early because Compare and Expression call each other.
void Expression(Rng& rng, int depth, Pieces& out);

// Has no depth check of its own: depth may arrive at zero or below, and the builders it calls then
// choose their shortest forms.
void Compare(Rng& rng, int depth, Pieces& out) {
    const unsigned r = rng.Below(100);
    if (r < 45) {
        NumChain(rng, depth - 1, out);
        out.push_back(Comparison(rng));
        if (rng.Percent(15)) {
            out.push_back(Kw("NOT"));
        }
        NumChain(rng, depth - 1, out);
    } else if (r < 80) {
        TextChain(rng, depth - 1, out);
        out.push_back(Comparison(rng));
        TextChain(rng, depth - 1, out);
        if (rng.Percent(25)) {
            out.push_back(Comparison(rng));
            TextChain(rng, depth - 1, out);
        }
    } else {
        // A logical operator straight inside a comparison's right operand.
        NumChain(rng, depth - 1, out);
        out.push_back(Comparison(rng));
        NumChain(rng, depth - 1, out);
        out.push_back(Logical(rng));
        Expression(rng, depth - 1, out);
    }
}

void Truth(Rng& rng, int depth, Pieces& out) {
    // Depth running out selects the bracketed comparison, so this builder bottoms out in Compare
    // and not in a bare operand.
    const unsigned r = depth <= 0 ? 0 : rng.Below(100);
    if (r < 30) {
        out.push_back(Kw("OBRA"));
        Compare(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
    } else if (r < 65) {
        out.push_back(Kw("OBRA"));
        Truth(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
        out.push_back(Logical(rng));
        Truth(rng, depth - 1, out);
    } else if (r < 80) {
        out.push_back(Kw("NOT"));
        Truth(rng, depth - 1, out);
    } else {
        out.push_back(Kw("OBRA"));
        Truth(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
    }
}

void Expression(Rng& rng, int depth, Pieces& out) {
    // Without depth the draw is limited to the two chain branches, 15 chances each, so both
    // numeric and text leaves stay possible while the recursion still ends.
    const unsigned r = depth <= 0 ? rng.Below(30) : rng.Below(100);
    if (r < 15) {
        NumChain(rng, depth, out);
    } else if (r < 30) {
        TextChain(rng, depth, out);
    } else if (r < 55) {
        Compare(rng, depth, out);
    } else if (r < 85) {
        Truth(rng, depth, out);
    } else if (r < 93) {
        out.push_back(Kw("NOT"));
        Expression(rng, depth - 1, out);
    } else {
        out.push_back(Kw("OBRA"));
        Expression(rng, depth - 1, out);
        out.push_back(Kw("CBRA"));
    }
}

// Replaces, inserts or drops a few pieces, so that errors turn up deep inside long texts.
void Mutate(Rng& rng, Pieces& pieces) {
    const unsigned edits = 1 + rng.Below(3);
    for (unsigned i = 0; i < edits; ++i) {
        // Drawn anew for each edit because the previous one may have changed the size. The extra
        // value, equal to the size, means the end.
        const unsigned at = rng.Below(static_cast<unsigned>(pieces.size()) + 1);
        const unsigned kind = rng.Below(3);
        // A replacement or removal aimed at the end falls through to the insertion. With three
        // pieces, at = 3 appends whatever the kind, and an empty list can only grow.
        if (kind == 0 && at < pieces.size()) {
            pieces[at] = AnyPiece(rng);
        } else if (kind == 1 && at < pieces.size()) {
            pieces.erase(pieces.begin() + at);
        } else {
            pieces.insert(pieces.begin() + at, AnyPiece(rng));
        }
    }
}

// Blanks everywhere, nowhere, or mixed; blanks may also lead and trail.
std::string Join(Rng& rng, const Pieces& pieces) {
    // Drawn once for the whole text: 55 in a hundred get single blanks, 30 a fresh choice at each
    // gap, 15 none. Without a blank neighbours can merge: the pieces 1 and 2.5 become 12.5.
    const unsigned style = rng.Below(100);
    std::string text = rng.Percent(10) ? " " : "";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            if (style < 55) {
                text += ' ';
            } else if (style < 85) {
                const unsigned r = rng.Below(4);
                text += r == 0 ? "" : r == 1 ? "  " : " ";
            }
        }
        text += pieces[i];
    }
    if (rng.Percent(10)) {
        text += "  ";
    }
    return text;
}

} // namespace

// The text depends on the exact sequence of draws, so adding, removing or reordering one anywhere
// in the builders changes this text and those drawn later from the same rng.
std::string ShapedText(Rng& rng) {
    Pieces pieces;
    // Starting depth is 2 to 8.
    Expression(rng, 2 + static_cast<int>(rng.Below(7)), pieces);
    if (rng.Percent(35)) {
        Mutate(rng, pieces);
    }
    if (rng.Percent(10)) {
        // Something after a complete expression: read (and maybe rejected) or never scanned.
        pieces.push_back(AnyPiece(rng));
        pieces.push_back(AnyPiece(rng));
    }
    return Join(rng, pieces);
}

std::string FreeText(Rng& rng) {
    Pieces pieces;
    // A length of 0 is possible, which leaves an empty text or blanks alone.
    const unsigned length = rng.Below(12);
    for (unsigned j = 0; j < length; ++j) {
        pieces.push_back(AnyPiece(rng));
    }
    return Join(rng, pieces);
}

std::string RawBytes(Rng& rng) {
    // "%", digits and blanks are drawn more often so that words and numbers do form.
    static const char alphabet[] = {'%', '%', '%', '%', '%', '1',  '1',
                                    '.', ' ', ' ', 'A', 'x', '\0', '\351'};
    std::string text;
    const unsigned length = rng.Below(21);
    for (unsigned j = 0; j < length; ++j) {
        // The alphabet is a brace list without a terminator, so sizeof counts exactly its 14
        // entries, NUL included, and "%" comes up 5 times in 14. Written as a string literal it
        // would gain a second NUL.
        text += alphabet[rng.Below(sizeof alphabet)];
    }
    return text;
}

} // namespace cexpr_test
