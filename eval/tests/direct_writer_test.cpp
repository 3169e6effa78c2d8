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
        EXPECT_EQ(stacks.failed, tree.failed) << text;
        if (tree.failed) {
            EXPECT_EQ(stacks.failure, tree.failure) << text;
            EXPECT_EQ(stacks.message, tree.message) << text;
        }
        EXPECT_EQ(Describe(direct, stacks.pool, text), Describe(written, tree.pool, text)) << text;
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
    // Joins of leaves: a text on the stack, runs of constants as one text across brackets,
    // variables read in order, a variable pushed ahead of a join it is compared with.
    {"%%LBT_m%% %%ADD%% 1", true},
    {"%%a%% %%ADD%% %%b%% %%EQU%% %%ab%%", true},
    {"%%a%% %%ADD%% 1 %%ADD%% %%b%%", true},
    {"%%x%% %%ADD%% %%LVF_a%% %%ADD%% %%LBT_m%% %%ADD%% %%y%% %%ADD%% 2 %%ADD%% %%z%%", true},
    {"%%x%% %%ADD%% %%OBRA%% %%y%% %%ADD%% %%LVF_a%% %%CBRA%%", true},
    {"%%x%% %%ADD%% %%OBRA%% %%y%% %%ADD%% %%OBRA%% %%z%% %%ADD%% %%LVF_a%% %%CBRA%% %%CBRA%% "
     "%%ADD%% %%w%%",
     true},
    {"%%OBRA%% %%x%% %%ADD%% %%LBT_m%% %%CBRA%% %%ADD%% %%y%% %%EQU%% %%LBT_n%%", true},
    {"%%LBT_m%% %%EQU%% %%x%% %%ADD%% %%LBT_n%%", true},
    {"%%LBT_m%% %%ADD%% %%x%% %%DIFF%% %%LBT_n%% %%ADD%% %%LVF_a%%", true},
    {"%%on%% %%LT%% %%LBT_m%% %%ADD%% %%LVF_a%% %%OR%% %%x%% %%ADD%% 1 %%GE%% %%LBT_m%%", true},
    {"%%x%% %%ADD%% 1 %%ADD%% %%y%% %%EQU%% %%LBT_m%% %%AND%% %%LBT_m%% %%EQU%% %%x%% %%ADD%% 2",
     true},
    {"%%LVF_a%% %%GT%% 1 %%AND%% %%LBT_m%% %%ADD%% %%x%% %%EQU%% %%LBT_n%% %%OR%% %%LVF_b%% "
     "%%LT%% 2",
     true},
    {"%%LVF_a%% %%MULT%% 2 %%GT%% 1 %%AND%% %%NOT%% %%OBRA%% %%x%% %%ADD%% %%LBT_m%% %%EQU%% "
     "%%LBT_n%% %%CBRA%%",
     true},
    // Failures known from the text: the operands made so far computed in order (a variable
    // loaded, a comparison computed, a text variable pushed, a join written), then the failure.
    {"1 %%DIV%% 0", true},
    {"%%LVF_a%% %%ADD%% 1 %%GT%% 2 %%AND%% 3", true},
    {"%%NOT%% %%LBT_a%%", true},
    {"%%x%% %%ADD%% %%LBT_m%% %%EQU%% %%y%% %%AND%% 1", true},
    {"%%OBRA%% %%LVF_a%% %%LT%% %%LVF_b%% %%CBRA%% %%AND%% 908", true},
    {"%%OBRA%% 805.5 %%LT%% 783 %%CBRA%% %%AND%% %%LVF_speed%%", true},
    {"%%LVF_a%% %%GT%% 1 %%AND%% %%OBRA%% %%LVF_b%% %%LT%% 2 %%OR%% %%LVF_c%% %%CBRA%%", true},
    {"%%LVF_a%% %%MULT%% 2 %%ADD%% %%OBRA%% 4 %%DIV%% %%OBRA%% 2 %%SUB%% 2 %%CBRA%% %%CBRA%%",
     true},
    {"%%LVF_a%% %%GT%% 1 %%AND%% %%LVF_b%% %%MULT%% 2 %%LT%% 3 %%OR%% %%OBRA%% 1 %%DIV%% 0 "
     "%%CBRA%%",
     true},
    {"%%LVF_a%% %%MULT%% 2 %%ADD%% %%LVF_b%% %%MULT%% %%OBRA%% 1 %%DIV%% 0 %%CBRA%%", true},
    // What the tree compiles: a join of a computed number (pushed before the join would begin),
    // a failure after a value was pushed, tokens past the end.
    {"%%OBRA%% %%LVF_a%% %%ADD%% %%LVF_b%% %%CBRA%% %%ADD%% %%LBT_m%%", false},
    {"%%LVF_a%% %%MULT%% 2 %%ADD%% %%OBRA%% %%LVF_b%% %%MULT%% 3 %%ADD%% 1 %%DIV%% 0 %%CBRA%%",
     false},
    {"1 2", false},
};

TEST(DirectWriter, WritesWhatTheTreeWritesForEachShape) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(CheckAgainstTree(s.text), s.direct);
    }
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Joins nested in brackets on either side, and compared with one another at depth: each run of
// constants across the brackets is one text, as in the tree.
TEST(DirectWriter, WritesWhatTheTreeWritesForDeepJoins) {
    const std::string texts[] = {
        Repeat("%%x%% %%ADD%% %%OBRA%% ", 50) + "%%y%% %%ADD%% %%LVF_a%%" + Repeat(" %%CBRA%%", 50),
        Repeat("%%OBRA%% ", 50) + "%%x%%" + Repeat(" %%ADD%% %%LBT_m%% %%CBRA%% %%ADD%% %%y%%", 50),
        "%%LBT_m%% %%EQU%% " + Repeat("%%x%% %%ADD%% %%OBRA%% ", 30) + "%%LBT_n%%" +
            Repeat(" %%ADD%% %%LVF_a%% %%CBRA%%", 30),
        Repeat("%%OBRA%% %%x%% %%ADD%% %%LBT_m%% %%EQU%% %%y%% %%ADD%% 1 %%CBRA%% %%AND%% ", 20) +
            "%%OBRA%% %%LBT_m%% %%ADD%% %%x%% %%LT%% %%LBT_n%% %%CBRA%%",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(CheckAgainstTree(text));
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
        ASSERT_GE(indexed.index.size(), uses.size());
        for (std::size_t i = 0; i < uses.size(); ++i) {
            ASSERT_LT(indexed.index[i], everyUse.variables.size());
            EXPECT_EQ(C_Expr_ParseReport::Slice(text, uses[i].name),
                      C_Expr_ParseReport::Slice(text, everyUse.variables[indexed.index[i]].name));
        }
    }
}

// Random well-formed texts of numbers, variables, texts, brackets and every operator. Most are
// numeric, so that many reach deep nesting of pushes; many fail kinds, which the pass writes
// unless a value was pushed before the failure.
class TextMaker {
public:
    // With `joins`, texts are also joins of texts and numbers, bracketed ones among them.
    explicit TextMaker(std::uint64_t seed, bool joins = false) : m_State(seed), m_Joins(joins) {}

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
            // The core takes numbers in a join only after its first text.
            for (unsigned n = m_Joins && depth > 0 ? Below(4) : 0; n > 0; --n) {
                Word(out, "%%ADD%%");
                if (Below(3) == 0) {
                    Word(out, "%%OBRA%%");
                    Expression(out, depth - 1, 2);
                    Word(out, "%%CBRA%%");
                } else {
                    Word(out, Below(2) == 0 ? kTexts[Below(4)] : kNumbers[Below(8)]);
                }
            }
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
    bool m_Joins;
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

TEST(DirectWriter, WritesWhatTheTreeWritesForRandomJoins) {
    TextMaker maker(0xD1B54A32D192ED03ull, true);
    int taken = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = maker.Make(1 + i % 5);
        SCOPED_TRACE(text);
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
        if (!report.Ok()) {
            continue;
        }
        const bool joined = text.find("%%ADD%% %%") != std::string::npos;
        taken += CheckAgainstTree(text) && joined ? 1 : 0;
        if (HasFailure()) {
            return;
        }
    }
    // The generator must reach the joins the pass takes, or the test proves nothing.
    EXPECT_GT(taken, 200);
}

} // namespace
