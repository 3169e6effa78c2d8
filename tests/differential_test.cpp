// Differential tests: the library against the plain reference parser of tests/support, on many
// texts. For each text both must agree on the error code and position of an evaluation, on every
// token the evaluator receives (text, kind, variable kind, order) and on the order of the
// evaluator's calls; a syntax check without evaluator, and the one-call check where the text has no
// NUL byte, must give the same code and position. The texts come from a fixed-seed generator, so a
// failure reproduces everywhere; it prints the text as a C++ literal, ready to be kept as a
// regression case in the table below.
#include "support/recording_semanter.h"
#include "support/reference_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cexpr_test::Token;
using cexpr_test::reference::Outcome;

// Octal escapes are always three digits, so the literal stays right whatever byte follows.
std::string Escape(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Describe(int code, int position, const std::vector<Token>& tokens) {
    std::ostringstream os;
    os << "code " << code << ", position " << position << ", tokens [";
    for (size_t i = 0; i < tokens.size(); ++i) {
        os << (i ? " " : "") << "(" << Escape(tokens[i].text) << " "
           << static_cast<int>(tokens[i].token) << " " << static_cast<int>(tokens[i].varType)
           << ")";
    }
    return os.str() + "]";
}

// One interpreter with a recording evaluator and one without, reused for every text so that
// state carried from one run into the next shows up as a disagreement too.
class Differ {
public:
    Differ() : m_Evaluating(new cexpr_test::RecordingSemanter), m_Checking(nullptr) {}

    // Empty when the library and the reference agree; otherwise what differs, for the log.
    std::string Compare(const std::string& text) {
        const Outcome want = cexpr_test::reference::Run(text);
        std::string problems;

        auto* recorder = static_cast<cexpr_test::RecordingSemanter*>(m_Evaluating.GetSemanter());
        recorder->calls.clear();
        const C_Expr_Error& evaluated = m_Evaluating.Evaluate(text);
        const int code = evaluated.GetErrorType();
        const int position = evaluated.GetErrorPos();
        const std::vector<Token> tokens = recorder->Tokens();
        if (code != want.code || position != want.position || tokens != want.tokens) {
            problems += "\n  Evaluate: library   " + Describe(code, position, tokens) +
                        "\n            reference " +
                        Describe(want.code, want.position, want.tokens);
        }
        // The evaluator hears of every delivered token and is asked for its verdict only when
        // the parse found no error.
        const std::string order =
            "I" + std::string(want.tokens.size(), 'A') + (want.code == 0 ? "E" : "");
        if (recorder->Order() != order) {
            problems += "\n  evaluator calls: library " + recorder->Order() + ", expected " + order;
        }

        const C_Expr_Error& checked = m_Checking.CheckSyntax(text);
        if (checked.GetErrorType() != want.code || checked.GetErrorPos() != want.position) {
            problems += "\n  CheckSyntax: library code " + std::to_string(checked.GetErrorType()) +
                        ", position " + std::to_string(checked.GetErrorPos());
        }

        if (text.find('\0') == std::string::npos) {
            const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(text.c_str());
            if (d.ErrorType != want.code || d.ErrorPos != want.position) {
                problems += "\n  C_Expr_ExpressionCheck: library code " +
                            std::to_string(d.ErrorType) + ", position " +
                            std::to_string(d.ErrorPos);
            }
        }

        if (problems.empty()) {
            return problems;
        }
        return "text " + Escape(text) + problems;
    }

private:
    C_Expr_Interpreter m_Evaluating;
    C_Expr_Interpreter m_Checking;
};

// Runs every text through the comparison; reports the first few disagreements in full, so that one
// fault does not bury the log under thousands of copies of itself.
class Campaign {
public:
    void Add(const std::string& text) {
        const std::string problems = m_Differ.Compare(text);
        if (!problems.empty()) {
            if (m_Failures < kShown) {
                ADD_FAILURE() << problems;
            }
            ++m_Failures;
        }
    }
    ~Campaign() {
        if (m_Failures > kShown) {
            ADD_FAILURE() << (m_Failures - kShown) << " further disagreements not shown";
        }
    }

private:
    static constexpr int kShown = 12;
    Differ m_Differ;
    int m_Failures = 0;
};

// xorshift64*: fixed arithmetic, so every machine produces the same texts.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t Next() {
        m_State ^= m_State >> 12;
        m_State ^= m_State << 25;
        m_State ^= m_State >> 27;
        return m_State * 2685821657736338717ULL;
    }
    // Uniform enough for test generation; the slight modulo bias does not matter.
    unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 32) % n); }
    bool Percent(unsigned p) { return Below(100) < p; }

private:
    std::uint64_t m_State;
};

std::string Word(const std::string& content) {
    return "%%" + content + "%%";
}

const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> k = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                               "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                               "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};
    return k;
}

const std::vector<std::string> kNumbers = {"1", "2.5", "007", "42", "3."};
const std::vector<std::string> kNumVars = {"%%LVF_a%%", "%%GVF_b%%", "%%LBB_c%%", "%%GBB_e%%",
                                           "%%LVF_%%"};
const std::vector<std::string> kTextVars = {"%%LBT_d%%", "%%GBT_f%%", "%%GBT_%%"};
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

const std::string& Pick(Rng& rng, const std::vector<std::string>& pool) {
    return pool[rng.Below(static_cast<unsigned>(pool.size()))];
}

std::string Kw(const char* keyword) {
    return Word(keyword);
}

std::string Arithmetic(Rng& rng) {
    static const char* const ops[] = {"MULT", "DIV", "IMULT", "IDIV", "MOD", "ADD", "SUB"};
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

void Expression(Rng& rng, int depth, Pieces& out);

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
        const unsigned at = rng.Below(static_cast<unsigned>(pieces.size()) + 1);
        const unsigned kind = rng.Below(3);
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

// Texts that were worth keeping: boundaries of the scanner and of the grammar's kind tests, and
// anything a comparison once caught.
TEST(Differential, RegressionTexts) {
    const std::vector<std::string> texts = {
        "",
        "   ",
        "%%",
        "%%%",
        "%%%%%",
        "%%a%%%",
        "%%A%%B%%",
        "%%A%%%%B%%",
        "%%abc%",
        "3 %%",
        "1e5",
        std::string("%%ADD\0%% 1", 10),
        std::string("1 %%ADD%% %%LVF_\0%%", 19),
        std::string("\0", 1),
        "%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2",
        "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%ADD%% 3",
        "%%abc%% %%ADD%% %%OBRA%% %%def%% %%ADD%% 1 %%MULT%% 2 %%CBRA%%",
        "%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%GT%% 4 %%CBRA%%",
        "%%OBRA%% %%NOT%% 1 %%CBRA%% %%AND%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%",
        "1 %%GT%% %%OBRA%% 2 %%CBRA%% %%LT%% 3",
        "%%LBT_x%% %%EQU%% %%a%% %%EQU%% 1",
        "%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%",
        "1%%ADD%%2%%GT%%3",
        "%%GBB_%%%%GT%%007%%AND%%1.",
    };
    Campaign campaign;
    for (const std::string& text : texts) {
        campaign.Add(text);
    }
}

// The reference on its own, against outcomes worked out by hand from the rules, so that a fault
// shared by both implementations does not pass unseen.
TEST(Differential, ReferenceAgreesWithWorkedExamples) {
    struct Case {
        std::string text;
        int code;
        int position;
        std::vector<Token> tokens;
    };
    const C_Expr_TokensVarType N = VARTYPE_NONE;
    const std::vector<Case> cases = {
        {"", 5, 0, {}},
        {"   ", 5, 3, {}},
        {"3 %%ADD%% 4",
         0,
         -1,
         {{"3", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}, {"4", TOKEN_NUMBER, N}}},
        {"%%LVF_x%% %%ADD%% 3",
         0,
         -1,
         {{"x", TOKEN_NUMVAR, VARTYPE_LVF},
          {"ADD", TOKEN_ADD, VARTYPE_LVF},
          {"3", TOKEN_NUMBER, VARTYPE_LVF}}},
        {"%%LVF_a%% %%ADD%% %%LBT_b%%",
         4,
         27,
         {{"a", TOKEN_NUMVAR, VARTYPE_LVF},
          {"ADD", TOKEN_ADD, VARTYPE_LVF},
          {"b", TOKEN_TEXTVAR, VARTYPE_LBT}}},
        {"%%add%% 3", 0, -1, {{"add", TOKEN_TEXT, VARTYPE_LBB}, {"3", TOKEN_NUMBER, VARTYPE_LBB}}},
        {std::string("%%ADD\0%%", 8), 0, -1, {{std::string("ADD\0", 4), TOKEN_TEXT, VARTYPE_LBB}}},
        {"%%GBT_%% %%LBB_q%%",
         0,
         -1,
         {{"", TOKEN_TEXTVAR, VARTYPE_GBT}, {"q", TOKEN_NUMVAR, VARTYPE_LBB}}},
        {"1.2.3", 7, 0, {}},
        {"1 %%ADD%% 2.3.4", 7, 10, {{"1", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}}},
        {" %%ADD", 6, 1, {}},
        {"1 abc", 6, 2, {{"1", TOKEN_NUMBER, N}}},
        {"1 2 %%bad", 0, -1, {{"1", TOKEN_NUMBER, N}, {"2", TOKEN_NUMBER, N}}},
        {"%%OBRA%% 1 2",
         2,
         12,
         {{"OBRA", TOKEN_OBRA, N}, {"1", TOKEN_NUMBER, N}, {"2", TOKEN_NUMBER, N}}},
        {"1 %%ADD%% %%NOT%% 2",
         5,
         17,
         {{"1", TOKEN_NUMBER, N}, {"ADD", TOKEN_ADD, N}, {"NOT", TOKEN_NOT, N}}},
        {"1 %%GT%% 2 %%LT%% 3",
         4,
         17,
         {{"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"LT", TOKEN_LT, N}}},
        {"%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%",
         0,
         -1,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB},
          {"def", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB},
          {"ghi", TOKEN_TEXT, VARTYPE_LBB}}},
        {"%%abc%% %%ADD%% 1 %%MULT%% 2",
         4,
         26,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"ADD", TOKEN_ADD, VARTYPE_LBB},
          {"1", TOKEN_NUMBER, VARTYPE_LBB},
          {"MULT", TOKEN_MULT, VARTYPE_LBB}}},
        {"%%abc%% %%ADD%% %%OBRA%% %%def%% %%EQU%% %%x%% %%CBRA%%",
         2,
         40,
         {{"abc", TOKEN_TEXT, VARTYPE_LBB},
          {"ADD", TOKEN_ADD, VARTYPE_LBB},
          {"OBRA", TOKEN_OBRA, VARTYPE_LBB},
          {"def", TOKEN_TEXT, VARTYPE_LBB},
          {"EQU", TOKEN_EQU, VARTYPE_LBB}}},
        {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3",
         0,
         -1,
         {{"OBRA", TOKEN_OBRA, N},
          {"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"CBRA", TOKEN_CBRA, N},
          {"AND", TOKEN_AND, N},
          {"3", TOKEN_NUMBER, N}}},
        {"%%NOT%% 1 %%AND%% 2",
         4,
         17,
         {{"NOT", TOKEN_NOT, N}, {"1", TOKEN_NUMBER, N}, {"AND", TOKEN_AND, N}}},
        {"1 %%GT%% 2 %%AND%% 3 %%LT%% 4",
         0,
         -1,
         {{"1", TOKEN_NUMBER, N},
          {"GT", TOKEN_GT, N},
          {"2", TOKEN_NUMBER, N},
          {"AND", TOKEN_AND, N},
          {"3", TOKEN_NUMBER, N},
          {"LT", TOKEN_LT, N},
          {"4", TOKEN_NUMBER, N}}},
        {"%%OBRA%% 1 %%CBRA%% %%CBRA%%",
         0,
         -1,
         {{"OBRA", TOKEN_OBRA, N},
          {"1", TOKEN_NUMBER, N},
          {"CBRA", TOKEN_CBRA, N},
          {"CBRA", TOKEN_CBRA, N}}},
        {"%%IMULT%% 2", 5, 9, {{"IMULT", TOKEN_IMULT, N}}},
    };
    for (const Case& c : cases) {
        const Outcome got = cexpr_test::reference::Run(c.text);
        EXPECT_EQ(Describe(got.code, got.position, got.tokens),
                  Describe(c.code, c.position, c.tokens))
            << "text " << Escape(c.text);
    }
}

// Texts shaped by the language, many of them well formed and deeply nested, a third of them
// damaged in a few places; plus free sequences of weighted pieces.
TEST(Differential, GeneratedTexts) {
    Rng rng(0x9E3779B97F4A7C15ULL);
    Campaign campaign;
    for (int i = 0; i < 24000; ++i) {
        Pieces pieces;
        Expression(rng, 2 + static_cast<int>(rng.Below(7)), pieces);
        if (rng.Percent(35)) {
            Mutate(rng, pieces);
        }
        if (rng.Percent(10)) {
            // Something after a complete expression: read (and maybe rejected) or never scanned.
            pieces.push_back(AnyPiece(rng));
            pieces.push_back(AnyPiece(rng));
        }
        campaign.Add(Join(rng, pieces));
    }
    for (int i = 0; i < 12000; ++i) {
        Pieces pieces;
        const unsigned length = rng.Below(12);
        for (unsigned j = 0; j < length; ++j) {
            pieces.push_back(AnyPiece(rng));
        }
        campaign.Add(Join(rng, pieces));
    }
}

// Raw bytes over a small alphabet, for the scanner's corners: delimiters cut short or run
// together, dots, NUL and high bytes. "%", digits and blanks are drawn more often so that words
// and numbers do form.
TEST(Differential, RawByteStrings) {
    const char alphabet[] = {'%', '%', '%', '%', '%', '1',  '1',
                             '.', ' ', ' ', 'A', 'x', '\0', '\351'};
    Rng rng(20240601);
    Campaign campaign;
    for (int i = 0; i < 25000; ++i) {
        std::string text;
        const unsigned length = rng.Below(21);
        for (unsigned j = 0; j < length; ++j) {
            text += alphabet[rng.Below(sizeof alphabet)];
        }
        campaign.Add(text);
    }
}

// Every sequence of up to five tokens over one token of each group, so that every pair and triple
// of neighbours meets every grammar rule at every nesting it can reach in five tokens. The
// malformed number stands only last: nothing behind a token that fails to scan is ever read, so
// what follows it could not change an outcome.
TEST(Differential, AllShortTokenSequences) {
    const std::vector<std::string> alphabet = {"1",        "%%LVF_a%%", "%%GBT_b%%", "%%c%%",
                                               "%%MULT%%", "%%ADD%%",   "%%GT%%",    "%%AND%%",
                                               "%%NOT%%",  "%%OBRA%%",  "%%CBRA%%",  "1.2.3"};
    const size_t malformed = alphabet.size() - 1;
    Campaign campaign;
    for (size_t length = 0; length <= 5; ++length) {
        std::vector<size_t> digits(length, 0);
        for (;;) {
            bool keep = true;
            std::string text;
            for (size_t i = 0; i < length; ++i) {
                keep = keep && (digits[i] != malformed || i + 1 == length);
                text += (i ? " " : "") + alphabet[digits[i]];
            }
            if (keep) {
                campaign.Add(text);
            }
            size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) {
                digits[i] = 0;
                ++i;
            }
            if (i == length) {
                break;
            }
        }
    }
}

} // namespace
