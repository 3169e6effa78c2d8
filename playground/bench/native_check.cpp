// The native side of the playground's benchmark: writes the corpus's short and medium texts to a
// file, one a line after the class's name line ("# short"), for the node side to read, then
// times the native checks of the same texts and prints the figures as one JSON object: for each
// class, nanoseconds a text for the one-call record check and for the parse report with every
// token kept, which is the work the module's check does before its result is decoded.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "corpus.h"
#include "report/parse_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

volatile int g_Sink;

// The fastest of fifteen rounds of the time a text, each round running all texts until it lasts
// 0.1 s: on a shared machine, the round least disturbed by other work.
template <class F>
double NanosecondsPerText(const std::vector<std::string>& texts, F check) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> rounds;
    for (int round = 0; round < 15; ++round) {
        long runs = 0;
        const Clock::time_point start = Clock::now();
        Clock::duration spent{};
        do {
            for (const std::string& text : texts) {
                check(text);
            }
            runs += static_cast<long>(texts.size());
            spent = Clock::now() - start;
        } while (spent < std::chrono::milliseconds(100));
        rounds.push_back(std::chrono::duration<double, std::nano>(spent).count() /
                         static_cast<double>(runs));
    }
    return *std::min_element(rounds.begin(), rounds.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TEXTS_FILE\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    std::printf("{");
    const char* separator = "";
    C_Expr_ParseReport report;
    for (const cexpr_bench::TextClass& c : cexpr_bench::MakeCorpus()) {
        if (c.name != "short" && c.name != "medium") {
            continue;
        }
        out << "# " << c.name << '\n';
        for (const std::string& text : c.texts) {
            out << text << '\n';
        }
        const double record = NanosecondsPerText(c.texts, [](const std::string& text) {
            g_Sink = C_Expr_ExpressionCheck(text.c_str()).ErrorPos;
        });
        const double full = NanosecondsPerText(c.texts, [&report](const std::string& text) {
            C_Expr_ReportCheck(text, report);
            g_Sink = static_cast<int>(report.tokens.size());
        });
        std::printf("%s\"%s\":{\"texts\":%zu,\"tokens\":%zu,\"record_ns\":%.1f,\"report_ns\":%.1f}",
                    separator, c.name.c_str(), c.texts.size(), c.tokens, record, full);
        separator = ",";
    }
    std::printf("}\n");
    return out ? 0 : 1;
}
