// A server in this process for the tests of the cases of `cexpr test` (code lenses and
// diagnostics), answered message by message, and a temporary folder for their files.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_TESTS_CASES_HARNESS_H
#define CEXPR_LSP_TESTS_CASES_HARNESS_H

#include "json_read.h"
#include "server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace cexpr_lsp_test {

using cexpr_lsp::Json;

// The harness runs a language server inside the test process and hands each test the messages it
// sends. Harness feeds JSON text to the server, whose writer callback parses every outgoing body
// into the shared list sent; Notify and Request then take that list, so each call returns its own
// messages alone. Folder supplies real files on disk for the server to find and deletes them when
// it goes out of scope.
class Folder {
public:
    Folder() {
        char name[] = "/tmp/cexpr-cases-XXXXXX";
        m_Path = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(m_Path); }
    std::filesystem::path Write(const std::string& name, const std::string& content) const {
        const std::filesystem::path path = m_Path / name;
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the path is returned; binary mode keeps line breaks byte for byte.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

class Harness {
public:
    explicit Harness(const std::string& capabilities = "{}")
        : m_Server([this](const cexpr_lsp::BodyWriter& write) {
              sent.push_back(Json::parse(cexpr_lsp::BodyText(write)));
          }) {
        Send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":)" +
             capabilities + "}}");
        // The answer to initialize is taken as the last message sent; clearing the list keeps it
        // out of the first call's result.
        init = sent.back();
        sent.clear();
    }
    void Send(const std::string& text) {
        Json message;
        ASSERT_TRUE(cexpr_lsp::ReadJson(text, message)) << text;
        m_Server.Process(std::move(message));
    }
    void Open(const std::string& uri, const std::string& text) {
        Send(
            R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" +
            Json(uri).dump() + R"(,"languageId":"cexpr","version":1,"text":)" + Json(text).dump() +
            "}}}");
        sent.clear();
    }
    // A notification, and what the server sent for it.
    std::vector<Json> Notify(const std::string& method, const Json& params) {
        Send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
        return std::exchange(sent, {});
    }
    std::vector<Json> Request(const std::string& method, const Json& params) {
        Send(Json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", method}, {"params", params}}.dump());
        return std::exchange(sent, {});
    }

    Json init;
    std::vector<Json> sent;

private:
    // Declared after sent, so the list the callback writes to exists before the server and
    // outlives it.
    cexpr_lsp::Server m_Server;
};

} // namespace cexpr_lsp_test

#endif
