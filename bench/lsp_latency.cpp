// The language server under load, in one process, from each message's text (read as the server
// reads it) to the last byte of what the server writes back: the didOpen of a document of
// 100000 lines (every line checked, the diagnostics written), 2000 didChange messages that each
// replace one random line with another good or bad one (publishing only when the diagnostics
// change), and completion, document symbols and full semantic tokens on that document. Then the
// same document in a workspace whose cexpr.json declares 10,000 names (the document's own and
// made-up ones), with one line in a hundred misspelling a name and one a value: its didOpen,
// the same didChange messages, and completion. The opens of the two documents alternate. Prints
// the median and the spread of each, and of the ratio of each open with declarations to the open
// without them just before it. Last, the cases of `cexpr test` as diagnostics at the size of
// cases file that opening and saving still run (just under 1 MiB, some cases failing): the
// didOpen and the didSave of its expressions file, and the didOpen of the cases file itself.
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
#include <utility>
#include <vector>

#include <stdlib.h>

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
class Session {
public:
    Session(const Json& initialize, std::string uri, std::size_t lines,
            std::string (*line)(std::size_t))
        : m_Uri(std::move(uri)), m_Lines(lines), m_Line(line),
          m_Server([this](const cexpr_lsp::BodyWriter& write) {
              const std::string body = cexpr_lsp::BodyText(write);
              bytesOut += body.size();
              if (body.rfind(R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics")", 0) ==
                  0) {
                  ++m_Published;
              }
          }) {
        Timed(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", initialize}}
                  .dump());
        Timed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) {
            text += line(i);
            text += '\n';
        }
        megabytes = static_cast<double>(text.size()) / 1e6;
        m_Open =
            Json{{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params",
                  {{"textDocument",
                    {{"uri", m_Uri}, {"languageId", "cexpr"}, {"version", 1}, {"text", text}}}}}}
                .dump();
    }

    void Open() { opens.push_back(Timed(m_Open)); }

    // The edits and the requests, after the opens.
    void Rest(std::size_t changes, bool everything) {
        const cexpr_lsp::Document& document = *m_Server.FindDocument(m_Uri);
        for (std::size_t i = 0; i < document.LineCount(); ++i) {
            errors += document.State(i) == cexpr_lsp::LineState::Error ? 1 : 0;
            findings += document.Findings(i).size();
        }
        std::mt19937 random(1);
        const std::size_t publishedBefore = m_Published;
        for (std::size_t k = 0; k < changes; ++k) {
            const long at = static_cast<long>(random() % m_Lines);
            // Replace the line's content with another good or bad line, as a keystroke's edit
            // would.
            const std::string replacement = m_Line(static_cast<std::size_t>(random()));
            const auto length = static_cast<long>(m_Server.FindDocument(m_Uri)->Text(at).size());
            Json range{{"start", {{"line", at}, {"character", 0}}},
                       {"end", {{"line", at}, {"character", length}}}};
            Json params{
                {"textDocument", {{"uri", m_Uri}, {"version", static_cast<long>(k) + 2}}},
                {"contentChanges", Json::array({{{"range", range}, {"text", replacement}}})}};
            edits.push_back(Timed(Json{
                {"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params", params}}.dump()));
        }
        republished = m_Published - publishedBefore;

        // Requests at a word's delimiter on a line in the middle, and over the whole document.
        const auto request = [&](int id, const char* method, const Json& extra) {
            Json params{{"textDocument", {{"uri", m_Uri}}}};
            params.update(extra);
            return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}
                .dump();
        };
        const long middle = static_cast<long>(m_Lines / 2);
        const std::string completion = request(
            2, "textDocument/completion", {{"position", {{"line", middle}, {"character", 2}}}});
        const std::string symbols = request(3, "textDocument/documentSymbol", Json::object());
        const std::string tokens = request(4, "textDocument/semanticTokens/full", Json::object());
        for (int k = 0; k < 50; ++k) {
            completions.push_back(Timed(completion));
            if (everything) {
                outlines.push_back(Timed(symbols));
            }
        }
        for (int k = 0; k < 5 && everything; ++k) {
            highlights.push_back(Timed(tokens));
        }
    }

    std::size_t errors = 0;
    std::size_t findings = 0;
    std::size_t republished = 0;
    std::size_t bytesOut = 0;
    double megabytes = 0;
    std::vector<double> opens;
    std::vector<double> edits;
    std::vector<double> completions;
    std::vector<double> outlines;
    std::vector<double> highlights;

private:
    // One message from its text, as the server's loop reads it (taking the text), and what the
    // loop does when no other message waits (loading declarations files).
    double Timed(std::string text) {
        const Clock::time_point start = Clock::now();
        Json message;
        if (!cexpr_lsp::ReadJson(std::move(text), message)) {
            std::fprintf(stderr, "a message the benchmark made is not JSON\n");
            std::exit(1);
        }
        m_Server.Process(std::move(message));
        m_Server.Idle();
        return Ms(Clock::now() - start);
    }

    std::string m_Uri;
    std::size_t m_Lines;
    std::string (*m_Line)(std::size_t);
    std::size_t m_Published = 0;
    std::string m_Open;
    cexpr_lsp::Server m_Server;
};

void Print(const char* what, const std::vector<double>& times) {
    if (times.empty()) {
        return;
    }
    const Summary s = Summarise(times);
    std::printf("%s: median %.3f ms (min %.3f, max %.3f, p99 %.3f)\n", what, s.median, s.low,
                s.high, s.p99);
}

// A message from its text, handled as the server's loop handles it.
double TimedMessage(cexpr_lsp::Server& server, std::string text) {
    const Clock::time_point start = Clock::now();
    Json message;
    if (!cexpr_lsp::ReadJson(std::move(text), message)) {
        std::fprintf(stderr, "a message the benchmark made is not JSON\n");
        std::exit(1);
    }
    server.Process(std::move(message));
    server.Idle();
    return Ms(Clock::now() - start);
}

void CasesRuns(const std::filesystem::path& folder) {
    constexpr std::size_t kExpressionLines = 1000;
    std::string expressions;
    for (std::size_t i = 0; i < kExpressionLines; ++i) {
        expressions += Line(i) + "\n";
    }
    std::ofstream(folder / "cases.txt", std::ios::binary) << expressions;
    // Each case gives every variable the lines use and expects true, which some lines do not give.
    std::string cases = "{\"cases\": [";
    std::size_t count = 0;
    const std::size_t limit = cexpr_lsp::kMaxCasesBytes - 1000;
    while (cases.size() < limit) {
        const std::size_t line = count % kExpressionLines;
        const bool speed = count % 3 != 0;
        const Json variables{{"LVF_speed", speed ? 5 : 1},
                             {"LBT_mode", count % 2 == 0 ? "auto" : "manual"},
                             {"GVF_offset", 1},
                             {"LBB_count", static_cast<int>(count % 9)},
                             {"GBB_flag", 0},
                             {"GBT_state", "idle"}};
        Json c{{"name", "case " + std::to_string(count)},
               {"file", "cases.txt"},
               {"line", line + 1},
               {"variables", variables},
               {"expect", true}};
        cases += (count == 0 ? "" : ",\n") + c.dump();
        ++count;
    }
    cases += "]}";
    std::ofstream(folder / "cases.cases.json", std::ios::binary) << cases;

    std::size_t published = 0;
    std::size_t failed = 0;
    cexpr_lsp::Server server([&](const cexpr_lsp::BodyWriter& write) {
        const std::string body = cexpr_lsp::BodyText(write);
        if (body.find("textDocument/publishDiagnostics") != std::string::npos) {
            ++published;
            for (std::size_t at = body.find("\"cexpr test\""); at != std::string::npos;
                 at = body.find("\"cexpr test\"", at + 1)) {
                ++failed;
            }
        }
    });
    TimedMessage(server,
                 R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
    const std::string uri = "file://" + (folder / "cases.txt").string();
    const std::string casesUri = "file://" + (folder / "cases.cases.json").string();
    const std::string open =
        Json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", uri}, {"languageId", "cexpr"}, {"version", 1}, {"text", expressions}}}}}}
            .dump();
    const std::string save = Json{{"jsonrpc", "2.0"},
                                  {"method", "textDocument/didSave"},
                                  {"params", {{"textDocument", {{"uri", uri}}}}}}
                                 .dump();
    const std::string openCases =
        Json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", casesUri}, {"languageId", "json"}, {"version", 1}, {"text", cases}}}}}}
            .dump();
    std::vector<double> opens;
    std::vector<double> saves;
    std::vector<double> casesOpens;
    std::size_t shown = 0;
    for (int k = 0; k < 9; ++k) {
        failed = 0;
        opens.push_back(TimedMessage(server, open));
        shown = failed;
        saves.push_back(TimedMessage(server, save));
        casesOpens.push_back(TimedMessage(server, openCases));
    }
    std::printf("\ncases: %zu in a file of %zu bytes, naming %zu lines; %zu diagnostics of "
                "the cases shown on opening\n",
                count, cases.size(), kExpressionLines, shown);
    Print("didOpen of the expressions file to its diagnostics, 9 opens", opens);
    Print("didSave of the expressions file, 9 saves", saves);
    Print("didOpen of the cases file, 9 opens", casesOpens);
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t changes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    if (lines == 0 || changes == 0) {
        std::fprintf(stderr, "usage: cexpr_lsp_bench [LINES [CHANGES]]\n");
        return 2;
    }

    // The workspace's cexpr.json, in a folder of its own.
    std::string folder =
        (std::filesystem::temp_directory_path() / "cexpr-lsp-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::ofstream(std::filesystem::path(folder) / "cexpr.json") << Declarations();
    Session plain({{"capabilities", Json::object()}}, "file:///bench.cexpr", lines, Line);
    Session declared({{"capabilities", Json::object()}, {"rootUri", "file://" + folder}},
                     "file://" + folder + "/bench.cexpr", lines, DeclaredLine);
    // The opens of the two in turn, so that both see the same load of a shared machine.
    std::vector<double> ratios;
    for (int k = 0; k < 9; ++k) {
        plain.Open();
        declared.Open();
        ratios.push_back(declared.opens.back() / plain.opens.back());
    }
    plain.Rest(changes, true);
    declared.Rest(changes, false);

    std::printf("document: %zu lines, %.1f MB, %zu lines with an error\n", lines, plain.megabytes,
                plain.errors);
    Print("didOpen to diagnostics, 9 opens", plain.opens);
    std::printf("didChange of one line, %zu changes (%zu published diagnostics):\n", changes,
                plain.republished);
    Print("  to its answer", plain.edits);
    Print("completion after %%, 50 requests", plain.completions);
    Print("documentSymbol, 50 requests", plain.outlines);
    Print("semanticTokens/full, 5 requests", plain.highlights);
    std::printf("bytes written: %zu\n", plain.bytesOut);

    std::printf("\nwith %zu declared names: %zu lines with an error, %zu findings\n",
                kDeclaredNames, declared.errors, declared.findings);
    Print("didOpen to diagnostics, 9 opens", declared.opens);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  against the open without declarations just before it: median %.2f (%.2f to "
                "%.2f)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
    std::printf("didChange of one line, %zu changes (%zu published diagnostics):\n", changes,
                declared.republished);
    Print("  to its answer", declared.edits);
    Print("completion after %%, 50 requests", declared.completions);

    CasesRuns(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
