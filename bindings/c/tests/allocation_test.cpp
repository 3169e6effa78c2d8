// Allocation failures inside the C interface: this binary replaces the global operator new with
// one that throws std::bad_alloc at the n-th allocation. For every n until a call completes, the
// call must return CEXPR_E_NO_MEMORY (no exception leaves it), and the same handles must give the
// right answer on the next call. Linked with the static form, so that the replacement reaches the
// library's allocations on every platform.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"
#include "support/replaced_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

long g_AllocationsUntilFailure = -1;

class FailAt {
public:
    explicit FailAt(long n) { g_AllocationsUntilFailure = n - 1; }
    ~FailAt() { g_AllocationsUntilFailure = -1; }
    FailAt(const FailAt&) = delete;
    FailAt& operator=(const FailAt&) = delete;
};

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
    if (g_AllocationsUntilFailure == 0) {
        throw std::bad_alloc();
    }
    if (g_AllocationsUntilFailure > 0) {
        --g_AllocationsUntilFailure;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

namespace {

// Calls `call` with the n-th allocation failing, for n = 1, 2, ... until it succeeds; every
// failing call must say CEXPR_E_NO_MEMORY and be followed by `verify` passing. Returns the
// number of failing allocations tried.
template <class Call, class Verify>
long EveryFailure(Call call, Verify verify) {
    for (long n = 1;; ++n) {
        int status;
        {
            FailAt failAt(n);
            status = call();
        }
        if (status == CEXPR_OK || status == CEXPR_FAILED) {
            verify();
            return n - 1;
        }
        EXPECT_EQ(status, CEXPR_E_NO_MEMORY) << "allocation " << n;
        verify();
        if (n > 10000) {
            ADD_FAILURE() << "no end";
            return n;
        }
    }
}

// Long enough that the report's vectors and the message need the heap.
const std::string kText =
    "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% "
    "%%LBT_mode%% %%EQU%% %%automatic mode on%% %%CBRA%% %%AND%% %%LVF_speed%% %%LT%% 9";

TEST(CAllocation, CheckReportsNoMemoryAndRecovers) {
    cexpr_checker* checker = nullptr;
    ASSERT_EQ(cexpr_checker_new(&checker), CEXPR_OK);
    const auto verify = [&] {
        cexpr_check_result r;
        r.size = sizeof r;
        ASSERT_EQ(cexpr_check(checker, "%%OBRA%% 1", 10, 0, &r), CEXPR_OK);
        EXPECT_EQ(r.code, 2);
        EXPECT_STREQ(r.message,
                     "a closing bracket %%CBRA%% was expected before the end of the text");
    };
    const long tried = EveryFailure(
        [&] {
            cexpr_check_result r;
            r.size = sizeof r;
            return cexpr_check(checker, kText.data(), kText.size(), CEXPR_CHECK_KEEP_TOKENS, &r);
        },
        verify);
    EXPECT_GT(tried, 0);
    cexpr_checker_free(checker);
}

TEST(CAllocation, HandlesReportNoMemory) {
    cexpr_checker* checker = reinterpret_cast<cexpr_checker*>(&g_AllocationsUntilFailure);
    {
        FailAt failAt(1);
        EXPECT_EQ(cexpr_checker_new(&checker), CEXPR_E_NO_MEMORY);
    }
    EXPECT_EQ(checker, nullptr);
    cexpr_result* result = nullptr;
    {
        FailAt failAt(1);
        EXPECT_EQ(cexpr_result_new(&result), CEXPR_E_NO_MEMORY);
    }
    EXPECT_EQ(result, nullptr);
}

TEST(CAllocation, CompileAndEvaluateReportNoMemoryAndRecover) {
    cexpr_result* result = nullptr;
    ASSERT_EQ(cexpr_result_new(&result), CEXPR_OK);
    const cexpr_named_value values[] = {
        {"LVF_speed", 9, CEXPR_KIND_NUMBER, 0, 3.5, nullptr, 0},
        {"LBT_mode", 8, CEXPR_KIND_TEXT, 0, 0, "automatic mode on", 17},
    };
    cexpr_program* program = nullptr;
    const auto evaluate = [&] {
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(cexpr_evaluate(program, values, 2, result), CEXPR_OK);
        int32_t truth = -1;
        EXPECT_EQ(cexpr_result_truth(result, &truth), CEXPR_OK);
        EXPECT_EQ(truth, 1);
    };
    EXPECT_GT(
        EveryFailure([&] { return cexpr_compile(kText.data(), kText.size(), &program, result); },
                     [&] {
                         if (program != nullptr) {
                             evaluate();
                         }
                     }),
        0);
    ASSERT_NE(program, nullptr);
    // A fresh result handle has no room yet for the values, so its first evaluation allocates.
    cexpr_result* fresh = nullptr;
    ASSERT_EQ(cexpr_result_new(&fresh), CEXPR_OK);
    EXPECT_GT(EveryFailure([&] { return cexpr_evaluate(program, values, 2, fresh); },
                           [&] {
                               int32_t truth = -1;
                               EXPECT_EQ(cexpr_result_has_value(fresh) == 0 ||
                                             (cexpr_result_truth(fresh, &truth) == CEXPR_OK &&
                                              truth == 1),
                                         true);
                           }),
              0);
    evaluate();
    cexpr_result_free(fresh);
    cexpr_program_free(program);
    cexpr_result_free(result);
}

#if CEXPR_C_TEST_DECLARATIONS
TEST(CAllocation, DeclarationsLoadAndCheckReportNoMemoryAndRecover) {
    const std::string json =
        R"({"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"}, "speed": {},)"
        R"( "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}}})";
    cexpr_decls* declarations = nullptr;
    EXPECT_GT(EveryFailure(
                  [&] {
                      cexpr_decls_free(declarations);
                      return cexpr_decls_from_json(json.data(), json.size(), "cexpr.json",
                                                   &declarations);
                  },
                  [&] {
                      if (declarations != nullptr) {
                          EXPECT_EQ(cexpr_decls_variable_count(declarations), 2u);
                          EXPECT_EQ(cexpr_decls_diagnostic_count(declarations), 1u);
                      }
                  }),
              0);
    ASSERT_NE(declarations, nullptr);
    cexpr_checker* checker = nullptr;
    ASSERT_EQ(cexpr_checker_new(&checker), CEXPR_OK);
    ASSERT_EQ(cexpr_checker_set_decls(checker, declarations), CEXPR_OK);
    const auto verify = [&] {
        ASSERT_EQ(cexpr_check(checker, "%%LVF_sped%%", 12, 0, nullptr), CEXPR_OK);
        ASSERT_EQ(cexpr_checker_diagnostic_count(checker), 1u);
        cexpr_diagnostic d;
        d.size = sizeof d;
        ASSERT_EQ(cexpr_checker_diagnostic_at(checker, 0, &d), CEXPR_OK);
        EXPECT_STREQ(d.suggestion, "%%LVF_speed%%");
    };
    const std::string text = "%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%";
    EXPECT_GT(
        EveryFailure([&] { return cexpr_check(checker, text.data(), text.size(), 0, nullptr); },
                     verify),
        0);
    cexpr_checker_free(checker);
    cexpr_decls_free(declarations);
}
#endif

} // namespace
