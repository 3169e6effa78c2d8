// Callbacks written in C++ that throw: the exception must not leave the C interface. It ends the
// call with CEXPR_E_INTERNAL, and the checker and the program work as before afterwards.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int ThrowingTokenCallback(void*, const cexpr_token*) {
    throw std::runtime_error("from a token callback");
}

int ThrowingResolver(void*, const char*, size_t, cexpr_value*) {
    throw std::runtime_error("from a resolver");
}

TEST(CCallbacks, TokenCallbackThatThrows) {
    cexpr_checker* checker = nullptr;
    ASSERT_EQ(cexpr_checker_new(&checker), CEXPR_OK);
    EXPECT_EQ(cexpr_tokens(checker, "1 %%ADD%% 2", 11, ThrowingTokenCallback, nullptr, nullptr),
              CEXPR_E_INTERNAL);
    cexpr_check_result r;
    r.size = sizeof r;
    EXPECT_EQ(cexpr_check(checker, "%%OBRA%% 1", 10, 0, &r), CEXPR_OK);
    EXPECT_EQ(r.code, CEXPR_ERR_CBRA_EXPECTED);
    cexpr_checker_free(checker);
}

TEST(CCallbacks, ResolverThatThrows) {
    static const char text[] = "%%LVF_a%% %%ADD%% 1";
    cexpr_program* program = nullptr;
    ASSERT_EQ(cexpr_compile(text, sizeof text - 1, &program, nullptr), CEXPR_OK);
    cexpr_result* result = nullptr;
    ASSERT_EQ(cexpr_result_new(&result), CEXPR_OK);
    EXPECT_EQ(cexpr_evaluate_with(program, ThrowingResolver, nullptr, result), CEXPR_E_INTERNAL);
    EXPECT_EQ(cexpr_result_has_value(result), 0);
    const cexpr_named_value a = {"LVF_a", 5, CEXPR_KIND_NUMBER, 0, 2, nullptr, 0};
    ASSERT_EQ(cexpr_evaluate(program, &a, 1, result), CEXPR_OK);
    double number = 0;
    EXPECT_EQ(cexpr_result_number(result, &number), CEXPR_OK);
    EXPECT_EQ(number, 3);
    cexpr_result_free(result);
    cexpr_program_free(program);
}

} // namespace
