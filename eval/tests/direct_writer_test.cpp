// The one-pass writer against the tree: for every text it takes, the code, the sites, the texts
// named and the stacks' depths must be those that BuildTree and WriteCode make, and it must give
// the texts it does not cover to the tree. Texts come from a table of shapes that stress the
// order of pushes (variables left of computed operands, comparisons waiting under computed ones,
// constants taken after the right operand) and from a generator of random well-formed texts.
// Linked with the static library, whose internal writers the shared library does not export.
//
// SPDX-License-Identifier: MIT
#include "code_writer.h"
#include "direct_writer.h"
#include "disassembler.h"
#include "expression_tree.h"
#include "variable_uses.h"

#include <cexpr_eval.h>

#include "report/parse_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace cexpr_eval;

std::string Describe(const Code& code, std::string_view pool, std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < code.code.size(); ++i) {
        const Instruction& in = code.code[i];
        std::uint64_t b = 0;
        std::memcpy(&b, &in.b, sizeof b);
        const Site& s = code.sites[i];
        out += std::string(OpName(in.op)) + " tags=" + std::to_string(in.tags) +
               " a=" + std::to_string(in.a) + " b=" + std::to_string(b) + " @" +
               std::to_string(s.token) + "," + std::to_string(s.left) + "," +
               std::to_string(s.right) + "," + std::to_string(s.inner) + "\n";
    }
    for (const TreeText& t : code.texts) {
        out += "text \"" + std::string((t.pooled ? pool : text).substr(t.offset, t.size)) + "\"\n";
    }
    out += "depths " + std::to_string(code.valueDepth) + " " + std::to_string(code.textDepth);
    return out;
}

// Whether the one-pass writer took the text; when it did, its code must be the tree's.
bool CheckAgainstTree(const std::string& text) {
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::KeepEveryUse);
    if (!report.Ok()) {
        ADD_FAILURE() << "the core rejects " << text;
        return false;
    }
    VariableUses uses;
    IndexVariableUses(report.variables, text, uses);
    Code direct;
    DirectStacks stacks;
    const bool taken = WriteDirect(report, text, uses.index.data(), direct, stacks);
    Tree tree;
    Code written;
    BuildTree(report, text, tree);
    WriteCode(tree, written);
    if (taken) {
        EXPECT_FALSE(tree.failed) << text;
        EXPECT_EQ(Describe(direct, {}, text), Describe(written, tree.pool, text)) << text;
    }
    return taken;
}

struct Shape {
    const char* text;
    bool direct;
};

const Shape kShapes[] = {
    {"%%LVF_a%% %%GT%% 3", true},
    {"%%LVF_a%%", true},
    {"2.5", true},
    {"%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%%", true},
    {"%%OBRA%% %%OBRA%% %%LVF_a%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LVF_b%% %%LT%% 2.5 %%CBRA%% "
     "%%CBRA%%",
     true},
    // A comparison waiting under an operand that computes: computed and pushed first.
    {"%%LVF_a%% %%GT%% 1 %%OR%% %%LVF_b%% %%LT%% 2 %%AND%% 3 %%EQU%% %%LVF_c%%", true},
    {"%%LVF_a%% %%GT%% 1 %%AND%% %%LVF_b%% %%MULT%% 2 %%LT%% %%LVF_c%%", true},
    {"%%LVF_a%% %%LT%% %%LVF_b%% %%AND%% %%NOT%% %%LVF_c%% %%EQU%% 1", true},
    // Variables left of computed operands, pushed in text order; constants taken afterwards.
    {"%%LVF_a%% %%ADD%% %%LVF_b%% %%MULT%% %%OBRA%% %%LVF_c%% %%SUB%% %%LVF_d%% %%CBRA%%", true},
    {"2 %%SUB%% %%LVF_a%% %%MULT%% %%OBRA%% %%LVF_b%% %%DIV%% 4 %%CBRA%%", true},
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%MULT%% %%OBRA%% %%LVF_b%% %%ADD%% 2 %%MULT%% "
     "%%LVF_c%% %%CBRA%%",
     true},
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%CBRA%% %%MULT%% %%LVF_b%% %%IDIV%% 3 %%MOD%% %%LVF_c%%", true},
    // Logical operators with constant operands, on either side.
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%OR%% %%LVF_a%% %%GT%% 3", true},
    {"%%LVF_a%% %%GT%% 3 %%XOR%% %%OBRA%% 1 %%LT%% 2 %%CBRA%%", true},
    {"%%OBRA%% %%LVF_a%% %%ADD%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%LT%% 4 %%CBRA%%", true},
    // Texts compared, constants folded, a text result.
    {"%%LBT_m%% %%EQU%% %%auto%% %%AND%% %%LVF_a%% %%GT%% 1", true},
    {"%%LVF_a%% %%GT%% 1 %%OR%% %%b%% %%LT%% %%LBT_m%%", true},
    {"%%abc%% %%GT%% %%abd%% %%OR%% %%LBT_m%% %%DIFF%% %%LBT_n%%", true},
    {"%%LBT_m%%", true},
    {"%%x y%%", true},
    // What the tree compiles: joins, failures, tokens past the end.
    {"%%LBT_m%% %%ADD%% 1", false},
    {"%%a%% %%ADD%% %%b%% %%EQU%% %%ab%%", false},
    {"1 %%DIV%% 0", false},
    {"%%LVF_a%% %%ADD%% 1 %%GT%% 2 %%AND%% 3", false},
    {"1 2", false},
    {"%%NOT%% %%LBT_a%%", false},
};

TEST(DirectWriter, WritesWhatTheTreeWritesForEachShape) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(CheckAgainstTree(s.text), s.direct);
    }
}

// A text of `names` variables, each used `repeats` times, in an order that revisits old names.
std::string ManyVariables(int names, int repeats) {
    std::string text = "%%LVF_v0%%";
    for (int r = 0; r < repeats; ++r) {
        for (int i = r == 0 ? 1 : 0; i < names; ++i) {
            const int n = (i * 7 + r * 3) % names;
            text +=
                (i % 2 == 0 ? " %%ADD%% %%LVF_v" : " %%MULT%% %%GBB_v") + std::to_string(n) + "%%";
        }
    }
    return text;
}

// Past the names a scan finds, a table finds them: the same code as the tree's either way.
TEST(DirectWriter, WritesWhatTheTreeWritesForManyVariables) {
    for (const int names : {3, 16, 17, 40}) {
        const std::string text = ManyVariables(names, 3);
        SCOPED_TRACE(text);
        EXPECT_TRUE(CheckAgainstTree(text));
    }
}

// Indexing every use gives the report's own list of first uses, and each use its name's place.
TEST(VariableUses, GiveTheReportsFirstUsesAndEachUsesName) {
    const std::string texts[] = {
        "%%LVF_a%%",
        "%%LVF_a%% %%ADD%% %%LVF_a%% %%ADD%% %%GVF_a%% %%ADD%% %%LVF_ab%% %%ADD%% %%LVF_a%%",
        "%%LBT_m%% %%EQU%% %%GBT_m%% %%OR%% %%LBT_m%% %%EQU%% %%on%%",
        // A variable read past a complete expression is not one of its variables, new or not.
        "%%LVF_a%% %%LBT_b%%",
        "%%LVF_a%% %%ADD%% 1 %%LVF_a%%",
        ManyVariables(16, 2),
        ManyVariables(17, 2),
        ManyVariables(60, 3),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        C_Expr_ParseReport firstUses;
        C_Expr_ReportCheck(text, firstUses, C_Expr_ReportTokens::Keep);
        C_Expr_ParseReport everyUse;
        C_Expr_ReportCheck(text, everyUse, C_Expr_ReportTokens::KeepEveryUse);
        ASSERT_TRUE(firstUses.Ok());
        const std::vector<C_Expr_ReportedVariable> uses = everyUse.variables;
        VariableUses indexed;
        IndexVariableUses(everyUse.variables, text, indexed);
        ASSERT_EQ(everyUse.variables.size(), firstUses.variables.size());
        for (std::size_t i = 0; i < firstUses.variables.size(); ++i) {
            EXPECT_EQ(everyUse.variables[i].name.start, firstUses.variables[i].name.start);
            EXPECT_EQ(everyUse.variables[i].name.end, firstUses.variables[i].name.end);
        }
        ASSERT_EQ(indexed.index.size(), uses.size());
        for (std::size_t i = 0; i < uses.size(); ++i) {
            ASSERT_LT(indexed.index[i], everyUse.variables.size());
            EXPECT_EQ(C_Expr_ParseReport::Slice(text, uses[i].name),
                      C_Expr_ParseReport::Slice(text, everyUse.variables[indexed.index[i]].name));
        }
    }
}

// Random well-formed texts of numbers, variables, texts, brackets and every operator. Most are
// numeric, so that many reach deep nesting of pushes; texts that fail kinds go to the tree.
class TextMaker {
public:
    explicit TextMaker(std::uint64_t seed) : m_State(seed) {}

    std::string Make(int depth) {
        std::string out;
        Expression(out, depth, Below(3));
        return out;
    }

private:
    unsigned Below(unsigned n) {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<unsigned>(m_State % n);
    }

    void Word(std::string& out, const char* word) {
        if (!out.empty()) {
            out += ' ';
        }
        out += word;
    }

    // kind: 0 number, 1 truth, 2 text.
    void Expression(std::string& out, int depth, unsigned kind) {
        static const char* const kNumbers[] = {"1",         "2.5",       "0",         "7",
                                               "%%LVF_a%%", "%%GBB_b%%", "%%LVF_c%%", "%%GVF_d%%"};
        static const char* const kTexts[] = {"%%on%%", "%%LBT_m%%", "%%x y%%", "%%GBT_n%%"};
        static const char* const kArithmetic[] = {"%%ADD%%",   "%%SUB%%",  "%%MULT%%", "%%DIV%%",
                                                  "%%IMULT%%", "%%IDIV%%", "%%MOD%%"};
        static const char* const kComparisons[] = {"%%EQU%%", "%%DIFF%%", "%%GT%%",
                                                   "%%LT%%",  "%%LE%%",   "%%GE%%"};
        static const char* const kLogical[] = {"%%AND%%", "%%OR%%", "%%XOR%%"};
        const bool bracket = depth > 0 && Below(4) == 0;
        if (bracket) {
            Word(out, "%%OBRA%%");
        }
        if (kind == 0) {
            if (depth == 0 || Below(3) == 0) {
                Word(out, kNumbers[Below(8)]);
            } else {
                Expression(out, depth - 1, 0);
                Word(out, kArithmetic[Below(7)]);
                Expression(out, depth - 1, 0);
            }
        } else if (kind == 2) {
            Word(out, kTexts[Below(4)]);
        } else if (depth == 0 || Below(5) == 0) {
            Word(out, "%%OBRA%%");
            Expression(out, depth > 0 ? depth - 1 : 0, Below(4) == 0 ? 2 : 0);
            Word(out, kComparisons[Below(6)]);
            Expression(out, depth > 0 ? depth - 1 : 0, Below(4) == 0 ? 2 : 0);
            Word(out, "%%CBRA%%");
        } else if (Below(6) == 0) {
            Word(out, "%%NOT%%");
            Word(out, "%%OBRA%%");
            Expression(out, depth - 1, 1);
            Word(out, "%%CBRA%%");
        } else {
            Expression(out, depth - 1, 1);
            Word(out, kLogical[Below(3)]);
            Expression(out, depth - 1, 1);
        }
        if (bracket) {
            Word(out, "%%CBRA%%");
        }
    }

    std::uint64_t m_State;
};

TEST(DirectWriter, WritesWhatTheTreeWritesForRandomTexts) {
    TextMaker maker(0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 4000; ++i) {
        const std::string text = maker.Make(1 + i % 5);
        SCOPED_TRACE(text);
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
        if (!report.Ok()) {
            // The core checks some kinds itself.
            continue;
        }
        CheckAgainstTree(text);
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
