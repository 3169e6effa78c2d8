// Threads through the C interface, for ThreadSanitizer: one program evaluated by many threads at
// once, each with its own result handle and values, many checkers checking at once, and one set
// of declarations given to the checkers of many threads at once, each thread comparing what it
// gets with the answers computed before the threads started.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Also the length of each test's wrong vector, which has one element per thread.
constexpr int kThreads = 8;
// Enough to repeat the inputs evenly: the first test has 30 pairs of speed and mode (10 times 3),
// so each thread meets each pair 10 times; six texts come round 50 times and four texts 75 times.
constexpr int kRounds = 300;

// True when twice LVF_speed is above GVF_limit and LBT_mode is auto. It is an array, not a
// pointer, so sizeof minus one gives its length without the closing NUL.
const char kCondition[] =
    "%%OBRA%% %%LVF_speed%% %%MULT%% 2 %%GT%% %%GVF_limit%% %%CBRA%% %%AND%% %%LBT_mode%% "
    "%%EQU%% %%auto%%";

TEST(CThreads, OneProgramManyEvaluations) {
    cexpr_program* program = nullptr;
    ASSERT_EQ(cexpr_compile(kCondition, sizeof kCondition - 1, &program, nullptr), CEXPR_OK);
    std::vector<std::thread> threads;
    // Sized before the first thread starts: each thread writes only its own element, so no lock is
    // needed, and the main thread reads them after the joins.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs; the rest is
        // taken by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            cexpr_result* result = nullptr;
            if (cexpr_result_new(&result) != CEXPR_OK) {
                ++wrong[t];
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                // In thread 0, round 6 gives speed 6 and auto, so 12 > 7 and the answer is 1.
                // Round 3 fails on 6 > 7, and round 4 passes 8 > 7 but has manual, so both answer
                // 0.
                const double speed = (round + t) % 10;
                const std::string mode = round % 3 == 0 ? "auto" : "manual";
                // The last entry points into mode, which therefore has to live until the
                // evaluation returns.
                const cexpr_named_value values[] = {
                    {"LVF_speed", 9, CEXPR_KIND_NUMBER, 0, speed, nullptr, 0},
                    {"GVF_limit", 9, CEXPR_KIND_NUMBER, 0, 7, nullptr, 0},
                    {"LBT_mode", 8, CEXPR_KIND_TEXT, 0, 0, mode.data(), mode.size()},
                };
                // Neither 0 nor 1, so a truth left unwritten counts as wrong.
                int32_t truth = -1;
                if (cexpr_evaluate(program, values, 3, result) != CEXPR_OK ||
                    cexpr_result_truth(result, &truth) != CEXPR_OK ||
                    truth != ((speed * 2 > 7 && mode == "auto") ? 1 : 0)) {
                    ++wrong[t];
                }
            }
            cexpr_result_free(result);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Freed only after the joins, since the threads evaluate through this one handle.
    cexpr_program_free(program);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}

TEST(CThreads, CheckersOfTheirOwn) {
    // The last text holds a NUL byte, so its length, 21, is given; built from the pointer alone,
    // the string would end after %%a.
    const std::vector<std::string> texts = {kCondition,  "%%OBRA%% 1",
                                            "1 2 %%bad", "%%abc",
                                            "1.2.3",     std::string("%%a\0b%% %%EQU%% %%c%%", 21)};
    // The answers on one thread first.
    // The message is the checker's, so it is kept as a copy.
    std::vector<cexpr_check_result> expected(texts.size());
    std::vector<std::string> messages(texts.size());
    cexpr_checker* checker = nullptr;
    ASSERT_EQ(cexpr_checker_new(&checker), CEXPR_OK);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        expected[i].size = sizeof expected[i];
        ASSERT_EQ(cexpr_check(checker, texts[i].data(), texts[i].size(), 0, &expected[i]),
                  CEXPR_OK);
        messages[i] = expected[i].message;
    }
    cexpr_checker_free(checker);
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            cexpr_checker* own = nullptr;
            if (cexpr_checker_new(&own) != CEXPR_OK) {
                ++wrong[t];
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                // Thread t starts at text t modulo 6, so in the same round threads 0 to 5 are at
                // different texts, while 6 and 7 share those of 0 and 1.
                const std::size_t i = static_cast<std::size_t>(round + t) % texts.size();
                cexpr_check_result r;
                r.size = sizeof r;
                int32_t code = -9;
                int32_t position = -9;
                // The expected answers were made without kept tokens, so this also requires that
                // keeping them changes neither the answer nor the token count. cexpr_check_record,
                // which takes no checker, has to agree as well. The order matters: r is read only
                // once the check has succeeded.
                if (cexpr_check(own, texts[i].data(), texts[i].size(), CEXPR_CHECK_KEEP_TOKENS,
                                &r) != CEXPR_OK ||
                    r.code != expected[i].code || r.position != expected[i].position ||
                    r.ended_at != expected[i].ended_at || std::string(r.message) != messages[i] ||
                    cexpr_checker_token_count(own) != expected[i].token_count ||
                    cexpr_check_record(texts[i].data(), texts[i].size(), &code, &position) !=
                        CEXPR_OK ||
                    code != r.code || position != r.position) {
                    ++wrong[t];
                }
            }
            cexpr_checker_free(own);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}

#if CEXPR_C_TEST_DECLARATIONS
TEST(CThreads, OneSetOfDeclarationsManyCheckers) {
    // GVF_limit is not declared here, so kCondition has a finding too.
    const std::string json =
        R"({"variables": {"LVF_speed": {}, "LBT_mode": {"values": ["auto", "manual"]}}})";
    cexpr_decls* declarations = nullptr;
    ASSERT_EQ(cexpr_decls_from_json(json.data(), json.size(), nullptr, &declarations), CEXPR_OK);
    // After the condition come a misspelt name, a misspelt value, and a text that ends without its
    // right operand, which is a syntax error but still has an undeclared variable to report.
    const std::vector<std::string> texts = {kCondition, "%%LVF_sped%% %%GT%% 1",
                                            "%%LBT_mode%% %%EQU%% %%atuo%%", "%%LVF_x%% %%ADD%%"};
    // The answers on one thread first: each text's findings as "code start suggestion".
    const auto findings = [](cexpr_checker* checker) {
        // The findings are copied into one string, so they can be compared with a single test and
        // outlive the checker's next check.
        std::string all;
        for (std::size_t i = 0; i < cexpr_checker_diagnostic_count(checker); ++i) {
            cexpr_diagnostic d;
            d.size = sizeof d;
            if (cexpr_checker_diagnostic_at(checker, i, &d) != CEXPR_OK) {
                return std::string("failed");
            }
            all += std::string(d.code) + " " + std::to_string(d.span.start) + " " +
                   (d.suggestion != nullptr ? d.suggestion : "-") + "\n";
        }
        return all;
    };
    std::vector<std::string> expected;
    cexpr_checker* checker = nullptr;
    ASSERT_EQ(cexpr_checker_new(&checker), CEXPR_OK);
    ASSERT_EQ(cexpr_checker_set_decls(checker, declarations), CEXPR_OK);
    for (const std::string& text : texts) {
        ASSERT_EQ(cexpr_check(checker, text.data(), text.size(), 0, nullptr), CEXPR_OK);
        expected.push_back(findings(checker));
    }
    cexpr_checker_free(checker);
    // Pins one answer in full, so that the threads cannot agree with a list of empty findings. The
    // unknown name is the first word, hence start 0.
    ASSERT_EQ(expected[1], "unknown_variable 0 %%LVF_speed%%\n");
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            cexpr_checker* own = nullptr;
            if (cexpr_checker_new(&own) != CEXPR_OK ||
                cexpr_checker_set_decls(own, declarations) != CEXPR_OK) {
                ++wrong[t];
                cexpr_checker_free(own);
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t i = static_cast<std::size_t>(round + t) % texts.size();
                // findings reads what the last check left in the checker, so it has to run after
                // the check, as the order of the two operands ensures.
                if (cexpr_check(own, texts[i].data(), texts[i].size(), 0, nullptr) != CEXPR_OK ||
                    findings(own) != expected[i]) {
                    ++wrong[t];
                }
            }
            cexpr_checker_free(own);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // By now each thread has freed its own checker, so none still uses the shared declarations.
    cexpr_decls_free(declarations);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }
}
#endif

} // namespace
