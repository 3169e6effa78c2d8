// Code lenses of the cases of `cexpr test`: the cases file beside an open expressions file, run
// against the lines as the editor holds them, one lens a line with cases, and the command that
// runs them again and shows the summary.
//
// SPDX-License-Identifier: MIT
#include "cases_harness.h"
#include "uri.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using cexpr_lsp::Json;
using cexpr_lsp_test::Folder;
using cexpr_lsp_test::Harness;

// The tests put a cases file beside an expressions file, open the latter through the harness, and
// compare the lenses and the command's summary with results worked out by hand. These six cases
// cover a pass, a failure, an expected failure, a comment line, another file and a case with its
// own expression. Only the first four concern conditions.txt and are counted.
const char* const kCases = R"({"cases": [
  {"name": "fast", "file": "conditions.txt", "line": 1, "variables": {"LVF_s": 5}, "expect": true},
  {"name": "slow", "file": "conditions.txt", "line": 1, "variables": {"LVF_s": 1},
   "expect": true},
  {"file": "./conditions.txt", "line": 3, "expect": {"failure": "unknown_variable"}},
  {"file": "conditions.txt", "line": 2, "expect": 1},
  {"file": "other.txt", "line": 1, "expect": 1},
  {"expression": "1", "expect": 1}
]})";

TEST(CodeLens, EachLineWithCasesHasALensWithItsResults) {
    Folder folder;
    // The cases file must be there before the document opens and the lenses are asked for.
    folder.Write("conditions.cases.json", kCases);
    // On the disk line 3 differs: the editor's text is the one run.
    folder.Write("conditions.txt", "%%LVF_s%% %%GT%% 3\n# none\n1\n");
    const std::string uri = cexpr_lsp::UriOfPath(folder.Path() / "conditions.txt");
    Harness h;
    EXPECT_EQ(h.init["result"]["capabilities"]["codeLensProvider"],
              Json::parse(R"({"resolveProvider": false})"));
    EXPECT_EQ(h.init["result"]["capabilities"]["executeCommandProvider"]["commands"],
              Json::array({"cexpr.runCases"}));
    h.Open(uri, "%%LVF_s%% %%GT%% 3\n# none\n%%LVF_x%%\n");
    const std::vector<Json> answers =
        h.Request("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}});
    ASSERT_EQ(answers.size(), 1U);
    const Json& lenses = answers[0]["result"];
    ASSERT_EQ(lenses.size(), 2U) << lenses.dump();
    EXPECT_EQ(lenses[0]["range"]["start"], Json::parse(R"({"line": 0, "character": 0})"));
    EXPECT_EQ(lenses[0]["command"]["title"], "1 of 2 cases failed: slow: expected true, got false");
    EXPECT_EQ(lenses[0]["command"]["command"], "cexpr.runCases");
    EXPECT_EQ(lenses[0]["command"]["arguments"], Json::array({uri}));
    EXPECT_EQ(lenses[1]["range"]["start"]["line"], 2);
    EXPECT_EQ(lenses[1]["command"]["title"], "1 case passed");

    const std::vector<Json> ran = h.Request("workspace/executeCommand",
                                            {{"command", "cexpr.runCases"}, {"arguments", {uri}}});
    // The message shown to the user comes first, then the answer to the request, both with the
    // same summary.
    ASSERT_EQ(ran.size(), 2U);
    EXPECT_EQ(ran[0]["method"], "window/showMessage");
    // Type 1 is an error in the protocol, here with one case failed.
    EXPECT_EQ(ran[0]["params"]["type"], 1);
    const std::string summary = "conditions.cases.json: 2 passed, 1 failed, 1 not run";
    EXPECT_EQ(ran[0]["params"]["message"], summary);
    EXPECT_EQ(ran[1]["result"], summary);
}

// A missing cases file is an ordinary state: the lens list is empty rather than an error, and the
// command still shows a message naming the file it looked for.
TEST(CodeLens, NoCasesFileNoLenses) {
    Folder folder;
    const std::string uri = cexpr_lsp::UriOfPath(folder.Path() / "lonely.txt");
    Harness h;
    h.Open(uri, "1\n");
    EXPECT_EQ(h.Request("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}})[0]["result"],
              Json::array());
    // An untitled document has no path on disk, so there is no folder in which to look for cases.
    h.Open("untitled:Untitled-1", "1\n");
    EXPECT_EQ(h.Request("textDocument/codeLens",
                        {{"textDocument", {{"uri", "untitled:Untitled-1"}}}})[0]["result"],
              Json::array());
    const std::vector<Json> ran = h.Request("workspace/executeCommand",
                                            {{"command", "cexpr.runCases"}, {"arguments", {uri}}});
    ASSERT_EQ(ran.size(), 2U);
    EXPECT_EQ(ran[0]["params"]["message"], "no cases file lonely.cases.json");
    // An unknown command, a missing argument and a document that is not open must each give an
    // error as the only message, with nothing shown to the user.
    for (const Json& params :
         {Json{{"command", "other"}}, Json{{"command", "cexpr.runCases"}},
          Json{{"command", "cexpr.runCases"}, {"arguments", {"file:///not/open.txt"}}}}) {
        const std::vector<Json> failed = h.Request("workspace/executeCommand", params);
        ASSERT_EQ(failed.size(), 1U);
        EXPECT_TRUE(failed[0].contains("error")) << params.dump();
    }
}

} // namespace
