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
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Negative lets every allocation through. A positive value is the number of allocations that still
// succeed, and at 0 they throw until a FailAt goes out of scope.
long g_AllocationsUntilFailure = -1;

// Arms the countdown for one scope. It is not copyable because a second destructor would disarm
// the countdown while the first scope still runs.
class FailAt {
public:
    // The argument counts from 1: FailAt(1) stores 0, so the very next allocation throws, and
    // FailAt(3) stores 2, so two succeed first.
    explicit FailAt(long n) { g_AllocationsUntilFailure = n - 1; }
    // Disarms however the scope is left, so that the test framework's own allocations work again.
    ~FailAt() { g_AllocationsUntilFailure = -1; }
    FailAt(const FailAt&) = delete;
    FailAt& operator=(const FailAt&) = delete;
};

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
    // Tested before the countdown is lowered, so the value rests at 0 and does not pass on to -1.
    // Later allocations in the same scope therefore fail too, and a call cannot recover by simply
    // trying again.
    if (g_AllocationsUntilFailure == 0) {
        throw std::bad_alloc();
    }
    if (g_AllocationsUntilFailure > 0) {
        --g_AllocationsUntilFailure;
    }
    // malloc(0) may return null, which the next line would take for exhausted memory; one byte
    // keeps a request of size 0 valid.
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
    // No end condition here: the loop ends when the call completes, or at the bound below.
    for (long n = 1;; ++n) {
        int status;
        {
            // The guard covers the call alone. It is gone before the status is looked at, so the
            // expectations and `verify` can allocate.
            FailAt failAt(n);
            status = call();
        }
        // CEXPR_FAILED also counts as completion, since the call ran to its end and gave an
        // answer. The n-th allocation was then never reached, so n - 1 failures were tried; a call
        // that allocates nothing returns 0.
        if (status == CEXPR_OK || status == CEXPR_FAILED) {
            verify();
            return n - 1;
        }
        EXPECT_EQ(status, CEXPR_E_NO_MEMORY) << "allocation " << n;
        verify();
        // A call that reports no memory whatever n is would otherwise loop for ever.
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
    // Runs a different text on the same checker after each failure, so anything the interrupted
    // check left behind would show in the code or message.
    const auto verify = [&] {
        cexpr_check_result r;
        r.size = sizeof r;
        // The text is 10 bytes: 8 for the bracket word, a space and the digit.
        ASSERT_EQ(cexpr_check(checker, "%%OBRA%% 1", 10, 0, &r), CEXPR_OK);
        EXPECT_EQ(r.code, 2);
        EXPECT_STREQ(r.message,
                     "a closing bracket %%CBRA%% was expected before the end of the text");
    };
    const long tried = EveryFailure(
        [&] {
            // A new record for each attempt, so nothing is carried over from one failed call to
            // the next.
            cexpr_check_result r;
            r.size = sizeof r;
            return cexpr_check(checker, kText.data(), kText.size(), CEXPR_CHECK_KEEP_TOKENS, &r);
        },
        verify);
    // At 0 the check would not have allocated, and the loop would have proved nothing about
    // failures.
    EXPECT_GT(tried, 0);
    cexpr_checker_free(checker);
}

TEST(CAllocation, HandlesReportNoMemory) {
    // Starts as a non-null address that is never followed, so that the null found below can only
    // have been written by the failing call.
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
    // These values make kText true: 3.5 is above 3 and below 9, and the mode equals the text
    // compared with it.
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
    // The program pointer is still null after attempts that made no program, so the evaluation
    // runs only once there is one to evaluate.
    EXPECT_GT(
        EveryFailure([&] { return cexpr_compile(kText.data(), kText.size(), &program, result); },
                     [&] {
                         if (program != nullptr) {
                             evaluate();
                         }
                     }),
        0);
    ASSERT_NE(program, nullptr);
    // Bindings for up to 8 variables live inside the result: a fresh one allocates nothing.
    cexpr_result* fresh = nullptr;
    ASSERT_EQ(cexpr_result_new(&fresh), CEXPR_OK);
    // Zero means that the first attempt completed although its first allocation was set to fail.
    EXPECT_EQ(EveryFailure([&] { return cexpr_evaluate(program, values, 2, fresh); }, [] {}), 0);
    evaluate();
    cexpr_result_free(fresh);
    cexpr_program_free(program);
    cexpr_result_free(result);
}

// More variables than bindings hold inline: each form makes them on the heap when the handle's
// bindings were another program's, and the same handles work after every failure.
int ResolveMany(void*, const char* name, size_t, cexpr_value* value) {
    // The second letter tells the two sorts of name apart: "LBT_mode" has B there, "LVF_v1" has V.
    if (name[1] == 'B') {
        value->kind = CEXPR_KIND_TEXT;
        value->text = "automatic mode on";
        value->text_length = 17;
    } else {
        value->kind = CEXPR_KIND_NUMBER;
        value->number = 1;
    }
    // Tells the evaluation that a value was supplied. The test below also calls this function
    // directly to fill its arrays, and ignores the return value there.
    return 1;
}

TEST(CAllocation, BindingsOfManyVariablesReportNoMemoryAndRecover) {
    std::string text = "%%LBT_mode%% %%EQU%% %%automatic mode on%%";
    std::vector<std::string> names = {"LBT_mode"};
    // Eleven names join LBT_mode, which makes 12 variables. Each added term compares its variable
    // with 1, the number ResolveMany gives, so the whole condition is true.
    for (int i = 1; i < 12; ++i) {
        names.push_back("LVF_v" + std::to_string(i));
        text += " %%AND%% %%" + names.back() + "%% %%EQU%% 1";
    }
    cexpr_program* program = nullptr;
    cexpr_program* other = nullptr;
    ASSERT_EQ(cexpr_compile(text.data(), text.size(), &program, nullptr), CEXPR_OK);
    // One variable only, and its comparison is false; what matters is that evaluating it completes
    // and leaves the handles with bindings for another program.
    const std::string small = "%%LBT_mode%% %%EQU%% %%x%%";
    ASSERT_EQ(cexpr_compile(small.data(), small.size(), &other, nullptr), CEXPR_OK);
    std::vector<cexpr_named_value> named;
    std::vector<cexpr_value> row;
    // `names` follows the order of first use in the text, which the positional forms rely on. The
    // named entries keep pointers into these strings, so `names` must not change from here on.
    for (const std::string& name : names) {
        cexpr_value v{};
        v.size = sizeof v;
        ResolveMany(nullptr, name.c_str(), name.size(), &v);
        row.push_back(v);
        named.push_back({name.c_str(), name.size(), v.kind, 0, v.number, v.text, v.text_length});
    }
    cexpr_result* result = nullptr;
    cexpr_values* values = nullptr;
    ASSERT_EQ(cexpr_result_new(&result), CEXPR_OK);
    ASSERT_EQ(cexpr_values_new(&values), CEXPR_OK);
    ASSERT_EQ(cexpr_values_resize(values, row.size()), CEXPR_OK);
    for (std::size_t i = 0; i < row.size(); ++i) {
        ASSERT_EQ(cexpr_values_set(values, i, &row[i]), CEXPR_OK);
    }
    using Form = int (*)(const cexpr_program*, const std::vector<cexpr_named_value>&,
                         const std::vector<cexpr_value>&, cexpr_values*, cexpr_result*);
    // Brings the four ways to evaluate under one signature. Lambdas without captures convert to
    // plain function pointers, and each uses only the arguments its form needs.
    const Form forms[] = {
        [](const cexpr_program* p, const std::vector<cexpr_named_value>& n,
           const std::vector<cexpr_value>&, cexpr_values*,
           cexpr_result* r) { return cexpr_evaluate(p, n.data(), n.size(), r); },
        [](const cexpr_program* p, const std::vector<cexpr_named_value>&,
           const std::vector<cexpr_value>& v, cexpr_values*,
           cexpr_result* r) { return cexpr_evaluate_values(p, v.data(), v.size(), r); },
        [](const cexpr_program* p, const std::vector<cexpr_named_value>&,
           const std::vector<cexpr_value>&, cexpr_values*,
           cexpr_result* r) { return cexpr_evaluate_with(p, ResolveMany, nullptr, r); },
        [](const cexpr_program* p, const std::vector<cexpr_named_value>&,
           const std::vector<cexpr_value>&, cexpr_values* v,
           cexpr_result* r) { return cexpr_evaluate_prepared(p, v, r); },
    };
    for (std::size_t f = 0; f < std::size(forms); ++f) {
        const auto evaluate = [&](const cexpr_program* p) {
            return forms[f](p, named, row, values, result);
        };
        const auto verify = [&] {
            // Runs with no failure armed, straight after an attempt that may have stopped while
            // bindings were being made.
            ASSERT_EQ(evaluate(program), CEXPR_OK) << "form " << f;
            int32_t truth = -1;
            EXPECT_EQ(cexpr_result_truth(result, &truth), CEXPR_OK);
            EXPECT_EQ(truth, 1) << "form " << f;
        };
        // The other program first, whose bindings are inline: the handles then hold none of
        // the program's.
        EXPECT_GT(EveryFailure(
                      [&] {
                          // The failing allocation may fall in this first evaluation. Its negative
                          // status is then returned as it is, so that EveryFailure sees it;
                          // otherwise the run goes on to the large program.
                          const int status = evaluate(other);
                          return status < 0 ? status : evaluate(program);
                      },
                      verify),
                  0)
            << "form " << f;
    }
    cexpr_values_free(values);
    cexpr_result_free(result);
    cexpr_program_free(other);
    cexpr_program_free(program);
}

#if CEXPR_C_TEST_DECLARATIONS
TEST(CAllocation, DeclarationsLoadAndCheckReportNoMemoryAndRecover) {
    // Three names go in; the load is expected to give two variables and one diagnostic.
    const std::string json =
        R"({"variables": {"LVF_speed": {"doc": "vehicle speed in km/h"}, "speed": {},)"
        R"( "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}}})";
    cexpr_decls* declarations = nullptr;
    EXPECT_GT(EveryFailure(
                  [&] {
                      // Releases what an earlier attempt stored before the pointer is written
                      // again; on the first attempt it is null.
                      cexpr_decls_free(declarations);
                      return cexpr_decls_from_json(json.data(), json.size(), "cexpr.json",
                                                   &declarations);
                  },
                  [&] {
                      // Null as long as no load has completed, so the counts are read only from a
                      // finished set.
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
        // The name lacks one letter of the declared LVF_speed, so exactly one diagnostic with that
        // suggestion is expected. The check result itself is not needed, hence the null.
        ASSERT_EQ(cexpr_check(checker, "%%LVF_sped%%", 12, 0, nullptr), CEXPR_OK);
        ASSERT_EQ(cexpr_checker_diagnostic_count(checker), 1u);
        cexpr_diagnostic d;
        d.size = sizeof d;
        ASSERT_EQ(cexpr_checker_diagnostic_at(checker, 0, &d), CEXPR_OK);
        EXPECT_STREQ(d.suggestion, "%%LVF_speed%%");
    };
    // Misspells both a variable and one of the listed values of LBT_mode, so the failing runs
    // cover more than the text in `verify` does.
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
