// The generator of the condition classes. A text is built as a list of bracketed comparisons that
// are joined, two neighbours at a time picked at random, into bracketed AND and OR nodes until one
// is left, so the trees take every shape from left-nested to right-nested. A fixed seed makes
// every run use the same texts.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace cexpr_bench {

const NamedNumber g_BenchVariables[8] = {{"speed", 3.5}, {"count", 12}, {"limit", 250},
                                         {"a", 1.5},     {"b", 2},      {"temperature", 21.5},
                                         {"x1", 7},      {"mode", 3}};

namespace {

class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    unsigned Below(unsigned n) {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<unsigned>(m_State % n);
    }

private:
    std::uint64_t m_State;
};

// A piece of a text in both forms, with its token count.
struct Piece {
    std::string text;
    std::string infix;
    std::size_t tokens = 0;
};

const char* const g_Prefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_"};
const char* const g_Comparisons[][2] = {{"EQU", "=="}, {"DIFF", "!="}, {"GT", ">"},
                                        {"LT", "<"},   {"LE", "<="},   {"GE", ">="}};
const char* const g_Logical[][2] = {{"AND", "&&"}, {"OR", "||"}};

std::string Keyword(const char* keyword) {
    return std::string("%%") + keyword + "%%";
}

class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_Random(seed) {}

    // A text over `variables` distinct names with `comparisons` comparisons.
    Piece Condition(unsigned variables, unsigned comparisons) {
        unsigned chosen[8];
        unsigned count = 0;
        while (count < variables) {
            const unsigned v = m_Random.Below(8);
            bool seen = false;
            for (unsigned i = 0; i < count; ++i) {
                seen = seen || chosen[i] == v;
            }
            if (!seen) {
                chosen[count++] = v;
            }
        }
        std::vector<Piece> pieces;
        for (unsigned i = 0; i < comparisons; ++i) {
            // Every chosen name appears at least once.
            const unsigned v = i < variables ? chosen[i] : chosen[m_Random.Below(variables)];
            pieces.push_back(Comparison(v, chosen, variables));
        }
        while (pieces.size() > 1) {
            const std::size_t at = m_Random.Below(static_cast<unsigned>(pieces.size() - 1));
            const auto& op = g_Logical[m_Random.Below(2)];
            Piece joined;
            joined.text = Keyword("OBRA") + " " + pieces[at].text + " " + Keyword(op[0]) + " " +
                          pieces[at + 1].text + " " + Keyword("CBRA");
            joined.infix = "(" + pieces[at].infix + op[1] + pieces[at + 1].infix + ")";
            joined.tokens = pieces[at].tokens + pieces[at + 1].tokens + 3;
            pieces[at] = joined;
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        }
        return pieces[0];
    }

private:
    Piece Variable(unsigned v) {
        return {"%%" + std::string(g_Prefixes[m_Random.Below(4)]) + g_BenchVariables[v].name + "%%",
                g_BenchVariables[v].name, 1};
    }

    // A constant near the variable's value, so that comparisons go either way.
    Piece Constant(unsigned v) {
        const double value = g_BenchVariables[v].value * (0.5 + m_Random.Below(100) / 100.0);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, m_Random.Below(2) == 0 ? "%.0f" : "%.1f", value);
        return {buffer, buffer, 1};
    }

    // ( v CMP constant ) mostly, sometimes ( constant CMP v ) or ( v CMP w ).
    Piece Comparison(unsigned v, const unsigned* chosen, unsigned variables) {
        const unsigned shape = m_Random.Below(10);
        Piece left = Variable(v);
        Piece right = Constant(v);
        if (shape == 0) {
            std::swap(left, right);
        } else if (shape == 1 && variables > 1) {
            unsigned w = chosen[m_Random.Below(variables)];
            while (w == v) {
                w = chosen[m_Random.Below(variables)];
            }
            right = Variable(w);
        }
        const auto& op = g_Comparisons[m_Random.Below(6)];
        Piece p;
        p.text = Keyword("OBRA") + " " + left.text + " " + Keyword(op[0]) + " " + right.text + " " +
                 Keyword("CBRA");
        p.infix = "(" + left.infix + op[1] + right.infix + ")";
        p.tokens = 5;
        return p;
    }

    Random m_Random;
};

TextClass MakeClass(Generator& g, const char* name, unsigned variables, unsigned comparisons) {
    TextClass c;
    c.name = name;
    for (int i = 0; i < 64; ++i) {
        const Piece p = g.Condition(variables, comparisons);
        c.texts.push_back(p.text);
        c.infix.push_back(p.infix);
        c.textTokens.push_back(p.tokens);
        c.tokens += p.tokens;
        c.bytes += p.text.size();
    }
    return c;
}

} // namespace

std::vector<TextClass> MakeConditionCorpus() {
    Generator g(0xC0FFEE123456789ull);
    return {MakeClass(g, "cond-short", 2, 2), MakeClass(g, "cond-medium", 5, 9)};
}

} // namespace cexpr_bench
