// The checker's reading of comparisons against a reference grouping: generated well-formed texts
// mix text comparisons with joins, brackets, NOT, logical operators and chains of comparisons;
// the reference groups each text's tokens into a tree, as the evaluator component does (operator
// stacks, the same levels, left to right within a level), and expects an unknown_value finding
// exactly where a comparison EQU or DIFF has a declared text variable as one whole operand and a
// literal outside its values as the other, and lists (TextComparisons) exactly the comparisons
// of a whole text variable with a whole literal. The generator recurses, on texts a few levels
// deep.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace cexpr_declarations;

class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    unsigned Below(unsigned n) {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<unsigned>((m_State >> 11) % n);
    }

private:
    std::uint64_t m_State;
};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_Random(seed) {}

    std::string Text() {
        m_Text.clear();
        Condition(3);
        // Sometimes a token after a complete expression, which ends it there.
        switch (m_Random.Below(6)) {
        case 0:
            Add("%%w%%");
            break;
        case 1:
            Add("%%CBRA%%");
            break;
        default:
            break;
        }
        return m_Text;
    }

private:
    void Add(const char* token) {
        if (!m_Text.empty()) {
            m_Text += ' ';
        }
        m_Text += token;
    }
    void Keyword(const char* k) { Add((std::string("%%") + k + "%%").c_str()); }

    void Condition(int depth) {
        switch (depth > 0 ? m_Random.Below(5) : 0) {
        case 0:
        case 1:
            Comparison(depth);
            break;
        case 2: {
            static const char* const logical[] = {"AND", "OR", "XOR"};
            Condition(depth - 1);
            Keyword(logical[m_Random.Below(3)]);
            Condition(depth - 1);
            break;
        }
        case 3:
            Keyword("NOT");
            Condition(depth - 1);
            break;
        default:
            Keyword("OBRA");
            Condition(depth - 1);
            Keyword("CBRA");
            break;
        }
    }
    void Comparison(int depth) {
        static const char* const comparisons[] = {"EQU", "DIFF", "EQU", "DIFF", "GT", "LE"};
        if (m_Random.Below(5) == 0) {
            Number(depth);
            Keyword("GT");
            Number(depth);
            return;
        }
        TextChain(depth);
        Keyword(comparisons[m_Random.Below(6)]);
        TextChain(depth);
        if (m_Random.Below(6) == 0) {
            // A second comparison of texts, which takes the first as its left operand.
            Keyword(comparisons[m_Random.Below(2)]);
            TextChain(depth);
        }
    }
    void TextChain(int depth) {
        TextOperand(depth);
        while (m_Random.Below(4) == 0) {
            Keyword("ADD");
            if (m_Random.Below(3) == 0) {
                Add("7");
            } else {
                TextOperand(depth);
            }
        }
    }
    void TextOperand(int depth) {
        static const char* const operands[] = {"%%LBT_m%%", "%%GBT_n%%", "%%v%%", "%%w%%",
                                               "%%x%%",     "%%LBT_m%%", "%%w%%"};
        if (depth > 0 && m_Random.Below(5) == 0) {
            Keyword("OBRA");
            TextChain(depth - 1);
            Keyword("CBRA");
        } else {
            Add(operands[m_Random.Below(7)]);
        }
    }
    void Number(int depth) {
        static const char* const arithmetic[] = {"MULT", "ADD", "SUB", "MOD"};
        Add(m_Random.Below(2) == 0 ? "%%LVF_a%%" : "3");
        if (depth > 0 && m_Random.Below(3) == 0) {
            Keyword(arithmetic[m_Random.Below(4)]);
            Number(depth - 1);
        }
    }

    Random m_Random;
    std::string m_Text;
};

int Level(C_Expr_Tokens token) {
    switch (token) {
    case TOKEN_MULT:
    case TOKEN_DIV:
    case TOKEN_IMULT:
    case TOKEN_IDIV:
    case TOKEN_MOD:
        return 6;
    case TOKEN_ADD:
    case TOKEN_SUB:
        return 5;
    case TOKEN_NOT:
        return 3;
    case TOKEN_AND:
        return 2;
    case TOKEN_XOR:
        return 1;
    case TOKEN_OR:
        return 0;
    default:
        return 4; // comparisons
    }
}

// A node of the reference tree: a token, and for an operator its operands (-1 for none).
struct Node {
    std::size_t token;
    int left = -1;
    int right = -1;
};

// The tree of the expression's tokens [0, count), and its root.
std::vector<Node> Group(const std::vector<C_Expr_ReportedToken>& tokens, std::size_t count) {
    std::vector<Node> nodes;
    std::vector<int> operands;
    std::vector<std::size_t> operators;
    const auto apply = [&] {
        const std::size_t op = operators.back();
        operators.pop_back();
        Node n{op};
        n.right = operands.back();
        operands.pop_back();
        if (tokens[op].token != TOKEN_NOT) {
            n.left = operands.back();
            operands.pop_back();
        }
        nodes.push_back(n);
        operands.push_back(static_cast<int>(nodes.size() - 1));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const C_Expr_Tokens t = tokens[i].token;
        if (t == TOKEN_TEXT || t == TOKEN_TEXTVAR || t == TOKEN_NUMBER || t == TOKEN_NUMVAR) {
            nodes.push_back(Node{i});
            operands.push_back(static_cast<int>(nodes.size() - 1));
        } else if (t == TOKEN_OBRA || t == TOKEN_NOT) {
            operators.push_back(i);
        } else if (t == TOKEN_CBRA) {
            while (tokens[operators.back()].token != TOKEN_OBRA) {
                apply();
            }
            operators.pop_back();
        } else {
            while (!operators.empty() && tokens[operators.back()].token != TOKEN_OBRA &&
                   Level(tokens[operators.back()].token) >= Level(t)) {
                apply();
            }
            operators.push_back(i);
        }
    }
    while (!operators.empty()) {
        apply();
    }
    return nodes;
}

TEST(Grouping, ValueFindingsAndComparisonsAreWhereTheEvaluatorsGroupingPutsThem) {
    const LoadResult loaded = FromJsonText(
        R"({"variables": {"LBT_m": {"values": ["v"]}, "GBT_n": {"values": ["v", "x"]},
            "LVF_a": {}}})",
        "grouping");
    ASSERT_TRUE(loaded.declarations);
    const Declarations& d = *loaded.declarations;
    const auto allowed = [](const std::string& variable, const std::string& value) {
        return value == "v" || (variable == "GBT_n" && value == "x");
    };

    Generator generator(2024);
    int checked = 0;
    int withFindings = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = generator.Text();
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(text, report);
        if (!report.Ok()) {
            continue;
        }
        ++checked;
        const std::size_t count =
            report.endedAt >= 0 ? static_cast<std::size_t>(report.endedAt) : report.tokens.size();
        const std::vector<Node> nodes = Group(report.tokens, count);
        std::vector<int> expected;
        // Each comparison of a whole variable with a whole literal: operator, variable, literal.
        std::vector<std::array<std::size_t, 3>> comparisons;
        for (const Node& n : nodes) {
            const C_Expr_Tokens op = report.tokens[n.token].token;
            if ((op != TOKEN_EQU && op != TOKEN_DIFF) || n.left < 0) {
                continue;
            }
            const Node& l = nodes[static_cast<std::size_t>(n.left)];
            const Node& r = nodes[static_cast<std::size_t>(n.right)];
            if (l.right >= 0 || r.right >= 0) {
                continue; // an operand that is not a single token
            }
            const C_Expr_ReportedToken& a = report.tokens[l.token];
            const C_Expr_ReportedToken& b = report.tokens[r.token];
            const C_Expr_ReportedToken* variable = a.token == TOKEN_TEXTVAR ? &a : &b;
            const C_Expr_ReportedToken* literal = a.token == TOKEN_TEXTVAR ? &b : &a;
            if (variable->token != TOKEN_TEXTVAR || literal->token != TOKEN_TEXT) {
                continue;
            }
            comparisons.push_back({n.token, a.token == TOKEN_TEXTVAR ? l.token : r.token,
                                   a.token == TOKEN_TEXTVAR ? r.token : l.token});
            const std::string name(C_Expr_ParseReport::Slice(
                text, {variable->span.start + 2, variable->span.end - 2}));
            const std::string value(C_Expr_ParseReport::Slice(text, literal->text));
            if (!allowed(name, value)) {
                expected.push_back(literal->span.start);
            }
        }
        std::sort(expected.begin(), expected.end());
        std::vector<int> got;
        for (const Diagnostic& f : Check(report, text, d)) {
            ASSERT_EQ(f.code, Code::UnknownValue) << text;
            got.push_back(f.span.start);
        }
        ASSERT_EQ(got, expected) << text;
        // The comparisons listed are those the check reads, whatever is declared.
        std::sort(comparisons.begin(), comparisons.end());
        std::vector<std::array<std::size_t, 2>> listed;
        std::vector<std::array<std::size_t, 2>> wanted;
        for (const TextComparison& c : TextComparisons(report)) {
            listed.push_back({c.variable, c.literal});
        }
        for (const auto& c : comparisons) {
            wanted.push_back({c[1], c[2]});
        }
        ASSERT_EQ(listed, wanted) << text;
        withFindings += expected.empty() ? 0 : 1;
    }
    // The generator must reach both answers often.
    EXPECT_GT(checked, 10000);
    EXPECT_GT(withFindings, 2000);
    EXPECT_LT(withFindings, checked - 2000);
}

TEST(Grouping, ATextWithASyntaxErrorHasNoComparisons) {
    C_Expr_ParseReport report;
    C_Expr_ReportCheck("%%LBT_m%% %%EQU%% %%v%% %%AND%%", report);
    ASSERT_FALSE(report.Ok());
    EXPECT_TRUE(TextComparisons(report).empty());
    C_Expr_ReportCheck("%%LBT_m%% %%EQU%% %%v%%", report, C_Expr_ReportTokens::LastOnly);
    EXPECT_THROW(TextComparisons(report), std::invalid_argument);
}

// The variable an editor offers the values of after a comparison: the one Check would check a
// literal there against, read from the tokens up to the comparison.
TEST(Grouping, ComparedVariableIsTheWholeLeftOperandThatListsValues) {
    const LoadResult loaded = FromJsonText(
        R"({"variables": {"LBT_m": {"values": ["v"]}, "GBT_n": {"values": ["v", "x"]},
            "GBT_free": {}, "LVF_a": {}}})",
        "compared");
    ASSERT_TRUE(loaded.declarations);
    const struct {
        const char* text;
        const char* variable; // nullptr: none
    } cases[] = {
        {"%%LBT_m%% %%EQU%%", "LBT_m"},
        {"%%LBT_m%% %%DIFF%%", "LBT_m"},
        {"%%OBRA%% %%OBRA%% %%GBT_n%% %%CBRA%% %%CBRA%% %%EQU%%", "GBT_n"},
        {"1 %%GT%% 2 %%AND%% %%NOT%% %%GBT_n%% %%EQU%%", "GBT_n"},
        {"%%OBRA%% %%LBT_m%% %%EQU%%", "LBT_m"},
        {"%%LBT_m%% %%GT%%", nullptr},
        {"%%x%% %%ADD%% %%LBT_m%% %%EQU%%", nullptr},
        {"%%OBRA%% %%LBT_m%% %%EQU%%", "LBT_m"},
        {"%%OBRA%% %%LBT_m%% %%CBRA%% %%CBRA%% %%EQU%%", nullptr},
        {"%%v%% %%EQU%% %%LBT_m%% %%EQU%%", nullptr},
        {"%%GBT_free%% %%EQU%%", nullptr},
        {"%%LBT_undeclared%% %%EQU%%", nullptr},
        {"%%LVF_a%% %%EQU%%", nullptr},
        {"%%EQU%%", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(c.text, report);
        ASSERT_FALSE(report.tokens.empty());
        const std::optional<Variable> got =
            ComparedVariable(report.tokens, report.tokens.size() - 1, c.text, *loaded.declarations);
        if (c.variable == nullptr) {
            EXPECT_FALSE(got) << got->Name();
        } else {
            ASSERT_TRUE(got);
            EXPECT_EQ(got->Name(), c.variable);
        }
    }
    // A literal placed there is checked against that variable, and only then.
    for (const auto& c : cases) {
        const std::string text = std::string(c.text) + " %%w%%";
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(text, report);
        if (!report.Ok()) {
            continue;
        }
        std::size_t values = 0;
        for (const Diagnostic& f : Check(report, text, *loaded.declarations)) {
            values += f.code == Code::UnknownValue ? 1 : 0;
        }
        EXPECT_EQ(values, c.variable ? 1u : 0u) << text;
    }
}

} // namespace
