// One model read by many threads at once: each checks texts with unknown names (so suggestions
// run) and literals outside the values, and must get what a check on one thread gets. Run under
// ThreadSanitizer it shows that reading a model writes nothing shared.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace cexpr_declarations;

TEST(Threads, OneModelCheckedFromManyThreads) {
    DeclarationsInput input;
    for (int i = 0; i < 2000; ++i) {
        input.variables.push_back({"LVF_signal" + std::to_string(i), "", std::nullopt});
    }
    input.variables.push_back({"LBT_mode", "", std::vector<std::string>{"auto", "manual"}});
    const LoadResult loaded = FromStructure(input, "threads");
    ASSERT_TRUE(loaded.declarations);
    const Declarations shared = *loaded.declarations;

    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) {
        texts.push_back("%%LVF_signl" + std::to_string(i * 31) + "%% %%GT%% %%LVF_signal" +
                        std::to_string(i) + "%% %%AND%% %%LBT_mode%% %%EQU%% %%atuo" +
                        std::to_string(i) + "%%");
    }
    std::vector<std::vector<Diagnostic>> expected;
    for (const std::string& text : texts) {
        expected.push_back(CheckText(text, shared));
        ASSERT_EQ(expected.back().size(), 2u) << text;
    }
    constexpr int kThreads = 8;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A copy shares the data: copies and the original are read alike.
            const Declarations mine = t % 2 == 0 ? shared : Declarations(shared);
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    const std::vector<Diagnostic> got = CheckText(texts[i], mine);
                    bool same = got.size() == expected[i].size();
                    for (std::size_t k = 0; same && k < got.size(); ++k) {
                        same = got[k].replacement == expected[i][k].replacement &&
                               got[k].span.start == expected[i][k].span.start;
                    }
                    mismatches[t] += same ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

} // namespace
