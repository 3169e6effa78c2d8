// Failed cases of `cexpr test` as diagnostics: on the expressions file's line and on the cases
// file, merged with the document's own, replaced by each run (on opening, on saving, by the
// command), and bounded: a cases file past the size an automatic run reads, more failures than
// are shown.
//
// SPDX-License-Identifier: MIT
#include "cases_harness.h"
#include "uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cexpr_lsp::Json;
using cexpr_lsp_test::Folder;
using cexpr_lsp_test::Harness;

const char* const kExpressions =
    "%%LVF_s%% %%GT%% 3 %%AND%% %%LVF_t%% %%LT%% 2\n# note\n%%OBRA%% 1\n";

// Case 1 passes, 2 fails on line 1, 3 names a comment, 4 (its own expression) fails, 5 has an
// unknown member.
const char* const kCases = R"({"cases": [
  {"name": "fast", "file": "conditions.txt", "line": 1, "variables": {"LVF_s": 5, "LVF_t": 1}, "expect": true},
  {"name": "slow", "file": "conditions.txt", "line": 1, "variables": {"LVF_s": 1, "LVF_t": 1},
   "expect": true},
  {"file": "conditions.txt", "line": 2, "expect": 1},
  {"name": "sum", "expression": "1 %%ADD%% 2", "expect": 4},
  {"file": "conditions.txt", "line": 3, "expect": 1, "extra": 2}
]})";

// What `cexpr test` prints for case 2: its expectation and result, and the verdict's clause.
const char* const kSlow = "slow: expected true, got false\n"
                          "false: the left operand of %%AND%% (column 20) is false";

// [line, character, end line, end character, severity, source, message] of each diagnostic.
Json Brief(const Json& diagnostics) {
    Json out = Json::array();
    for (const Json& d : diagnostics) {
        out.push_back({d["range"]["start"]["line"], d["range"]["start"]["character"],
                       d["range"]["end"]["line"], d["range"]["end"]["character"], d["severity"],
                       d["source"], d["message"]});
    }
    return out;
}

// The diagnostics published for `uri` among the messages, or null when none were.
Json PublishedFor(const std::vector<Json>& sent, const std::string& uri) {
    Json found;
    for (const Json& m : sent) {
        if (m.value("method", "") == "textDocument/publishDiagnostics" &&
            m["params"]["uri"] == uri) {
            found = m["params"]["diagnostics"];
        }
    }
    return found;
}

Json OpenParams(const std::string& uri, const std::string& languageId, const std::string& text) {
    return {{"textDocument",
             {{"uri", uri}, {"languageId", languageId}, {"version", 1}, {"text", text}}}};
}

struct Files {
    Folder folder;
    std::string expressions;
    std::string cases;
    std::string casesPath;
    explicit Files(const std::string& casesText) {
        folder.Write("conditions.txt", kExpressions);
        casesPath = folder.Write("conditions.cases.json", casesText).string();
        expressions = cexpr_lsp::UriOfPath(folder.Path() / "conditions.txt");
        cases = cexpr_lsp::UriOfPath(casesPath);
    }
};

TEST(CaseDiagnostics, FailuresOnTheirLinesAndTheCasesFileWithTheDocumentsOwn) {
    Files f(kCases);
    Harness h;
    EXPECT_EQ(h.init["result"]["capabilities"]["textDocumentSync"]["save"],
              Json::parse(R"({"includeText": false})"));
    const std::vector<Json> opened =
        h.Notify("textDocument/didOpen", OpenParams(f.expressions, "cexpr", kExpressions));
    // The document's syntax error stays, the failed case after it, on the whole of line 1.
    const Json onExpressions = PublishedFor(opened, f.expressions);
    ASSERT_EQ(onExpressions.size(), 2U) << onExpressions.dump();
    EXPECT_EQ(onExpressions[0]["source"], "cexpr");
    EXPECT_EQ(onExpressions[0]["range"]["start"]["line"], 2);
    EXPECT_EQ(Brief(Json::array({onExpressions[1]})),
              Json::array({{0, 0, 0, 45, 1, "cexpr test", kSlow}}));
    // The run of this file's cases reads the cases file whole: its problems, and its cases of
    // this file that could not run, at their places, in their order. Its own expression is not
    // run.
    const std::string comment = "case 3: line 2 of " +
                                (f.folder.Path() / "conditions.txt").string() +
                                " is blank or a comment, not an expression";
    const std::string extra = "case 5: unknown member \"extra\" (a case has \"name\", "
                              "\"description\", \"expression\", \"file\", \"line\", "
                              "\"variables\" and \"expect\")";
    EXPECT_EQ(Brief(PublishedFor(opened, f.cases)),
              Json::array({{4, 2, 4, 3, 1, "cexpr test", comment},
                           {6, 53, 6, 54, 1, "cexpr test", extra}}));

    // Opened, the cases file runs whole: its own expression's failure too, at the case's '{'.
    const std::vector<Json> casesOpened =
        h.Notify("textDocument/didOpen", OpenParams(f.cases, "json", kCases));
    EXPECT_TRUE(PublishedFor(casesOpened, f.expressions).is_null());
    const Json onCases = PublishedFor(casesOpened, f.cases);
    ASSERT_EQ(onCases.size(), 3U) << onCases.dump();
    EXPECT_EQ(Brief(Json::array({onCases[1]})),
              Json::parse(R"([[5, 2, 5, 3, 1, "cexpr test", "sum: expected 4, got 3"]])"));

    // Fixed in the editor and saved: the failure goes, the syntax error stays.
    h.Notify("textDocument/didChange", {{"textDocument", {{"uri", f.expressions}, {"version", 2}}},
                                        {"contentChanges",
                                         {{{"range",
                                            {{"start", {{"line", 0}, {"character", 17}}},
                                             {"end", {{"line", 0}, {"character", 18}}}}},
                                           {"text", "0"}}}}});
    const std::vector<Json> saved =
        h.Notify("textDocument/didSave", {{"textDocument", {{"uri", f.expressions}}}});
    const Json fixed = PublishedFor(saved, f.expressions);
    ASSERT_EQ(fixed.size(), 1U) << fixed.dump();
    EXPECT_EQ(fixed[0]["source"], "cexpr");
    EXPECT_TRUE(PublishedFor(saved, f.cases).is_null());

    // Broken again and run by the command: back, as the command's summary says.
    h.Notify("textDocument/didChange", {{"textDocument", {{"uri", f.expressions}, {"version", 3}}},
                                        {"contentChanges",
                                         {{{"range",
                                            {{"start", {{"line", 0}, {"character", 17}}},
                                             {"end", {{"line", 0}, {"character", 18}}}}},
                                           {"text", "3"}}}}});
    const std::vector<Json> ran =
        h.Request("workspace/executeCommand",
                  {{"command", "cexpr.runCases"}, {"arguments", {f.expressions}}});
    EXPECT_EQ(Brief(Json::array({PublishedFor(ran, f.expressions)[1]}))[0][6], kSlow);
    EXPECT_EQ(ran.back()["result"], "conditions.cases.json: 1 passed, 1 failed, 1 not run; the "
                                    "file has 1 problem (cexpr test shows them)");

    // Closed, the expressions file's diagnostics go, the cases file's stay.
    const std::vector<Json> closed =
        h.Notify("textDocument/didClose", {{"textDocument", {{"uri", f.expressions}}}});
    EXPECT_EQ(PublishedFor(closed, f.expressions), Json::array());
    EXPECT_TRUE(PublishedFor(closed, f.cases).is_null());
}

TEST(CaseDiagnostics, TheCommandOnACasesFileRunsItWholeFromTheDisk) {
    Files f(kCases);
    Harness h;
    const std::vector<Json> ran = h.Request(
        "workspace/executeCommand", {{"command", "cexpr.runCases"}, {"arguments", {f.cases}}});
    // Not open, the expressions file gets its failure from the disk's text.
    EXPECT_EQ(Brief(PublishedFor(ran, f.expressions)),
              Json::array({{0, 0, 0, 45, 1, "cexpr test", kSlow}}));
    EXPECT_EQ(PublishedFor(ran, f.cases).size(), 3U);
    EXPECT_EQ(ran.back()["result"], "conditions.cases.json: 1 passed, 2 failed, 1 not run; the "
                                    "file has 1 problem (cexpr test shows them)");
}

TEST(CaseDiagnostics, AMalformedCasesFileHasItsProblemWhereItStopsBeingJson) {
    Files f("{\"cases\": [\n  {\"expression\": \"1\", \"expect\": 1},\n  {\"expect\": tru}\n");
    Harness h;
    const std::string text =
        "{\"cases\": [\n  {\"expression\": \"1\", \"expect\": 1},\n  {\"expect\": tru}\n";
    const Json published =
        PublishedFor(h.Notify("textDocument/didOpen", OpenParams(f.cases, "json", text)), f.cases);
    ASSERT_EQ(published.size(), 1U) << published.dump();
    // As cexpr test says, bad.cases.json:3:17: not valid JSON: invalid literal.
    EXPECT_EQ(
        Brief(published),
        Json::parse(R"([[2, 16, 2, 17, 1, "cexpr test", "not valid JSON: invalid literal"]])"));
    // Fixed in the editor, the problem goes when the file is saved.
    const std::string good = "{\"cases\": [{\"expression\": \"1\", \"expect\": 1}]}";
    h.Notify("textDocument/didChange", {{"textDocument", {{"uri", f.cases}, {"version", 2}}},
                                        {"contentChanges", {{{"text", good}}}}});
    EXPECT_EQ(PublishedFor(h.Notify("textDocument/didSave", {{"textDocument", {{"uri", f.cases}}}}),
                           f.cases),
              Json::array());
}

TEST(CaseDiagnostics, AClientThatPullsGetsThemInItsAnswer) {
    Files f(kCases);
    Harness h(R"({"textDocument": {"diagnostic": {}}})");
    const std::vector<Json> opened =
        h.Notify("textDocument/didOpen", OpenParams(f.expressions, "cexpr", kExpressions));
    EXPECT_TRUE(PublishedFor(opened, f.expressions).is_null());
    // The cases file is no document of the client's: pushed.
    EXPECT_EQ(PublishedFor(opened, f.cases).size(), 2U);
    const Json items =
        h.Request("textDocument/diagnostic",
                  {{"textDocument", {{"uri", f.expressions}}}})[0]["result"]["items"];
    ASSERT_EQ(items.size(), 2U) << items.dump();
    EXPECT_EQ(items[1]["message"], kSlow);
}

TEST(CaseDiagnostics, ACasesFileOverTheLimitRunsOnTheCommandOnly) {
    std::string big = R"({"cases": [{"name": "slow", "file": "conditions.txt", "line": 1, )"
                      R"("variables": {"LVF_s": 1, "LVF_t": 1}, "expect": true}]})";
    big += std::string(1 << 20, ' ');
    Files f(big);
    Harness h;
    const std::vector<Json> opened =
        h.Notify("textDocument/didOpen", OpenParams(f.expressions, "cexpr", kExpressions));
    EXPECT_EQ(PublishedFor(opened, f.expressions).size(), 1U);
    ASSERT_EQ(opened[0]["method"], "window/logMessage");
    EXPECT_NE(opened[0]["params"]["message"].get<std::string>().find("over 1 MiB"),
              std::string::npos);
    const Json lenses = h.Request("textDocument/codeLens",
                                  {{"textDocument", {{"uri", f.expressions}}}})[0]["result"];
    ASSERT_EQ(lenses.size(), 1U);
    EXPECT_EQ(lenses[0]["command"]["title"], "conditions.cases.json is over 1 MiB: run its cases");
    const std::vector<Json> ran =
        h.Request("workspace/executeCommand",
                  {{"command", "cexpr.runCases"}, {"arguments", {f.expressions}}});
    EXPECT_EQ(PublishedFor(ran, f.expressions).size(), 2U);
    EXPECT_EQ(ran.back()["result"], "conditions.cases.json: 0 passed, 1 failed");
}

TEST(CaseDiagnostics, AtMostAThousandOnAFileThenHowManyMore) {
    std::string many = R"({"cases": [)";
    for (int i = 0; i < 1005; ++i) {
        many += std::string(i == 0 ? "" : ",") +
                R"({"file": "conditions.txt", "line": 1, "variables": {"LVF_s": 1, "LVF_t": 1},)"
                R"( "expect": true})";
    }
    many += "]}";
    Files f(many);
    Harness h;
    const Json published = PublishedFor(
        h.Notify("textDocument/didOpen", OpenParams(f.expressions, "cexpr", kExpressions)),
        f.expressions);
    // The syntax error, 1,000 failures, and one that counts the rest.
    ASSERT_EQ(published.size(), 1002U);
    EXPECT_EQ(published[1000]["message"],
              "case 1000: expected true, got false\n"
              "false: the left operand of %%AND%% (column 20) is false");
    EXPECT_EQ(published[1001]["severity"], 3);
    EXPECT_EQ(published[1001]["message"],
              "and 5 more from here on; the first 1000 are shown (cexpr test shows them all)");
}

} // namespace
