// One program evaluated from many threads at once, each with variables or bindings of its own:
// every thread gets its own values; one table of variables read by every thread; many threads
// compiling at once, each in the storage its thread keeps; and many threads asking a new program
// at once for the parts made on their first use, its list of variables, the plan of its
// explanations and the spans of its tokens (on its first failure): all of them get the one the
// program keeps. Run under ThreadSanitizer it also shows that evaluation writes nothing shared and
// that those parts are published safely.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Threads, EvaluateOneProgramAtOnce) {
    const auto program = cexpr_eval::Compile(
        "%%LBT_name%% %%ADD%% %%-%% %%ADD%% %%LVF_n%% %%EQU%% %%LBT_expected%%");
    ASSERT_TRUE(program.has_value());
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            const std::string name = "worker" + std::to_string(id);
            for (int round = 0; round < kRounds; ++round) {
                const cexpr_eval::Variables variables = {
                    {"LBT_name", name},
                    {"LVF_n", round},
                    {"LBT_expected", name + "-" + std::to_string(round)}};
                const auto result = program->Evaluate(variables);
                if (!result || !result->truth()) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Threads, ShareOneTableOfVariables) {
    // One table read by every thread, each evaluating programs of its own (their keys made on
    // their first lookup) and one program that all share, some of them missing a variable.
    const cexpr_eval::Variables variables = {
        {"LVF_a", 1}, {"LVF_b", 2}, {"LBT_t", "go"}, {"LVF_c", 4}};
    const auto shared = cexpr_eval::Compile("%%LVF_a%% %%ADD%% %%LVF_b%% %%ADD%% %%LVF_c%%");
    ASSERT_TRUE(shared.has_value());
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            for (int round = 0; round < kRounds; ++round) {
                const auto own = cexpr_eval::Compile(
                    "%%LVF_c%% %%ADD%% " + std::to_string(id) +
                    (round % 2 == 0 ? " %%GT%% 0 %%AND%% %%LBT_t%% %%EQU%% %%go%%"
                                    : " %%ADD%% %%LVF_missing%%"));
                const auto mine = own->Evaluate(variables);
                const bool fine = round % 2 == 0 ? mine && mine->truth() : !mine;
                const auto all = shared->Evaluate(variables);
                if (!fine || !all || all->number() != 7) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// Every thread's first evaluation fails, racing to make the tokens' spans: each gets the span of
// the token that failed.
TEST(Threads, FailOneProgramAtOnce) {
    const std::string text = "%%LVF_a%% %%GT%% 1 %%AND%% %%LVF_b%% %%DIV%% %%LVF_c%% %%LT%% 2";
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    std::atomic<int> wrong{0};
    for (int round = 0; round < kRounds; ++round) {
        const auto program = cexpr_eval::Compile(text);
        ASSERT_TRUE(program.has_value());
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id) {
            threads.emplace_back([&] {
                const auto result = program->Evaluate(
                    cexpr_eval::Variables{{"LVF_a", 2}, {"LVF_b", 1}, {"LVF_c", 0}});
                if (result || result.error().token != 5 ||
                    text.substr(static_cast<std::size_t>(result.error().span.start),
                                static_cast<std::size_t>(result.error().span.end -
                                                         result.error().span.start)) != "%%DIV%%") {
                    ++wrong;
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Threads, EvaluateWithBindingsAndCompileAtOnce) {
    const auto program = cexpr_eval::Compile("%%OBRA%% %%LVF_n%% %%MOD%% 7 %%CBRA%% %%ADD%% "
                                             "%%LVF_m%% %%GT%% 3 %%AND%% %%LBT_t%% %%EQU%% "
                                             "%%go%%");
    ASSERT_TRUE(program.has_value());
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        threads.emplace_back([&, id] {
            // Every thread asks for the variables first, racing to make the list.
            if (program->Variables().size() != 3) {
                ++wrong;
            }
            cexpr_eval::Bindings bindings(*program);
            bindings.SetText(2, "go");
            for (int round = 0; round < kRounds; ++round) {
                bindings.SetNumber(0, round);
                bindings.SetNumber(1, id);
                const auto result = program->Evaluate(bindings);
                if (!result || result->truth() != (round % 7 + id > 3)) {
                    ++wrong;
                }
                // Texts of growing length, so that each thread's kept storage grows too.
                const auto compiled =
                    cexpr_eval::Compile(std::to_string(round) + " %%ADD%% " + std::to_string(id) +
                                        std::string(static_cast<std::size_t>(round % 50), ' '));
                if (!compiled || compiled->Evaluate()->number() != round + id) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Threads, FirstUsesOfANewProgramAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kPrograms = 50;
    const cexpr_eval::Variables values = {{"LVF_speed", 4}, {"LBT_mode", "on"}};
    for (int p = 0; p < kPrograms; ++p) {
        const auto program = cexpr_eval::Compile("%%LVF_speed%% %%GT%% " + std::to_string(p) +
                                                 " %%OR%% %%LBT_mode%% %%EQU%% %%on%%");
        ASSERT_TRUE(program.has_value());
        std::vector<const std::vector<cexpr_eval::Variable>*> lists(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id) {
            threads.emplace_back([&, id] {
                // Half the threads explain first, half list first.
                if (id % 2 == 0 && !program->Explain(values).result().value().truth()) {
                    ++wrong;
                }
                lists[id] = &program->Variables();
                if (program->Explain(values).size() != 7) {
                    ++wrong;
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(wrong.load(), 0);
        for (const auto* list : lists) {
            EXPECT_EQ(list, &program->Variables());
        }
        ASSERT_EQ(program->Variables().size(), 2u);
        EXPECT_EQ(program->Variables()[1].name, "LBT_mode");
    }
}

} // namespace
