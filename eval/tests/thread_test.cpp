// One program evaluated from many threads at once, each with variables of its own: every thread
// gets its own values. Run under ThreadSanitizer it also shows that evaluation writes nothing
// shared.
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

} // namespace
