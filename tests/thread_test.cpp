// Many threads at once, each running one shared set of texts every way (tests/support/every_way.h)
// on interpreters of their own: every record and token stream must equal the one computed on a
// single thread beforehand. Run under ThreadSanitizer in CI, where any data race between the
// interpreters (through the shared vocabulary, the delimiter, or anything else) is reported.
//
// The worker threads touch no GoogleTest machinery: they count and describe their mismatches, and
// the main thread reports them after joining.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/every_way.h"
#include "support/show_bytes.h"
#include "support/text_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int g_Threads = 12;
constexpr int g_Rounds = 5;

// The texts of the language's table of cases, one of each construct and each error.
const char* const g_TableTexts[] = {
    "",
    "   ",
    "%%LVF_speed%%",
    "1 %%ADD%% 2",
    "%%LVF_speed%% %%MULT%% 2 %%SUB%% 1",
    "1 %%ADD%% %%OBRA%% 2 %%MULT%% 3 %%CBRA%%",
    "1 %%ADD%%",
    "1 %%ADD%% %%abc%%",
    "1 %%ADD%% %%CBRA%%",
    "1 %%ADD%% %%NOT%% 2",
    "1 %%ADD%% %%OBRA%% %%NOT%% 2 %%CBRA%%",
    "1 %%ADD%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%",
    "%%abc%% %%ADD%% 1 %%ADD%% %%LBT_name%%",
    "%%abc%% %%ADD%%",
    "%%abc%% %%ADD%% %%GT%% %%def%%",
    "%%abc%% %%ADD%% %%OBRA%% 1 %%CBRA%%",
    "%%abc%% %%ADD%% %%OBRA%% %%CBRA%%",
    "%%abc%% %%ADD%% %%OBRA%% %%def%% %%EQU%% %%x%% %%CBRA%%",
    "%%abc%% %%MULT%% 2",
    "%%abc%% %%ADD%% 1 %%MULT%% 2",
    "%%abc%% %%ADD%% %%OBRA%% %%def%% %%ADD%% 1 %%MULT%% 2 %%CBRA%%",
    "1 %%ADD%% 2 %%GT%% 3",
    "1 %%GT%% 2 %%LT%% 3",
    "1 %%GT%% %%OBRA%% 2 %%CBRA%% %%LT%% 3",
    "1 %%GT%% %%abc%%",
    "%%abc%% %%EQU%% 1",
    "%%abc%% %%EQU%% %%OBRA%% 1 %%CBRA%%",
    "%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%",
    "%%abc%% %%EQU%% %%def%% %%MULT%% 2",
    "1 %%AND%% 2",
    "%%abc%% %%AND%% %%def%%",
    "1 %%GT%% 2 %%AND%% 3",
    "1 %%GT%% 2 %%AND%% 3 %%LT%% 4",
    "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%LT%% 4 %%CBRA%%",
    "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3",
    "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%ADD%% 3",
    "%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%GT%% 3",
    "%%OBRA%% %%abc%% %%CBRA%% %%MULT%% 2",
    "%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%",
    "%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2",
    "%%OBRA%% 1 %%ADD%% 2",
    "%%OBRA%% 1 2",
    "%%OBRA%%",
    "%%OBRA%% %%CBRA%%",
    "%%CBRA%%",
    "%%NOT%%",
    "%%NOT%% 1",
    "%%NOT%% 1 %%GT%% 2",
    "%%NOT%% %%abc%%",
    "%%NOT%% 1 %%AND%% 2",
    "%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%GT%% 4 %%CBRA%%",
    "1 %%GT%% %%NOT%% 2 %%LT%% 3",
    "%%OBRA%% %%NOT%% 1 %%CBRA%% %%AND%% %%OBRA%% 2 %%GT%% 3 %%CBRA%%",
    "1 2 %%bad",
    "%%OBRA%% 1 %%CBRA%% %%CBRA%%",
    "1 abc",
    "1 %%ADD%% 2.3.4",
    "%%IMULT%% 2",
    "%%LBT_name%% %%EQU%% %%hello%%",
    "%%GBT_x%% %%ADD%% %%GVF_y%% %%ADD%% %%GBB_z%%",
    " %%ADD",
    "2 1.2.3",
    "%%\351%% %%ADD%% %%a%b%%",
};

std::vector<std::string> SharedTexts() {
    std::vector<std::string> texts(std::begin(g_TableTexts), std::end(g_TableTexts));
    // Free sequences of pieces, most of them ending in some error.
    const char* const pieces[] = {"%%OBRA%%", "%%CBRA%%",  "%%NOT%%",   "%%ADD%%", "%%MULT%%",
                                  "%%GT%%",   "%%EQU%%",   "%%AND%%",   "%%XOR%%", "1",
                                  "2.5",      "%%LVF_a%%", "%%LBT_b%%", "%%c%%",   "%%%%",
                                  "1.2.3",    "%%x",       "y"};
    cexpr_test::Rng rng(0xC0FFEE);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const unsigned count = 1 + rng.Below(14);
        for (unsigned j = 0; j < count; ++j) {
            text += (j > 0 && rng.Below(4) != 0 ? " " : "");
            text += pieces[rng.Below(sizeof pieces / sizeof pieces[0])];
        }
        texts.push_back(text);
    }
    // Long texts, so that the threads grow their buffers and parse stacks at the same time.
    std::string deep;
    for (int i = 0; i < 2000; ++i) {
        deep += "%%OBRA%% 1 %%ADD%% ";
    }
    deep += "%%LVF_x%%";
    for (int i = 0; i < 2000; ++i) {
        deep += " %%CBRA%%";
    }
    texts.push_back(deep + " %%GT%% 2");
    texts.push_back(deep.substr(0, deep.size() - 9)); // one bracket left open
    texts.push_back("%%" + std::string(70000, 'w') + "%% %%EQU%% %%LBT_x%%");
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) {
        chain += "%%ADD%%" + std::to_string(i);
    }
    texts.push_back(chain);
    return texts;
}

struct WorkerReport {
    int mismatches = 0;
    std::string first; // the first mismatching text, for the log
};

TEST(Threads, ConcurrentInterpretersGiveTheSingleThreadedResults) {
    const std::vector<std::string> texts = SharedTexts();

    std::vector<cexpr_test::Expected> expected;
    {
        cexpr_test::EveryWay single;
        for (const std::string& text : texts) {
            const cexpr_test::Outcome out = single.Run(text);
            // The ways agree with each other on one thread, before the threads are compared.
            EXPECT_EQ(cexpr_test::Disagreements(out, cexpr_test::AsExpected(out)), "")
                << "text " << cexpr_test::Show(text.substr(0, 200));
            expected.push_back(cexpr_test::AsExpected(out));
        }
    }

    std::atomic<int> waiting{g_Threads};
    std::vector<WorkerReport> reports(g_Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < g_Threads; ++t) {
        threads.emplace_back([&, t] {
            // All threads start parsing together, so that their runs overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            WorkerReport& report = reports[t];
            // One runner reused for the whole thread, and a fresh one per round.
            cexpr_test::EveryWay reused;
            const std::size_t n = texts.size();
            for (int round = 0; round < g_Rounds; ++round) {
                cexpr_test::EveryWay fresh;
                // Each thread walks the texts from its own starting point and in its own
                // direction, so that different threads work on different texts at any moment.
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t k = (t % 2 == 0 ? i : n - 1 - i + n) % n;
                    const std::size_t index = (k + static_cast<std::size_t>(t) * 37) % n;
                    const bool useFresh = (i + static_cast<std::size_t>(round)) % 3 == 0;
                    cexpr_test::EveryWay& runner = useFresh ? fresh : reused;
                    const std::string problems =
                        cexpr_test::Disagreements(runner.Run(texts[index]), expected[index]);
                    if (!problems.empty() && report.mismatches++ == 0) {
                        report.first = cexpr_test::Show(texts[index].substr(0, 200)) + problems;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < g_Threads; ++t) {
        EXPECT_EQ(reports[t].mismatches, 0)
            << "thread " << t << ", first at text " << reports[t].first;
    }
}

} // namespace
