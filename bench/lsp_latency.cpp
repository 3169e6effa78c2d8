// The language server under load, in one process, from each message's text (read as the server
// reads it) to the last byte of what the server writes back: the didOpen of a document of
// 100000 lines (every line checked, the diagnostics written), 2000 didChange messages that each
// replace one random line with another good or bad one (publishing only when the diagnostics
// change), and completion, document symbols and full semantic tokens on that document. Then the
// same document in a workspace whose cexpr.json declares 10,000 names (the document's own and
// made-up ones), with one line in a hundred misspelling a name and one a value: its didOpen,
// the same didChange messages, and completion. Prints the median and the spread of each, and
// for the opens the thread's CPU time too.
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <time.h>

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

// Lines for the document checked against declarations: a misspelt name and value in every
// hundred lines besides the errors.
std::string DeclaredLine(std::size_t i) {
    if (i % 100 == 25) {
        return "%%LVF_sped%% %%GT%% 3 %%AND%% %%GBB_flag%% %%GT%% 0";
    }
    if (i % 100 == 75) {
        return "%%OBRA%% %%LBT_mode%% %%EQU%% %%atuo%% %%CBRA%% %%OR%% %%LBB_count%% %%GT%% 1";
    }
    return Line(i);
}

constexpr std::size_t kDeclaredNames = 10000;

// cexpr.json with the names the lines use and made-up ones of 6 to 20 bytes, to 10,000.
std::string Declarations() {
    Json variables{{"LVF_speed", {{"doc", "vehicle speed in km/h"}}},
                   {"GVF_offset", {{"doc", "offset"}}},
                   {"LBB_count", Json::object()},
                   {"GBB_flag", Json::object()},
                   {"LBT_mode", {{"doc", "drive mode"}, {"values", {"auto", "manual"}}}},
                   {"GBT_state", {{"values", {"idle", "busy", "off"}}}}};
    const char* const prefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_", "LBT_", "GBT_"};
    const char* const syllables[] = {"ra", "mo", "ti", "ve", "lun", "sek", "or", "pa"};
    std::mt19937 random(5);
    while (variables.size() < kDeclaredNames) {
        std::string name = prefixes[random() % 6];
        const std::size_t length = 2 + random() % 15;
        while (name.size() < 4 + length) {
            name += syllables[random() % 8];
        }
        variables[name] = {{"doc", "made up"}};
    }
    return Json{{"variables", variables}}.dump();
}

// The thread's CPU time, which other programs on a shared core disturb much less than the
// time on the clock.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

// One server and one document: its opens, its edits, and requests on it.
struct Run {
    std::size_t errors = 0;
    std::size_t findings = 0;
    std::size_t republished = 0;
    std::size_t bytesOut = 0;
    double megabytes = 0;
    std::vector<double> opens;
    std::vector<double> openCpu;
    std::vector<double> edits;
    std::vector<double> completions;
    std::vector<double> outlines;
    std::vector<double> highlights;
};

Run Measure(std::size_t lines, std::size_t changes, std::string (*line)(std::size_t),
            const Json& initialize, const std::string& uri, bool everything) {
    Run run;
    std::size_t published = 0;
    cexpr_lsp::Server server([&](const cexpr_lsp::BodyWriter& write) {
        const std::string body = cexpr_lsp::BodyText(write);
        run.bytesOut += body.size();
        if (body.rfind(R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics")", 0) == 0) {
            ++published;
        }
    });
    // One message from its text, as the server's loop reads it (taking the text), and what
    // the loop does when no other message waits (loading declarations files).
    double cpu = 0;
    const auto timed = [&](std::string text) {
        const double cpuStart = CpuMs();
        const Clock::time_point start = Clock::now();
        Json message;
        if (!cexpr_lsp::ReadJson(std::move(text), message)) {
            std::fprintf(stderr, "a message the benchmark made is not JSON\n");
            std::exit(1);
        }
        server.Process(std::move(message));
        server.Idle();
        const double wall = Ms(Clock::now() - start);
        cpu = CpuMs() - cpuStart;
        return wall;
    };
    timed(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", initialize}}
              .dump());
    timed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");

    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += line(i);
        text += '\n';
    }
    run.megabytes = static_cast<double>(text.size()) / 1e6;
    const std::string open =
        Json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "cexpr"}, {"version", 1}, {"text", text}}}}}}
            .dump();
    for (int k = 0; k < 5; ++k) {
        run.opens.push_back(timed(open));
        run.openCpu.push_back(cpu);
    }
    const cexpr_lsp::Document& document = *server.FindDocument(uri);
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        run.errors += document.State(i) == cexpr_lsp::LineState::Error ? 1 : 0;
        run.findings += document.Findings(i).size();
    }

    std::mt19937 random(1);
    const std::size_t publishedBefore = published;
    for (std::size_t k = 0; k < changes; ++k) {
        const long at = static_cast<long>(random() % lines);
        // Replace the line's content with another good or bad line, as a keystroke's edit would.
        const std::string replacement = line(static_cast<std::size_t>(random()));
        const auto length = static_cast<long>(server.FindDocument(uri)->Text(at).size());
        Json range{{"start", {{"line", at}, {"character", 0}}},
                   {"end", {{"line", at}, {"character", length}}}};
        Json params{{"textDocument", {{"uri", uri}, {"version", static_cast<long>(k) + 2}}},
                    {"contentChanges", Json::array({{{"range", range}, {"text", replacement}}})}};
        run.edits.push_back(timed(Json{
            {"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params", params}}.dump()));
    }
    run.republished = published - publishedBefore;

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
    for (int k = 0; k < 50; ++k) {
        run.completions.push_back(timed(completion));
        if (everything) {
            run.outlines.push_back(timed(symbols));
        }
    }
    for (int k = 0; k < 5 && everything; ++k) {
        run.highlights.push_back(timed(tokens));
    }
    return run;
}

void Print(const char* what, const std::vector<double>& times) {
    if (times.empty()) {
        return;
    }
    const Summary s = Summarise(times);
    std::printf("%s: median %.3f ms (min %.3f, max %.3f, p99 %.3f)\n", what, s.median, s.low,
                s.high, s.p99);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t changes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    if (lines == 0 || changes == 0) {
        std::fprintf(stderr, "usage: cexpr_lsp_bench [LINES [CHANGES]]\n");
        return 2;
    }

    const Run plain = Measure(lines, changes, Line, {{"capabilities", Json::object()}},
                              "file:///bench.cexpr", true);
    std::printf("document: %zu lines, %.1f MB, %zu lines with an error\n", lines, plain.megabytes,
                plain.errors);
    Print("didOpen to diagnostics, 5 opens", plain.opens);
    Print("  the thread's CPU time", plain.openCpu);
    std::printf("didChange of one line, %zu changes (%zu published diagnostics):\n", changes,
                plain.republished);
    Print("  to its answer", plain.edits);
    Print("completion after %%, 50 requests", plain.completions);
    Print("documentSymbol, 50 requests", plain.outlines);
    Print("semanticTokens/full, 5 requests", plain.highlights);
    std::printf("bytes written: %zu\n", plain.bytesOut);

    // The workspace's cexpr.json, in a folder of its own.
    std::string folder =
        (std::filesystem::temp_directory_path() / "cexpr-lsp-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::ofstream(std::filesystem::path(folder) / "cexpr.json") << Declarations();
    const Json workspace{{"capabilities", Json::object()}, {"rootUri", "file://" + folder}};
    const Run declared = Measure(lines, changes, DeclaredLine, workspace,
                                 "file://" + folder + "/bench.cexpr", false);
    std::filesystem::remove_all(folder);
    std::printf("\nwith %zu declared names: %zu lines with an error, %zu findings\n",
                kDeclaredNames, declared.errors, declared.findings);
    Print("didOpen to diagnostics, 5 opens", declared.opens);
    Print("  the thread's CPU time", declared.openCpu);
    std::printf("didChange of one line, %zu changes (%zu published diagnostics):\n", changes,
                declared.republished);
    Print("  to its answer", declared.edits);
    Print("completion after %%, 50 requests", declared.completions);
    return 0;
}
