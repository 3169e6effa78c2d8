// The language server under load, in one process, from each message's text (read as the server
// reads it) to the last byte of what the server writes back: the didOpen of a document of
// 100000 lines (every line checked, the diagnostics written), 2000 didChange messages that each
// replace one random line with another good or bad one (publishing only when the diagnostics
// change), and completion, document symbols and full semantic tokens on that document. Prints
// the median and the spread of each.
//
// Usage: cexpr_lsp_bench [LINES [CHANGES]]
//
// SPDX-License-Identifier: MIT
#include "lsp/json_read.h"
#include "lsp/server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

struct Summary {
    double median;
    double low;
    double high;
    double p99;
};

Summary Summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back(), times[times.size() * 99 / 100]};
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t changes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    if (lines == 0 || changes == 0) {
        std::fprintf(stderr, "usage: cexpr_lsp_bench [LINES [CHANGES]]\n");
        return 2;
    }

    std::size_t published = 0;
    std::size_t bytesOut = 0;
    cexpr_lsp::Server server([&](const cexpr_lsp::BodyWriter& write) {
        const std::string body = cexpr_lsp::BodyText(write);
        bytesOut += body.size();
        if (body.rfind(R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics")", 0) == 0) {
            ++published;
        }
    });
    // One message from its text, as the server's loop reads it (taking the text).
    const auto timed = [&](std::string text) {
        const Clock::time_point start = Clock::now();
        Json message;
        if (!cexpr_lsp::ReadJson(std::move(text), message)) {
            std::fprintf(stderr, "a message the benchmark made is not JSON\n");
            std::exit(1);
        }
        server.Process(std::move(message));
        return Ms(Clock::now() - start);
    };
    const auto send = [&](const std::string& text) { timed(text); };
    send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");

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
    std::vector<double> opens;
    for (int k = 0; k < 5; ++k) {
        opens.push_back(timed(open));
    }
    std::size_t errors = 0;
    const cexpr_lsp::Document& document = *server.FindDocument(uri);
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        errors += document.State(i) == cexpr_lsp::LineState::Error ? 1 : 0;
    }

    std::mt19937 random(1);
    std::vector<double> edits;
    const std::size_t publishedBefore = published;
    for (std::size_t k = 0; k < changes; ++k) {
        const long line = static_cast<long>(random() % lines);
        // Replace the line's content with another good or bad line, as a keystroke's edit would.
        const std::string replacement = Line(static_cast<std::size_t>(random()));
        const auto length = static_cast<long>(server.FindDocument(uri)->Text(line).size());
        Json range{{"start", {{"line", line}, {"character", 0}}},
                   {"end", {{"line", line}, {"character", length}}}};
        Json params{{"textDocument", {{"uri", uri}, {"version", static_cast<long>(k) + 2}}},
                    {"contentChanges", Json::array({{{"range", range}, {"text", replacement}}})}};
        edits.push_back(timed(Json{
            {"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params", params}}.dump()));
    }
    const std::size_t republished = published - publishedBefore;

    // Requests at a word's delimiter on a line in the middle, and over the whole document.
    const auto request = [&](int id, const char* method, const Json& extra) {
        Json params{{"textDocument", {{"uri", uri}}}};
        params.update(extra);
        return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
    };
    const long middle = static_cast<long>(lines / 2);
    const std::string completion =
        request(2, "textDocument/completion", {{"position", {{"line", middle}, {"character", 2}}}});
    const std::string symbols = request(3, "textDocument/documentSymbol", Json::object());
    const std::string tokens = request(4, "textDocument/semanticTokens/full", Json::object());
    std::vector<double> completions;
    std::vector<double> outlines;
    std::vector<double> highlights;
    for (int k = 0; k < 50; ++k) {
        completions.push_back(timed(completion));
        outlines.push_back(timed(symbols));
    }
    for (int k = 0; k < 5; ++k) {
        highlights.push_back(timed(tokens));
    }

    const double megabytes = static_cast<double>(text.size()) / 1e6;
    const auto print = [](const char* what, const Summary& s) {
        std::printf("%s: median %.3f ms (min %.3f, max %.3f, p99 %.3f)\n", what, s.median, s.low,
                    s.high, s.p99);
    };
    std::printf("document: %zu lines, %.1f MB, %zu lines with an error\n", lines, megabytes,
                errors);
    print("didOpen to diagnostics, 5 opens", Summarise(opens));
    std::printf("didChange of one line, %zu changes (%zu published diagnostics):\n", changes,
                republished);
    print("  to its answer", Summarise(edits));
    print("completion after %%, 50 requests", Summarise(completions));
    print("documentSymbol, 50 requests", Summarise(outlines));
    print("semanticTokens/full, 5 requests", Summarise(highlights));
    std::printf("bytes written: %zu\n", bytesOut);
    return 0;
}
