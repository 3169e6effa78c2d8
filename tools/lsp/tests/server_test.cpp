// The server in one process, message by message: hostile numbers and shapes in the protocol's
// fields, the diagnostics it publishes (and does not publish when an edit changes none), lines
// ended by a lone CR, and pull diagnostics.
//
// SPDX-License-Identifier: MIT
#include "json_read.h"
#include "server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cexpr_lsp::Json;

// A server and everything it sent, each message parsed.
class Harness {
public:
    // The server hands each message to this callback as a writer, which is run into text and
    // parsed into `sent`. The constructor then completes the initialize request, keeps its answer
    // in `init` and empties `sent`, so a test starts with nothing pending. `capabilities` is
    // pasted in as raw JSON, so malformed shapes reach the server.
    explicit Harness(const std::string& capabilities = "{}")
        : m_Server([this](const cexpr_lsp::BodyWriter& write) {
              const std::string body = cexpr_lsp::BodyText(write);
              // Every message is JSON, and the same text when it is written again.
              EXPECT_EQ(body, cexpr_lsp::BodyText(write));
              sent.push_back(Json::parse(body));
          }) {
        Send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":)" +
             capabilities + "}}");
        init = sent.back();
        sent.clear();
    }

    // Returns void because ASSERT_TRUE needs that. Text that cannot be read does not reach the
    // server. What the server sends in reply is in `sent` when Process() returns, as the tests
    // read it straight afterwards.
    void Send(const std::string& text) {
        Json message;
        ASSERT_TRUE(cexpr_lsp::ReadJson(text, message)) << text;
        m_Server.Process(std::move(message));
    }
    // The messages sent since the last call.
    std::vector<Json> Take() { return std::exchange(sent, {}); }

    // `version` is raw JSON, so a test can send 1e300, null or [1]; `text` goes through dump(),
    // which quotes it and escapes its line ends.
    void Open(const std::string& text, const std::string& version = "1") {
        Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
             R"({"uri":"file:///t.cexpr","languageId":"cexpr","version":)" +
             version + R"(,"text":)" + Json(text).dump() + "}}}");
    }
    // `changes` is a whole JSON array in raw form, for instance "[" + Edit(...) + "]".
    void Change(const std::string& changes, const std::string& version = "2") {
        Send(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)"
             R"({"uri":"file:///t.cexpr","version":)" +
             version + R"(},"contentChanges":)" + changes + "}}");
    }
    // The result or error of one request.
    Json Request(const std::string& method, const std::string& params) {
        Send(R"({"jsonrpc":"2.0","id":9,"method":")" + method + R"(","params":)" + params + "}");
        // Takes everything pending, so messages from earlier calls must have been taken first or
        // the count is no longer one.
        std::vector<Json> answers = Take();
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? Json() : answers.back();
    }

    Json init;
    std::vector<Json> sent;

private:
    // Declared after `init` and `sent`, so both exist before the server is built and outlive it;
    // its callback appends to `sent` through `this`.
    cexpr_lsp::Server m_Server;
};

const char* const kUri = R"({"uri":"file:///t.cexpr"})";

// One element of contentChanges, replacing columns `from` up to but not including `to` on a single
// line; equal columns insert.
std::string Edit(int line, int from, int to, const std::string& text) {
    return R"({"range":{"start":{"line":)" + std::to_string(line) + R"(,"character":)" +
           std::to_string(from) + R"(},"end":{"line":)" + std::to_string(line) +
           R"(,"character":)" + std::to_string(to) + R"(}},"text":)" + Json(text).dump() + "}";
}

// [line, start, end] of each diagnostic of a publishDiagnostics message.
std::vector<std::vector<int>> Places(const Json& published) {
    std::vector<std::vector<int>> places;
    for (const Json& d : published["params"]["diagnostics"]) {
        places.push_back({d["range"]["start"]["line"].get<int>(),
                          d["range"]["start"]["character"].get<int>(),
                          d["range"]["end"]["character"].get<int>()});
    }
    return places;
}

TEST(Server, VersionsThatAreNotProtocolIntegersAreReportedAndTheDocumentKept) {
    // None of these is an integer that a signed 32-bit field can hold: 2147483648 is one past the
    // largest, 1.5 has a fraction and the last three are not numbers.
    for (const char* version :
         {"1e300", "18446744073709551615", "-1e300", "2147483648", "1.5", "\"3\"", "null", "[1]"}) {
        SCOPED_TRACE(version);
        Harness server;
        server.Open("%%OBRA%% 1", version);
        const std::vector<Json> sent = server.Take();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0]["method"], "window/logMessage");
        EXPECT_NE(sent[0]["params"]["message"].get<std::string>().find("version"),
                  std::string::npos);
        // Published, without a version, and served afterwards.
        EXPECT_EQ(sent[1]["method"], "textDocument/publishDiagnostics");
        EXPECT_FALSE(sent[1]["params"].contains("version"));
        // "%%OBRA%% 1" has ten characters and the error is at its end, hence the empty range at
        // 10.
        EXPECT_EQ(Places(sent[1]), (std::vector<std::vector<int>>{{0, 10, 10}}));
        const Json symbols = server.Request("textDocument/documentSymbol",
                                            std::string("{\"textDocument\":") + kUri + "}");
        EXPECT_TRUE(symbols.contains("result")) << symbols;
    }
}

TEST(Server, IntegerFieldsOutOfRangeAreInvalidParams) {
    Harness server;
    server.Open("1 %%ADD%% 2");
    server.Take();
    for (const char* position :
         {R"({"line":1e300,"character":0})", R"({"line":0,"character":18446744073709551615})",
          R"({"line":-1,"character":0})", R"({"line":0,"character":2147483648})",
          R"({"line":0.5,"character":0})", R"({"line":"0","character":0})"}) {
        SCOPED_TRACE(position);
        const Json answer =
            server.Request("textDocument/hover", std::string("{\"textDocument\":") + kUri +
                                                     ",\"position\":" + position + "}");
        // -32602 is JSON-RPC's code for invalid params.
        EXPECT_EQ(answer["error"]["code"], -32602);
    }
    // Integral values of any JSON form, 2147483647 the largest.
    for (const char* position :
         {R"({"line":0,"character":1e0})", R"({"line":0,"character":2147483647})"}) {
        SCOPED_TRACE(position);
        const Json answer =
            server.Request("textDocument/hover", std::string("{\"textDocument\":") + kUri +
                                                     ",\"position\":" + position + "}");
        // 2147483647 lies far past the end of the line, yet it is in range as an integer and gets
        // a result; 1e0 is the integer 1.
        EXPECT_TRUE(answer.contains("result")) << answer;
    }
}

TEST(Server, MalformedCapabilitiesAreIgnored) {
    for (const char* capabilities :
         {R"({"general":[1]})", R"({"general":{"positionEncodings":"utf-8"}})",
          R"({"general":{"positionEncodings":[1,null,{"a":1}]}})", R"({"textDocument":7})",
          R"([1])", R"("none")"}) {
        SCOPED_TRACE(capabilities);
        Harness server(capabilities);
        ASSERT_TRUE(server.init.contains("result")) << server.init;
        // UTF-16 is the protocol's default, used when no usable list of encodings is offered.
        EXPECT_EQ(server.init["result"]["capabilities"]["positionEncoding"], "utf-16");
        server.Open("%%OBRA%%");
        EXPECT_EQ(server.Take().size(), 1u);
    }
    // The entry that is not a string is passed over and the next one still counts.
    Harness utf8(R"({"general":{"positionEncodings":[3,"utf-8"]}})");
    EXPECT_EQ(utf8.init["result"]["capabilities"]["positionEncoding"], "utf-8");
}

TEST(Server, MalformedChangesApplyUpToTheFirstBadOne) {
    Harness server;
    server.Open("1\n2\n3");
    server.Take();
    // The first change applies; the second has no range end; the third is not applied.
    server.Change("[" + Edit(0, 1, 1, " %%ADD%%") +
                  R"(,{"range":{"start":{"line":1,"character":0}},"text":"x"},)" +
                  Edit(2, 0, 1, "%%OBRA%%") + "]");
    const std::vector<Json> sent = server.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["method"], "window/logMessage");
    const std::string message = sent[0]["params"]["message"];
    EXPECT_NE(message.find("change 2 of 3"), std::string::npos) << message;
    EXPECT_EQ(Places(sent[1]), (std::vector<std::vector<int>>{{0, 9, 9}}));
}

TEST(Server, ALoneCarriageReturnEndsALine) {
    Harness server;
    server.Open("1 %%ADD%% 2\r%%x");
    const std::vector<Json> sent = server.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Places(sent[0]), (std::vector<std::vector<int>>{{1, 0, 3}}));
}

TEST(Server, DiagnosticsAreSentOnlyWhenTheyChange) {
    Harness server;
    server.Open("1 %%ADD%% 2\n%%OBRA%% 1\n3");
    server.Take();
    struct Step {
        const char* name;
        std::string change;
        bool sends;
    };
    const std::vector<Step> steps = {
        {"a good line stays good", Edit(0, 0, 1, "7"), false},
        {"an error line keeps its error at its place", Edit(1, 9, 10, "2"), false},
        {"a line after the last error", Edit(2, 1, 1, "\n4"), false},
        {"the error moves", Edit(1, 9, 10, "22"), true},
        {"a line before the error moves it down", Edit(0, 0, 0, "5\n"), true},
        {"the error goes", Edit(2, 11, 11, " %%CBRA%%"), true},
        {"nothing left to change", Edit(0, 0, 1, "6"), false},
        {"the whole text sent again", R"({"text":"8\n1 %%ADD%% 2\n%%OBRA%% 22 %%CBRA%%\n3\n4"})",
         false},
        {"the whole text sent with an error", R"({"text":"%%OBRA%%"})", true},
    };
    int version = 2;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        server.Change("[" + step.change + "]", std::to_string(version++));
        const std::vector<Json> sent = server.Take();
        ASSERT_EQ(sent.size(), step.sends ? 1u : 0u);
    }
}

TEST(Server, PullDiagnosticsReportUnchangedUntilAnEditChangesThem) {
    Harness server(R"({"textDocument":{"diagnostic":{}}})");
    server.Open("%%OBRA%% 1");
    EXPECT_TRUE(server.Take().empty()); // the client pulls: nothing is pushed
    // Left without its closing brace so that `pull` can add previousResultId.
    const std::string params = std::string("{\"textDocument\":") + kUri;
    const Json first = server.Request("textDocument/diagnostic", params + "}")["result"];
    EXPECT_EQ(first["kind"], "full");
    EXPECT_EQ(first["items"].size(), 1u);
    const std::string previous = first["resultId"];
    // `previous` stays the first result's id throughout, so both pulls ask about the same earlier
    // answer.
    const auto pull = [&] {
        return server.Request("textDocument/diagnostic",
                              params + ",\"previousResultId\":\"" + previous + "\"}")["result"];
    };
    EXPECT_EQ(pull()["kind"], "unchanged");
    // The space shifts the error from column 10 to 11, which is enough for a full report under a
    // new id.
    server.Change("[" + Edit(0, 0, 0, " ") + "]");
    EXPECT_TRUE(server.Take().empty());
    const Json moved = pull();
    EXPECT_EQ(moved["kind"], "full");
    EXPECT_NE(moved["resultId"], previous);
    EXPECT_EQ(moved["items"][0]["range"]["start"]["character"], 11);
}

} // namespace
