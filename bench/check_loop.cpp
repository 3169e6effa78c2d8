// The yardstick of the tool's benchmark (bench/run-tool): the lines of a file checked in a loop
// in memory, one C_Expr_ExpressionCheck per line, and, for comparison, the parse report's run
// that the tool itself makes per line (one report reused, the last token only kept). Prints the
// time per line and the throughput of one pass over all the lines, each the median of the passes.
//
//   cexpr_check_loop FILE [PASSES]
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "report/lines.h"
#include "report/parse_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        const std::string_view line =
            C_Expr_LineExpression(std::string_view(data).substr(start, end - start));
        if (!C_Expr_IsSkippedLine(line)) {
            lines.emplace_back(line);
        }
        start = end + 1;
    }
    return lines;
}

template <class Pass>
double MedianSeconds(int passes, Pass pass) {
    std::vector<double> seconds;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cexpr_check_loop FILE [PASSES]\n");
        return 2;
    }
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<std::string> lines = ReadLines(argv[1]);
    if (lines.empty()) {
        std::fprintf(stderr, "cexpr_check_loop: %s holds no line to check\n", argv[1]);
        return 2;
    }
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size() + 1;
    }
    long sink = 0;
    const double oneCall = MedianSeconds(passes, [&] {
        for (const std::string& line : lines) {
            sink += C_Expr_ExpressionCheck(line.c_str()).ErrorPos;
        }
    });
    C_Expr_ParseReport report;
    const double reported = MedianSeconds(passes, [&] {
        for (const std::string& line : lines) {
            C_Expr_ReportCheck(line, report, C_Expr_ReportTokens::LastOnly);
            sink += report.position;
        }
    });
    const double n = static_cast<double>(lines.size());
    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("%zu lines, %.1f MB (line ends included), median of %d passes\n", lines.size(),
                megabytes, passes);
    std::printf("ExpressionCheck %.1f ns/line %.1f MB/s\n", oneCall / n * 1e9, megabytes / oneCall);
    std::printf("ReportCheck %.1f ns/line %.1f MB/s\n", reported / n * 1e9, megabytes / reported);
    return sink == 42 ? 1 : 0;
}
