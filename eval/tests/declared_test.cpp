// Compile against declared names: an undeclared variable fails the compile once, at its first
// use, with the closest declared name of its kind in the message; everything else compiles and
// evaluates as without declarations.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_eval::Failure;

const cexpr_eval::Declarations kDeclared = {"LVF_speed", "GVF_limit", "LBT_mode"};

struct UndeclaredCase {
    const char* text;
    int token;
    int start;
    int end;
    const char* message;
};

TEST(Declared, AnUndeclaredVariableFailsAtItsFirstUse) {
    const UndeclaredCase cases[] = {
        {"%%LVF_sped%% %%GT%% 3", 0, 0, 12,
         "LVF_sped is not a declared variable; did you mean LVF_speed?"},
        // The first use in the text of any undeclared variable, not of the last one listed.
        {"%%LVF_speed%% %%GT%% %%LVF_b%% %%AND%% %%LVF_a%% %%LT%% %%LVF_b%%", 2, 21, 30,
         "LVF_b is not a declared variable"},
        // A suggestion keeps to the kind: a text variable is not offered for a numeric one.
        {"%%GVF_mode%% %%GT%% 1", 0, 0, 12, "GVF_mode is not a declared variable"},
        {"%%LBT_mod%% %%EQU%% %%a%%", 0, 0, 11,
         "LBT_mod is not a declared variable; did you mean LBT_mode?"},
        // Another prefix of the same kind.
        {"1 %%ADD%% %%LVF_limit%%", 2, 10, 23,
         "LVF_limit is not a declared variable; did you mean GVF_limit?"},
    };
    for (const UndeclaredCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto program = cexpr_eval::Compile(c.text, kDeclared);
        ASSERT_FALSE(program);
        const cexpr_eval::Error& e = program.error();
        EXPECT_EQ(e.failure, Failure::UnknownVariable);
        EXPECT_EQ(e.code, C_Expr_Error::ERR_TYPE_MISMATCH);
        EXPECT_EQ(e.position, -1);
        EXPECT_EQ(e.token, c.token);
        EXPECT_EQ(e.span.start, c.start);
        EXPECT_EQ(e.span.end, c.end);
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(Declared, DeclaredTextsCompileAsWithout) {
    const char* const texts[] = {
        "%%LVF_speed%% %%GT%% %%GVF_limit%% %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
        "1 %%ADD%% 2",
        // The token read past a complete expression is not part of it: it fails when evaluated.
        "%%LVF_speed%% %%LVF_other%%",
        // Kinds that do not fit are evaluation failures, as without declarations.
        "%%NOT%% %%LVF_speed%%",
    };
    const cexpr_eval::Variables variables = {
        {"LVF_speed", 3}, {"GVF_limit", 2}, {"LBT_mode", "auto"}};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto declared = cexpr_eval::Compile(text, kDeclared);
        const auto plain = cexpr_eval::Compile(text);
        ASSERT_TRUE(declared && plain);
        const auto a = declared->Evaluate(variables);
        const auto b = plain->Evaluate(variables);
        ASSERT_EQ(a.has_value(), b.has_value());
        EXPECT_EQ(a ? cexpr_eval::to_string(*a) : a.error().message,
                  b ? cexpr_eval::to_string(*b) : b.error().message);
    }
}

TEST(Declared, ASyntaxErrorComesFirst) {
    const auto program = cexpr_eval::Compile("%%OBRA%% %%LVF_sped%%", kDeclared);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.error().failure, Failure::Syntax);
    EXPECT_EQ(program.error().code, C_Expr_Error::ERR_CBRA_EXPECTED);
}

TEST(Declared, NamesAreFullNamesWithTheirPrefix) {
    const cexpr_eval::Declarations none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(cexpr_eval::Compile("%%LVF_a%%", none).error().message,
              "LVF_a is not a declared variable");
    EXPECT_TRUE(cexpr_eval::Compile("1 %%GT%% 0", none));
    const cexpr_eval::Declarations twice(std::vector<std::string>{"LVF_a", "LVF_a", "GBT_b"});
    EXPECT_EQ(twice.size(), 2u);
    EXPECT_TRUE(twice.contains("GBT_b"));
    EXPECT_FALSE(twice.contains("LVF_b"));
    const cexpr_eval::Declarations copy = twice;
    EXPECT_TRUE(cexpr_eval::Compile("%%GBT_b%% %%ADD%% %%LVF_a%%", copy));
    EXPECT_THROW(cexpr_eval::Declarations({"speed"}), std::invalid_argument);
    EXPECT_THROW(cexpr_eval::Declarations({"lvf_speed"}), std::invalid_argument);
}

} // namespace
