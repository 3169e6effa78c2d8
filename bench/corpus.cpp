// The corpus generator. Texts are built from a small grammar of conditions that the library
// accepts: comparisons of numeric chains or of text chains, in brackets, joined by logical
// operators, with NOT in front of some brackets. A fixed seed makes every run use the same texts.
//
// SPDX-License-Identifier: MIT
#include "corpus.h"

#include <cstdint>

namespace cexpr_bench {
namespace {

// xorshift64: the same sequence on every platform, unlike the standard distributions.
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

// A text under construction, written both ways at once.
class Builder {
public:
    void Add(const std::string& written, const std::string& infix) {
        if (!m_Text.empty()) {
            m_Text += ' ';
        }
        m_Text += written;
        m_Infix += infix;
        ++m_Tokens;
    }
    void Keyword(const char* keyword, const char* infix) {
        Add(std::string("%%") + keyword + "%%", infix);
    }
    const std::string& Text() const { return m_Text; }
    const std::string& Infix() const { return m_Infix; }
    std::size_t Tokens() const { return m_Tokens; }

private:
    std::string m_Text;
    std::string m_Infix;
    std::size_t m_Tokens = 0;
};

struct Op {
    const char* keyword;
    const char* infix;
};

// The peer has no integer or modulo operators and no exclusive or; those keywords map to an
// operator of the same shape.
const Op g_Arithmetic[] = {{"MULT", "*"}, {"DIV", "/"}, {"IMULT", "*"}, {"IDIV", "/"},
                           {"MOD", "/"},  {"ADD", "+"}, {"SUB", "-"}};
const Op g_Comparison[] = {{"EQU", "=="}, {"DIFF", "!="}, {"GT", ">"},
                           {"LT", "<"},   {"LE", "<="},   {"GE", ">="}};
const Op g_Logical[] = {{"AND", "&&"}, {"OR", "||"}, {"XOR", "||"}};

const char* const g_NumericPrefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_"};
const char* const g_TextPrefixes[] = {"LBT_", "GBT_"};
const char* const g_Names[] = {"speed", "count", "limit", "a", "b", "temperature", "x1", "mode"};
const char* const g_Words[] = {"on", "off", "auto", "idle", "ready", "hello world", "50% done"};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_Random(seed) {}

    void NumericOperand(Builder& b) {
        if (m_Random.Below(2) == 0) {
            const std::string number =
                std::to_string(m_Random.Below(1000)) + (m_Random.Below(3) == 0 ? ".5" : "");
            b.Add(number, number);
        } else {
            const char* name = g_Names[m_Random.Below(8)];
            b.Add(std::string("%%") + g_NumericPrefixes[m_Random.Below(4)] + name + "%%", name);
        }
    }
    // numeric := operand (arithmetic operand)*, an operand sometimes a bracketed chain
    void NumericChain(Builder& b, unsigned maxOperators) {
        const unsigned operators = maxOperators == 0 ? 0 : m_Random.Below(maxOperators + 1);
        for (unsigned i = 0; i <= operators; ++i) {
            if (i > 0) {
                const Op& op = g_Arithmetic[m_Random.Below(7)];
                b.Keyword(op.keyword, op.infix);
            }
            if (i > 0 && m_Random.Below(4) == 0) {
                b.Keyword("OBRA", "(");
                NumericOperand(b);
                const Op& op = g_Arithmetic[m_Random.Below(7)];
                b.Keyword(op.keyword, op.infix);
                NumericOperand(b);
                b.Keyword("CBRA", ")");
            } else {
                NumericOperand(b);
            }
        }
    }
    void TextOperand(Builder& b, bool heavy) {
        if (m_Random.Below(2) == 0) {
            std::string name = g_Names[m_Random.Below(8)];
            if (heavy) {
                name += "_of_the_customer_record_" + std::to_string(m_Random.Below(100));
            }
            b.Add(std::string("%%") + g_TextPrefixes[m_Random.Below(2)] + name + "%%", name);
        } else {
            std::string word = g_Words[m_Random.Below(7)];
            if (heavy) {
                word += " is a long text word with blanks, single % signs and digits 12345 " +
                        std::to_string(m_Random.Below(1000));
            }
            // The peer has no text values: a literal maps to a number.
            b.Add("%%" + word + "%%", "7");
        }
    }
    void Comparison(Builder& b, bool heavy, unsigned maxChain) {
        if (heavy || m_Random.Below(3) == 0) {
            TextOperand(b, heavy);
            if (m_Random.Below(3) == 0) {
                b.Keyword("ADD", "+");
                TextOperand(b, heavy);
            }
            b.Keyword("EQU", "==");
            TextOperand(b, heavy);
            return;
        }
        NumericChain(b, maxChain);
        const Op& op = g_Comparison[m_Random.Below(6)];
        b.Keyword(op.keyword, op.infix);
        NumericChain(b, maxChain);
    }
    // condition := [NOT] (comparison) (logical [NOT] (comparison))*, until about `tokens` tokens
    void Condition(Builder& b, std::size_t tokens, bool heavy) {
        do {
            if (b.Tokens() > 0) {
                const Op& op = g_Logical[m_Random.Below(3)];
                b.Keyword(op.keyword, op.infix);
            }
            if (m_Random.Below(5) == 0) {
                b.Keyword("NOT", "-");
            }
            b.Keyword("OBRA", "(");
            Comparison(b, heavy, 3);
            b.Keyword("CBRA", ")");
        } while (b.Tokens() + 6 < tokens);
    }
    // 3 to 7 tokens: "a GT 3", "a ADD 1 GT 3", "NOT a GT 3", "(a EQU on)", "(a GT 3) AND b"...
    void Short(Builder& b) {
        switch (m_Random.Below(5)) {
        case 0:
            Comparison(b, false, 0);
            break;
        case 1:
            NumericChain(b, 1);
            b.Keyword("GT", ">");
            NumericChain(b, 1);
            break;
        case 2:
            b.Keyword("NOT", "-");
            Comparison(b, false, 0);
            break;
        case 3:
            b.Keyword("OBRA", "(");
            Comparison(b, false, 0);
            b.Keyword("CBRA", ")");
            break;
        default:
            b.Keyword("OBRA", "(");
            NumericOperand(b);
            b.Keyword("LT", "<");
            NumericOperand(b);
            b.Keyword("CBRA", ")");
            b.Keyword("AND", "&&");
            NumericOperand(b);
            break;
        }
    }

private:
    Random m_Random;
};

void Append(TextClass& c, const Builder& b, bool withInfix) {
    c.texts.push_back(b.Text());
    if (withInfix) {
        c.infix.push_back(b.Infix());
    }
    c.textTokens.push_back(b.Tokens());
    c.tokens += b.Tokens();
    c.bytes += b.Text().size();
}

} // namespace

std::vector<TextClass> MakeCorpus() {
    Generator g(0x9E3779B97F4A7C15ull);
    std::vector<TextClass> corpus;

    TextClass shortClass;
    shortClass.name = "short";
    for (int i = 0; i < 64; ++i) {
        Builder b;
        g.Short(b);
        Append(shortClass, b, true);
    }
    corpus.push_back(shortClass);

    TextClass medium;
    medium.name = "medium";
    for (int i = 0; i < 64; ++i) {
        Builder b;
        g.Condition(b, 50, false);
        Append(medium, b, true);
    }
    corpus.push_back(medium);

    TextClass longClass;
    longClass.name = "long";
    {
        Builder b;
        g.Condition(b, 5000, false);
        Append(longClass, b, true);
    }
    corpus.push_back(longClass);

    TextClass deep;
    deep.name = "deep";
    {
        Builder b;
        for (int i = 0; i < 1000; ++i) {
            b.Keyword("OBRA", "(");
        }
        b.Add("%%LVF_speed%%", "speed");
        b.Keyword("GT", ">");
        b.Add("3", "3");
        for (int i = 0; i < 1000; ++i) {
            b.Keyword("CBRA", ")");
        }
        Append(deep, b, true);
    }
    corpus.push_back(deep);

    // The peer has no text values, so it has no equivalent of this class.
    TextClass heavy;
    heavy.name = "text-heavy";
    for (int i = 0; i < 64; ++i) {
        Builder b;
        g.Condition(b, 20, true);
        Append(heavy, b, false);
    }
    corpus.push_back(heavy);
    return corpus;
}

} // namespace cexpr_bench
