// One program of the evaluator component evaluated again after a failure: each evaluation starts
// from nothing, so a failure leaves no value, message or token behind for the next, and the
// program compiled after a failing one is not touched by it.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

namespace {

TEST(EvalReuse, AnEvaluationAfterAFailureStartsAfresh) {
    const cexpr_eval::Result<cexpr_eval::Program> program =
        cexpr_eval::Compile("1 %%DIV%% %%LVF_d%% %%ADD%% 1");
    ASSERT_TRUE(program.has_value());
    const cexpr_eval::Result<cexpr_eval::Value> failed =
        program->Evaluate(cexpr_eval::Variables{{"LVF_d", 0}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().failure, cexpr_eval::Failure::DivisionByZero);
    const cexpr_eval::Result<cexpr_eval::Value> value =
        program->Evaluate(cexpr_eval::Variables{{"LVF_d", 2}});
    ASSERT_TRUE(value.has_value()) << value.error().message;
    EXPECT_EQ(cexpr_eval::to_string(*value), "1.5");
    const cexpr_eval::Result<cexpr_eval::Value> unknown = program->Evaluate();
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().failure, cexpr_eval::Failure::UnknownVariable);
    EXPECT_EQ(unknown.error().token, 2);
}

TEST(EvalReuse, ACompileAfterAFailingEvaluationIsUntouched) {
    ASSERT_FALSE(cexpr_eval::Evaluate("1 %%DIV%% 0").has_value());
    ASSERT_FALSE(cexpr_eval::Evaluate("1 %%ADD%%").has_value());
    const cexpr_eval::Result<cexpr_eval::Value> value = cexpr_eval::Evaluate("1 %%ADD%% 1");
    ASSERT_TRUE(value.has_value()) << value.error().message;
    EXPECT_EQ(cexpr_eval::to_string(*value), "2");
}

TEST(EvalReuse, ASyntaxErrorIsTheLibrarysRecord) {
    const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile("1 %%ADD%%");
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error().failure, cexpr_eval::Failure::Syntax);
    EXPECT_EQ(program.error().code, C_Expr_Error::ERR_UNEXPECTED_TOKEN);
    EXPECT_EQ(program.error().position, 9);
}

} // namespace
