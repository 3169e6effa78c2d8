// The language server under load, in one process: the time from a didChange of one line in a
// document of 100000 lines to the diagnostics it publishes (the message parsed, the line checked,
// every diagnostic of the document written), and the throughput of the first, full check of that
// document from its didOpen. Prints the median, the 99th percentile and the worst of the changes.
//
// Usage: cexpr_lsp_bench [LINES [CHANGES]]
//
// SPDX-License-Identifier: MIT
#include "lsp/server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using cexpr_lsp::Json;

// Lines as people write them: mostly well formed, one in a hundred with an error.
const char* const kGood[] = {
    ("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% "
     "%%CBRA%%"),
    "%%LVF_speed%% %%MULT%% 2 %%ADD%% %%GVF_offset%% %%LE%% 100.5",
    "%%NOT%% %%OBRA%% %%GBT_state%% %%DIFF%% %%idle%% %%CBRA%%",
    "%%LBB_count%% %%MOD%% 7 %%EQU%% 0 %%OR%% %%GBB_flag%% %%GT%% 0",
};
const char* const kBad[] = {
    "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
    "%%LBT_mode%% %%EQU%% 1",
};

std::string Line(std::size_t i) {
    return i % 100 == 50 ? kBad[(i / 100) % 2] : kGood[i % 4];
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t changes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;

    std::size_t published = 0;
    std::size_t diagnostics = 0;
    std::size_t bytesOut = 0;
    cexpr_lsp::Server server([&](const std::string& body) {
        bytesOut += body.size();
        if (body.find("publishDiagnostics") != std::string::npos) {
            ++published;
        }
    });
    server.Process(Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));

    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += Line(i);
        text += '\n';
    }
    const std::string uri = "file:///bench.cexpr";
    const std::string open =
        Json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "cexpr"}, {"version", 1}, {"text", text}}}}}}
            .dump();
    const Clock::time_point openStart = Clock::now();
    server.Process(Json::parse(open));
    const double openMs = Ms(Clock::now() - openStart);
    for (const cexpr_lsp::Line& line : server.Find(uri)->Lines()) {
        diagnostics += line.check.state == cexpr_lsp::LineState::Error ? 1 : 0;
    }

    std::mt19937 random(1);
    std::vector<double> times;
    times.reserve(changes);
    for (std::size_t k = 0; k < changes; ++k) {
        const long line = static_cast<long>(random() % lines);
        // Replace the line's content with another good or bad line, as a keystroke's edit would.
        const std::string replacement = Line(static_cast<std::size_t>(random()));
        const long length = static_cast<long>(server.Find(uri)->Lines()[line].text.size());
        Json range{{"start", {{"line", line}, {"character", 0}}},
                   {"end", {{"line", line}, {"character", length}}}};
        Json params{{"textDocument", {{"uri", uri}, {"version", static_cast<long>(k) + 2}}},
                    {"contentChanges", Json::array({{{"range", range}, {"text", replacement}}})}};
        const std::string change = Json{
            {"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params", params}}.dump();
        const std::size_t before = published;
        const Clock::time_point start = Clock::now();
        server.Process(Json::parse(change));
        times.push_back(Ms(Clock::now() - start));
        if (published != before + 1) {
            std::fprintf(stderr, "no diagnostics after a change\n");
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    std::printf("document: %zu lines, %.1f MB, %zu lines with an error\n", lines, megabytes,
                diagnostics);
    std::printf("didOpen to diagnostics (full check): %.1f ms, %.1f MB/s, %.0f lines/ms\n", openMs,
                megabytes / (openMs / 1e3), static_cast<double>(lines) / openMs);
    std::printf("didChange of one line to diagnostics, %zu changes: median %.3f ms, p99 %.3f ms, "
                "max %.3f ms\n",
                changes, times[times.size() / 2], times[times.size() * 99 / 100], times.back());
    return 0;
}
