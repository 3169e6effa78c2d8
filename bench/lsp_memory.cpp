// The language server's memory on a big document: a child process runs the server (the
// library's RunLsp, or with --exec a `cexpr` binary's `cexpr lsp`) on pipes, and this process
// sends it a document of LINES lines of 19 bytes (half of them with an error, so the diagnostics
// are about five times the text), then one-character edits that change no diagnostic, an edit
// that moves every diagnostic, the whole text pasted over itself, full semantic tokens, document
// symbols and completion. After
// each step it reads the child's peak resident size (VmHWM) and prints it per byte of document,
// with the bytes the server wrote for the step. With --declared the server checks the document
// against a cexpr.json that declares LVF_x: every line with an error also uses the unknown
// LVF_y, so that half the lines have a finding too, with its suggestion.
//
// Usage: cexpr_lsp_memory [LINES] [--exec PATH-TO-CEXPR] [--declared]
//
// SPDX-License-Identifier: MIT
#include "lsp/server.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the child's messages as they come, keeping only the start of each body: enough to tell
// a response's id, never a whole answer.
class Responses {
public:
    explicit Responses(int fd) : m_Fd(fd), m_Thread([this] { Run(); }) {}
    ~Responses() { m_Thread.join(); }

    // Waits for the response with this id; returns the bytes read since the last call.
    std::size_t WaitFor(int id) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [&] { return m_LastId == id || m_Ended; });
        const std::size_t bytes = m_Bytes;
        m_Bytes = 0;
        return bytes;
    }

private:
    void Run() {
        std::string header;
        std::string start;
        std::size_t left = 0;
        bool inBody = false;
        char chunk[1 << 16];
        while (true) {
            const ssize_t n = ::read(m_Fd, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            for (ssize_t i = 0; i < n;) {
                if (!inBody) {
                    header += chunk[i++];
                    const std::size_t end = header.find("\r\n\r\n");
                    if (end != std::string::npos) {
                        left = std::strtoul(header.c_str() + header.find(':') + 1, nullptr, 10);
                        header.clear();
                        start.clear();
                        inBody = true;
                    }
                    continue;
                }
                const std::size_t take =
                    std::min<std::size_t>(left, static_cast<std::size_t>(n - i));
                if (start.size() < 64) {
                    start.append(chunk + i, std::min<std::size_t>(take, 64 - start.size()));
                }
                i += static_cast<ssize_t>(take);
                left -= take;
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Bytes += take;
                if (left == 0) {
                    inBody = false;
                    const std::size_t at = start.find("\"id\":");
                    if (at != std::string::npos && start.find("\"method\"") == std::string::npos) {
                        m_LastId = std::atoi(start.c_str() + at + 5);
                        m_Done.notify_all();
                    }
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        m_Done.notify_all();
    }

    int m_Fd;
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    int m_LastId = -1;
    bool m_Ended = false;
    std::size_t m_Bytes = 0;
    std::thread m_Thread;
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A size from the child's status, in bytes: VmHWM (the peak resident size) or VmRSS.
std::size_t Status(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtoul(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
        }
    }
    return 0;
}

std::size_t PeakRss(pid_t pid) {
    return Status(pid, "VmHWM:");
}

} // namespace

int main(int argc, char** argv) {
    std::size_t lines = 1000000;
    const char* exec = nullptr;
    bool declared = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exec") == 0 && i + 1 < argc) {
            exec = argv[++i];
        } else if (std::strcmp(argv[i], "--declared") == 0) {
            declared = true;
        } else {
            lines = std::strtoul(argv[i], nullptr, 10);
        }
    }
    if (lines < 2) {
        std::fprintf(stderr,
                     "usage: cexpr_lsp_memory [LINES] [--exec PATH-TO-CEXPR] [--declared]\n");
        return 2;
    }

    // The child first, before this process holds anything large that it would inherit.
    int toServer[2];
    int fromServer[2];
    if (pipe(toServer) != 0 || pipe(fromServer) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(toServer[0], STDIN_FILENO);
        dup2(fromServer[1], STDOUT_FILENO);
        close(toServer[1]);
        close(fromServer[0]);
        if (exec != nullptr) {
            execl(exec, exec, "lsp", static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(cexpr_lsp::RunLsp());
    }
    close(toServer[0]);
    close(fromServer[1]);
    Responses responses(fromServer[0]);
    const int out = toServer[1];

    int id = 0;
    const auto request = [&](const std::string& method, const std::string& params) {
        ++id;
        WriteAll(out, Frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" +
                            method + R"(","params":)" + params + "}"));
        return responses.WaitFor(id);
    };
    const std::string doc = R"({"uri":"file:///big.cexpr"})";
    const auto step = [&](const char* what, double documentBytes, std::size_t written, double ms) {
        const std::size_t peak = PeakRss(child);
        const std::size_t now = Status(child, "VmRSS:");
        std::printf("%-38s peak %6.1f MB = %4.2f bytes per byte (now %6.1f MB); wrote %7.1f MB "
                    "in %7.1f ms\n",
                    what, static_cast<double>(peak) / 1e6,
                    static_cast<double>(peak) / documentBytes, static_cast<double>(now) / 1e6,
                    static_cast<double>(written) / 1e6, ms);
    };

    std::string initialize = R"({"capabilities":{}})";
    std::string folder;
    if (declared) {
        folder = (std::filesystem::temp_directory_path() / "cexpr-lsp-memory-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        const std::string file = folder + "/cexpr.json";
        std::ofstream(file) << R"({"variables": {"LVF_x": {"doc": "x"}}})";
        initialize =
            R"({"capabilities":{},"initializationOptions":{"variables":")" + file + R"("}})";
    }
    Clock::time_point start = Clock::now();
    std::size_t written = request("initialize", initialize);
    const std::size_t baseline = PeakRss(child);
    std::printf("server alone: peak %.1f MB\n", static_cast<double>(baseline) / 1e6);

    std::string text;
    text.reserve(lines * 19);
    for (std::size_t i = 0; i < lines; ++i) {
        text += i % 2 == 0 ? "%%LVF_x%% %%GT%% 1\n" : "%%OBRA%% %%LVF_y%%\n";
    }
    const double bytes = static_cast<double>(text.size());
    std::printf("document: %zu lines, %.1f MB, %zu lines with an error\n", lines, bytes / 1e6,
                lines / 2);
    // The text as a JSON string's content: only its line breaks need escaping.
    std::string escaped;
    escaped.reserve(text.size() + lines);
    for (const char c : text) {
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    std::string().swap(text);
    start = Clock::now();
    WriteAll(out, Frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":)"
                        R"({"textDocument":{"uri":"file:///big.cexpr","languageId":"cexpr",)"
                        R"("version":1,"text":")" +
                        escaped + "\"}}}"));
    written = request("textDocument/hover",
                      "{\"textDocument\":" + doc + R"(,"position":{"line":0,"character":0}})");
    step("didOpen, its diagnostics published", bytes, written,
         std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    // One-character edits of good lines that change no diagnostic.
    start = Clock::now();
    for (int k = 0; k < 20; ++k) {
        const std::string line = std::to_string((lines / 20) * k & ~std::size_t{1});
        WriteAll(out,
                 Frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)"
                       R"({"textDocument":{"uri":"file:///big.cexpr","version":)" +
                       std::to_string(k + 2) +
                       R"(},"contentChanges":[{"range":{"start":)"
                       R"({"line":)" +
                       line + R"(,"character":17},"end":{"line":)" + line +
                       R"(,"character":18}},"text":")" + std::to_string(k % 9 + 1) + R"("}]}})"));
    }
    written = request("textDocument/hover",
                      "{\"textDocument\":" + doc + R"(,"position":{"line":0,"character":0}})");
    step("20 edits that change no diagnostic", bytes, written,
         std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    // The whole text replaced by itself through a range, as an editor's select-all and paste.
    start = Clock::now();
    WriteAll(out,
             Frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)"
                   R"({"textDocument":{"uri":"file:///big.cexpr","version":99},)"
                   R"("contentChanges":[{"range":{"start":{"line":0,"character":0},)"
                   R"("end":{"line":)" +
                   std::to_string(lines) + R"(,"character":0}},"text":")" + escaped + "\"}]}}"));
    written = request("textDocument/hover",
                      "{\"textDocument\":" + doc + R"(,"position":{"line":0,"character":0}})");
    step("the whole text pasted over itself", bytes, written,
         std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    // A line at the top moves every diagnostic down.
    start = Clock::now();
    WriteAll(out, Frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)"
                        R"({"textDocument":{"uri":"file:///big.cexpr","version":100},)"
                        R"("contentChanges":[{"range":{"start":{"line":0,"character":0},)"
                        R"("end":{"line":0,"character":0}},"text":"1\n"}]}})"));
    written = request("textDocument/hover",
                      "{\"textDocument\":" + doc + R"(,"position":{"line":0,"character":0}})");
    step("an edit that moves every diagnostic", bytes, written,
         std::chrono::duration<double, std::milli>(Clock::now() - start).count());

    const auto timedRequest = [&](const char* what, const std::string& method,
                                  const std::string& params) {
        const Clock::time_point begin = Clock::now();
        const std::size_t n = request(method, params);
        step(what, bytes, n,
             std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    };
    timedRequest("semanticTokens/full", "textDocument/semanticTokens/full",
                 "{\"textDocument\":" + doc + "}");
    timedRequest("documentSymbol", "textDocument/documentSymbol", "{\"textDocument\":" + doc + "}");
    timedRequest("completion", "textDocument/completion",
                 "{\"textDocument\":" + doc + R"(,"position":{"line":1,"character":2}})");

    request("shutdown", "null");
    if (!folder.empty()) {
        std::filesystem::remove_all(folder);
    }
    WriteAll(out, Frame(R"({"jsonrpc":"2.0","method":"exit"})"));
    close(out);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
