// The server with declarations files in temporary folders, message by message: the file at a
// workspace folder's root and the one initializationOptions names, the file's problems on it, the
// findings on the documents, the editor's text of the file (edits loaded once they pause), the
// disk's after a watched change, the watcher's registration, folders inside folders, quick
// fixes, requests about the file itself, and pull clients told to pull again.
//
// SPDX-License-Identifier: MIT
#include "json_read.h"
#include "server.h"
#include "uri.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using cexpr_lsp::Json;
namespace fs = std::filesystem;

// A folder of its own for a test, made when the object is constructed and removed with its
// contents when it is destroyed. The tests declare it before their clients, so each server is gone
// before its folder is. Copying one would let two destructors remove the same folder.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp needs the six X at the very end of the pattern and writes the name it chose over
        // them, so the pattern is a writable string and is read back as the path once the call is
        // done.
        std::string pattern = (fs::temp_directory_path() / "cexpr-lsp-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_Path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the whole test run.
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    const fs::path& Path() const { return m_Path; }
    std::string Uri(const std::string& name = "") const {
        // An empty name is handled apart because joining a path with an empty one adds a trailing
        // separator, and the folder's own uri is wanted without it.
        return cexpr_lsp::UriOfPath(name.empty() ? m_Path : m_Path / name);
    }
    void Write(const std::string& name, const std::string& text) const {
        // Makes the folders in between, so that a name such as a/b/cexpr.json can be written
        // straight away.
        fs::create_directories((m_Path / name).parent_path());
        // Binary mode keeps the bytes as given, which the expected columns rely on. The stream is
        // a temporary, closed at the end of the statement, so the text is on the disk before the
        // next message is sent.
        std::ofstream(m_Path / name, std::ios::binary) << text;
    }

private:
    fs::path m_Path;
};

// A server, initialized with `params`, and everything it sent. After each message it does what
// the server's loop does when no other message is waiting, unless told the messages come in a
// burst.
class Client {
public:
    explicit Client(Json params)
        : m_Server([this](const cexpr_lsp::BodyWriter& write) {
              // Parsing here also checks the output: a body that is not valid JSON throws instead
              // of being stored. The callback holds this object's address, so a Client must stay
              // where it was made.
              sent.push_back(Json::parse(cexpr_lsp::BodyText(write)));
          }) {
        if (!params.contains("capabilities")) {
            params["capabilities"] = Json::object();
        }
        Send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", params}});
        // The answer to initialize is moved out into init, so that the first Take of a test sees
        // just what the server sent on its own, such as the file's problems or the watcher's
        // registration. The loop stops at once because erasing invalidates the iterator.
        for (auto m = sent.begin(); m != sent.end(); ++m) {
            if (m->contains("id") && (*m)["id"] == 0) {
                init = *m;
                sent.erase(m);
                break;
            }
        }
        Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}});
    }

    // The message goes through text and the server's own reader, as it would from a real client.
    // It also gives the server a tree of its own to consume: DidOpen, for one, moves the text out
    // of it. The result is void because ASSERT_TRUE returns from the function without a value.
    void Send(const Json& message, bool burst = false) {
        Json parsed;
        ASSERT_TRUE(cexpr_lsp::ReadJson(message.dump(), parsed));
        m_Server.Process(std::move(parsed));
        if (!burst) {
            m_Server.Idle();
        }
    }
    void Notify(const std::string& method, const Json& params, bool burst = false) {
        Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}, burst);
    }
    // Sends a request and picks its answer by the id 7, used for each request since one is awaited
    // at a time. Whatever else is waiting in sent is dropped, so notifications a test cares about
    // must be taken before it asks. Without an answer the test fails and gets a null Json.
    Json Request(const std::string& method, const Json& params) {
        Send({{"jsonrpc", "2.0"}, {"id", 7}, {"method", method}, {"params", params}});
        for (const Json& m : Take()) {
            if (m.contains("id") && m["id"] == 7) {
                return m;
            }
        }
        ADD_FAILURE() << "no answer to " << method;
        return Json();
    }
    void Open(const std::string& uri, const std::string& text, const std::string& language) {
        Notify("textDocument/didOpen",
               {{"textDocument",
                 {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}});
    }
    void Change(const std::string& uri, const Json& changes, bool burst = false) {
        // Open sends version 1, so the first change has version 2. The counter belongs to the
        // client and not to a document: changes to two documents share it.
        Notify("textDocument/didChange",
               {{"textDocument", {{"uri", uri}, {"version", ++m_Version}}},
                {"contentChanges", changes}},
               burst);
    }
    std::vector<Json> Take() { return std::exchange(sent, {}); }
    // The diagnostics published for a uri since the last Take, each publication's list.
    std::vector<Json> Published(const std::string& uri) {
        // An empty result means nothing was published, while one empty list means the diagnostics
        // were published as none. Take empties everything, so publications for other uris are
        // lost; a test that needs two documents' lists from one step must use Take itself.
        std::vector<Json> lists;
        for (const Json& m : Take()) {
            // Answers to requests have no method, hence the default, which lets them be skipped.
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"]["uri"] == uri) {
                lists.push_back(m["params"]["diagnostics"]);
            }
        }
        return lists;
    }

    Json init;
    std::vector<Json> sent;

private:
    // Declared after sent, so that the vector its callback appends to is constructed before the
    // server and destroyed after it.
    cexpr_lsp::Server m_Server;
    int m_Version = 1;
};

// "line:start-end severity code" of each diagnostic of a list.
std::vector<std::string> Brief(const Json& diagnostics) {
    std::vector<std::string> out;
    for (const Json& d : diagnostics) {
        // The line is the start's alone; a range's end line does not show. Severity 1 is an error
        // and 2 a warning, as in the protocol.
        out.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                      std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                      std::to_string(d["range"]["end"]["character"].get<int>()) + " " +
                      std::to_string(d["severity"].get<int>()) + " " +
                      d["code"].get<std::string>());
    }
    return out;
}

using Lines = std::vector<std::string>;

const char* const kDeclarations =
    "{\n"
    "  \"variables\": {\n"
    "    \"LVF_speed\": {\"doc\": \"vitesse \xC3\xA9\xF0\x9F\x98\x80\"}, \"speed\": {},\n"
    "    \"LBT_mode\": {\"doc\": \"drive mode\", \"values\": [\"auto\", \"manual\"]}\n"
    "  }\n"
    "}\n";
const char* const kText = "%%LVF_sped%% %%GT%% 3\n"
                          "%%LBT_mode%% %%EQU%% %%atuo%%\n"
                          "%%OBRA%% %%LVF_speed%%\n";

// The same file and text are run twice to show what strict changes: the findings that come from
// the declarations go from severity 2 to 1, while the syntax error and the file's own bad_name are
// 1 both times.
TEST(Workspace, TheRootsFileChecksTheDocumentsAndHasItsProblemsOnIt) {
    TempFolder root;
    root.Write("cexpr.json", kDeclarations);
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        Json params{{"rootUri", root.Uri()}};
        if (strict) {
            params["initializationOptions"] = {{"strict", true}};
        }
        Client client(params);
        // The bad name's key, after a two-unit and a one-unit character in UTF-16.
        EXPECT_EQ(Brief(client.Published(root.Uri("cexpr.json")).at(0)),
                  (Lines{"2:41-48 1 bad_name"}));
        client.Open(root.Uri("a.cexpr"), kText, "cexpr");
        const std::string w = strict ? "1" : "2";
        EXPECT_EQ(Brief(client.Published(root.Uri("a.cexpr")).at(0)),
                  (Lines{"0:0-12 " + w + " unknown_variable", "1:21-29 " + w + " unknown_value",
                         "2:22-22 1 ERR_CBRA_EXPECTED"}));
    }
}

// The root also has a cexpr.json that declares nothing. If it were used, LVF_sped would be
// reported too, so the single finding at 20-29 shows that the named file takes its place. Its
// severity 1 comes from the strict inside that file, as the client's options set none.
TEST(Workspace, TheNamedFileServesEveryDocumentAndIsAProblemWhenMissing) {
    TempFolder root;
    root.Write("cexpr.json", R"({"variables": {}})");
    root.Write("config/vars.json", R"({"variables": {"LVF_sped": {}}, "strict": true})");
    {
        Client client({{"rootUri", root.Uri()},
                       {"initializationOptions", {{"variables", "config/vars.json"}}}});
        // No publication at all, not an empty list: a file that loads without problems is not
        // mentioned.
        EXPECT_TRUE(client.Published(root.Uri("config/vars.json")).empty());
        // This uri names no place in a folder and has no .cexpr ending, so the document is checked
        // because of its language id, and it still gets the named file.
        client.Open("untitled:1", "%%LVF_sped%% %%GT%% %%LVF_x%%", "cexpr");
        EXPECT_EQ(Brief(client.Published("untitled:1").at(0)),
                  (Lines{"0:20-29 1 unknown_variable"}));
    }
    Client client({{"rootUri", root.Uri()},
                   {"initializationOptions", {{"variables", "missing.json"}, {"strict", "yes"}}}});
    const std::vector<Json> sent = client.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["method"], "window/logMessage"); // the bad strict, sent with the answer
    EXPECT_EQ(Brief(sent[1]["params"]["diagnostics"]), (Lines{"0:0-0 1 cannot_read"}));
    // The same missing file, named by its absolute path this time; the problem is expected on the
    // same uri as the relative name resolves to under the root.
    Client checked({{"rootUri", root.Uri()},
                    {"initializationOptions", {{"variables", root.Path() / "missing.json"}}}});
    EXPECT_EQ(Brief(checked.Published(root.Uri("missing.json")).at(0)),
              (Lines{"0:0-0 1 cannot_read"}));
    // Documents are checked without declarations.
    checked.Open(root.Uri("a.cexpr"), kText, "cexpr");
    EXPECT_EQ(Brief(checked.Published(root.Uri("a.cexpr")).at(0)),
              (Lines{"2:22-22 1 ERR_CBRA_EXPECTED"}));
}

TEST(Workspace, TheEditorsTextOfTheFileIsLoadedOnceItsEditsPause) {
    TempFolder root;
    root.Write("cexpr.json", kDeclarations);
    Client client(Json{{"rootUri", root.Uri()}});
    client.Open(root.Uri("a.cexpr"), kText, "cexpr");
    client.Take();
    const std::string file = root.Uri("cexpr.json");
    // Opened with the text the disk has: nothing changes, nothing is sent.
    client.Open(file, kDeclarations, "json");
    EXPECT_TRUE(client.Take().empty());
    // Edits in a burst: "speed" becomes LVF_sped, one keystroke at a time, and a bad name.
    const auto edit = [&](int from, int to, const std::string& text) {
        client.Change(file,
                      Json::array({{{"range",
                                     {{"start", {{"line", 2}, {"character", from}}},
                                      {"end", {{"line", 2}, {"character", to}}}}},
                                    {"text", text}}}),
                      true);
    };
    // Column 42 is just inside the quote of "speed". Three insertions give "LVFspeed", with speed
    // now at 45-50; the last edit replaces that by _sped, a closing quote and the start of a key
    // x, which takes over the old closing quote. The line then has "LVF_sped" at 41 and "x" at
    // 57-60.
    edit(42, 42, "L");
    edit(43, 43, "V");
    edit(44, 44, "F");
    edit(45, 50, "_sped\": {}, \"x");
    EXPECT_TRUE(client.Take().empty());
    client.Notify("$/idle", Json::object()); // any other message, or a pause
    std::vector<Json> sent = client.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["params"]["uri"], file);
    EXPECT_EQ(Brief(sent[0]["params"]["diagnostics"]), (Lines{"2:57-60 1 bad_name"}));
    EXPECT_EQ(sent[1]["params"]["uri"], root.Uri("a.cexpr"));
    EXPECT_EQ(Brief(sent[1]["params"]["diagnostics"]),
              (Lines{"1:21-29 2 unknown_value", "2:22-22 1 ERR_CBRA_EXPECTED"}));
    // Closed without saving: the disk's text counts again.
    client.Notify("textDocument/didClose", {{"textDocument", {{"uri", file}}}});
    EXPECT_EQ(Brief(client.Published(root.Uri("a.cexpr")).at(0)).size(), 3u);

    // Not JSON while it is typed: one problem, and the documents keep their syntax errors.
    client.Open(file, "{\"variables\": {", "json");
    const std::vector<Json> broken = client.Take();
    ASSERT_EQ(broken.size(), 2u);
    // The text has 15 characters, and the problem sits at its end, where the parser ran out of
    // input.
    EXPECT_EQ(Brief(broken[0]["params"]["diagnostics"]), (Lines{"0:15-15 1 not_json"}));
    EXPECT_EQ(Brief(broken[1]["params"]["diagnostics"]), (Lines{"2:22-22 1 ERR_CBRA_EXPECTED"}));
}

TEST(Workspace, AWatchedChangeLoadsTheDisksTextAndSendsOnlyWhatChanged) {
    TempFolder root;
    Client client(
        {{"rootUri", root.Uri()},
         {"capabilities",
          {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}});
    // The watcher, registered once the client is initialized.
    const std::vector<Json> registered = client.Take();
    // The registration is the sole message: a root without a cexpr.json is no problem, unlike a
    // file named in the options that cannot be read.
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0]["method"], "client/registerCapability");
    const Json& registration = registered[0]["params"]["registrations"][0];
    EXPECT_EQ(registration["method"], "workspace/didChangeWatchedFiles");
    EXPECT_EQ(registration["registerOptions"]["watchers"][0]["globPattern"],
              (root.Path() / "cexpr.json").string());

    client.Open(root.Uri("a.cexpr"), kText, "cexpr");
    client.Take();
    // Changes the disk first and then tells the server, as a watcher would. The types are the
    // protocol's: 1 created, 2 changed, 3 deleted. The entry for other.json, which is never
    // written, stands for a change that has nothing to do with the declarations.
    const auto changed = [&](const std::string& text, int type) {
        if (type == 3) {
            fs::remove(root.Path() / "cexpr.json");
        } else {
            root.Write("cexpr.json", text);
        }
        client.Notify("workspace/didChangeWatchedFiles",
                      {{"changes", Json::array({{{"uri", root.Uri("cexpr.json")}, {"type", type}},
                                                {{"uri", root.Uri("other.json")}, {"type", 1}}})}});
        return client.Published(root.Uri("a.cexpr"));
    };
    EXPECT_EQ(changed(kDeclarations, 1).size(), 1u);
    // Another doc, the same findings: the document's diagnostics are not sent again.
    EXPECT_TRUE(changed(R"({"variables": {"LVF_speed": {"doc": "other"}, "LBT_mode":
        {"values": ["auto", "manual"]}}})",
                        2)
                    .empty());
    const std::vector<Json> gone = changed("", 3);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(Brief(gone[0]), (Lines{"2:22-22 1 ERR_CBRA_EXPECTED"}));

    // This client takes relative patterns, so the glob is split into the folder's uri and the file
    // name, where the first client got one absolute path.
    Client relative({{"rootUri", root.Uri()},
                     {"capabilities",
                      {{"workspace",
                        {{"didChangeWatchedFiles",
                          {{"dynamicRegistration", true}, {"relativePatternSupport", true}}}}}}}});
    const Json watcher =
        relative.Take().at(0)["params"]["registrations"][0]["registerOptions"]["watchers"][0];
    EXPECT_EQ(watcher["globPattern"]["baseUri"], root.Uri());
    EXPECT_EQ(watcher["globPattern"]["pattern"], "cexpr.json");
    // A client that did not offer dynamic registration must not be sent one.
    Client none(Json{{"rootUri", root.Uri()}});
    EXPECT_TRUE(none.Take().empty());
}

// The deeper folder's file replaces the outer one's and is not merged with it: in a/b, LVF_a is
// unknown. The folders win over rootUri, which points elsewhere, and b's uri ends in a slash to
// show that this makes no difference.
TEST(Workspace, ADocumentTakesTheFileOfTheDeepestFolderItLiesIn) {
    TempFolder root;
    root.Write("a/cexpr.json", R"({"variables": {"LVF_a": {}}})");
    root.Write("a/b/cexpr.json", R"({"variables": {"LVF_b": {}}})");
    Client client(
        {{"workspaceFolders", Json::array({{{"uri", root.Uri("a")}, {"name", "a"}},
                                           {{"uri", root.Uri("a/b") + "/"}, {"name", "b"}}})},
         {"rootUri", root.Uri("ignored")}});
    client.Take();
    const std::string text = "%%LVF_a%% %%GT%% %%LVF_b%%";
    const struct {
        std::string name;
        Lines expected;
    } cases[] = {
        {"a/x.cexpr", {"0:17-26 2 unknown_variable"}},
        {"a/b/c/x.cexpr", {"0:0-9 2 unknown_variable"}},
        {"ab/x.cexpr", {}},
        {"x.cexpr", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.Open(root.Uri(c.name), text, "cexpr");
        // An opened document gets its diagnostics published even when there are none, so at(0) is
        // there in the last two cases as well.
        EXPECT_EQ(Brief(client.Published(root.Uri(c.name)).at(0)), c.expected);
    }
}

TEST(Workspace, QuickFixesReplaceTheWordsInTheRange) {
    TempFolder root;
    root.Write("cexpr.json", kDeclarations);
    Client client(Json{{"rootUri", root.Uri()}});
    const std::string uri = root.Uri("a.cexpr");
    client.Open(uri, std::string(kText) + "%%LVF_zzzzzz%% %%GT%% %%LVF_sped%%", "cexpr");
    client.Take();
    // Asks for the actions on a range and writes each as kind, range, new text and the code it
    // answers. It reads the first edit of an action for this uri, and the context carries no
    // diagnostics, so the server has to find them itself. A null only is left out of the request.
    const auto actions = [&](int l0, int c0, int l1, int c1, const Json& only = nullptr) {
        Json context{{"diagnostics", Json::array()}};
        if (!only.is_null()) {
            context["only"] = only;
        }
        const Json answer = client.Request("textDocument/codeAction",
                                           {{"textDocument", {{"uri", uri}}},
                                            {"range",
                                             {{"start", {{"line", l0}, {"character", c0}}},
                                              {"end", {{"line", l1}, {"character", c1}}}}},
                                            {"context", context}});
        std::vector<std::string> out;
        for (const Json& a : answer["result"]) {
            const Json& edit = a["edit"]["changes"][uri][0];
            out.push_back(a["kind"].get<std::string>() + " " +
                          std::to_string(edit["range"]["start"]["line"].get<int>()) + ":" +
                          std::to_string(edit["range"]["start"]["character"].get<int>()) + "-" +
                          std::to_string(edit["range"]["end"]["character"].get<int>()) + " " +
                          edit["newText"].get<std::string>() + " for " +
                          a["diagnostics"][0]["code"].get<std::string>());
        }
        return out;
    };
    EXPECT_EQ(actions(0, 5, 0, 5), (Lines{"quickfix 0:0-12 %%LVF_speed%% for unknown_variable"}));
    // A cursor just after the word, and a selection over lines.
    EXPECT_EQ(actions(1, 29, 1, 29), (Lines{"quickfix 1:21-29 %%auto%% for unknown_value"}));
    EXPECT_EQ(actions(3, 40, 0, 3), (Lines{"quickfix 0:0-12 %%LVF_speed%% for unknown_variable",
                                           "quickfix 1:21-29 %%auto%% for unknown_value",
                                           "quickfix 3:22-34 %%LVF_speed%% for unknown_variable"}));
    // A name with nothing close has no fix; other kinds than quick fixes are not offered.
    EXPECT_TRUE(actions(3, 0, 3, 5).empty());
    EXPECT_TRUE(actions(0, 0, 0, 5, Json::array({"refactor"})).empty());
    EXPECT_EQ(actions(0, 0, 0, 5, Json::array({"refactor", "quickfix"})).size(), 1u);
    // A range wholly past the last line touches no word.
    EXPECT_TRUE(actions(9, 0, 12, 0).empty());
    // A range that ends past the last line takes the whole of it.
    EXPECT_EQ(actions(3, 0, 12, 0), (Lines{"quickfix 3:22-34 %%LVF_speed%% for unknown_variable"}));
}

// The file is open in the editor, so clients may well send these requests for it. Each must be
// answered with the empty result of its kind, null for hover and an empty array for the others,
// and not with an error.
TEST(Workspace, RequestsAboutTheFileItselfAreAnsweredWithNothing) {
    TempFolder root;
    root.Write("cexpr.json", kDeclarations);
    Client client(Json{{"rootUri", root.Uri()}});
    const std::string file = root.Uri("cexpr.json");
    client.Open(file, kDeclarations, "json");
    client.Take();
    const Json document{{"uri", file}};
    // Inside the key LVF_speed, which has a doc, so that a hover that looked names up in this file
    // would have something to show.
    const Json position{{"line", 2}, {"character", 8}};
    const Json range{{"start", {{"line", 0}, {"character", 0}}},
                     {"end", {{"line", 9}, {"character", 0}}}};
    EXPECT_EQ(client.Request("textDocument/semanticTokens/full",
                             {{"textDocument", document}})["result"]["data"],
              Json::array());
    EXPECT_EQ(client.Request("textDocument/hover",
                             {{"textDocument", document}, {"position", position}})["result"],
              nullptr);
    EXPECT_EQ(
        client.Request("textDocument/completion",
                       {{"textDocument", document}, {"position", position}})["result"]["items"],
        Json::array());
    EXPECT_EQ(client.Request("textDocument/documentSymbol", {{"textDocument", document}})["result"],
              Json::array());
    EXPECT_EQ(client.Request("textDocument/formatting",
                             {{"textDocument", document}, {"options", Json::object()}})["result"],
              Json::array());
    EXPECT_EQ(client.Request("textDocument/codeAction",
                             {{"textDocument", document},
                              {"range", range},
                              {"context", {{"diagnostics", Json::array()}}}})["result"],
              Json::array());
}

TEST(Workspace, PullClientsAreToldToPullAgainWhenTheFileChangesTheirDiagnostics) {
    TempFolder root;
    root.Write("cexpr.json", R"({"variables": {"LVF_speed": {}}})");
    Client client({{"rootUri", root.Uri()},
                   {"capabilities",
                    {{"textDocument", {{"diagnostic", Json::object()}}},
                     {"workspace", {{"diagnostics", {{"refreshSupport", true}}}}}}}});
    const std::string uri = root.Uri("a.cexpr");
    client.Open(uri, "%%LVF_sped%% %%GT%% 1", "cexpr");
    // A client that pulls is not pushed to: Publish returns early, so opening a misspelt document
    // sends nothing.
    EXPECT_TRUE(client.Take().empty());
    const Json first =
        client.Request("textDocument/diagnostic", {{"textDocument", {{"uri", uri}}}})["result"];
    EXPECT_EQ(Brief(first["items"]), (Lines{"0:0-12 2 unknown_variable"}));
    // The editor's text declares the misspelt name while the disk still has the right one. The
    // document's finding goes away without an edit to the document, and the client can learn of it
    // through the refresh alone.
    client.Open(root.Uri("cexpr.json"), R"({"variables": {"LVF_sped": {}}})", "json");
    const std::vector<Json> sent = client.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "workspace/diagnostic/refresh");
    // Passing the earlier result id is the point of this request. PullDiagnostics answers
    // "unchanged" while the id is the same, so the reload must have given the document a new one,
    // or the client would keep the old warning.
    const Json again = client.Request(
        "textDocument/diagnostic",
        {{"textDocument", {{"uri", uri}}}, {"previousResultId", first["resultId"]}})["result"];
    EXPECT_EQ(again["kind"], "full");
    EXPECT_TRUE(again["items"].empty());
}

} // namespace
