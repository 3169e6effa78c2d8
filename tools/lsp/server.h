// The language server's state and dispatch: the lifecycle, the open documents, the declarations
// files they are checked against, the cases files of `cexpr test` and what their runs found, and
// one handler for each method. It takes parsed messages and sends its answers and notifications
// through a callback, as writers of JSON text, so that it runs the same over standard input and
// output and inside a benchmark.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_SERVER_H
#define CEXPR_LSP_SERVER_H

#include "case_diagnostics.h"
#include "code_lens.h"
#include "declarations_file.h"
#include "document.h"
#include "json_out.h"
#include "protocol.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cexpr_lsp {

class Server {
public:
    // Sends one message; the writer may be run more than once (it writes the same each time).
    using Sender = std::function<void(const BodyWriter&)>;
    explicit Server(Sender send);

    // Handles one message the client sent. It is taken by value: the text of a didOpen or of a
    // didChange moves into the document.
    void Process(Json message);
    // Answers a body that is not JSON.
    void ProcessUnparsable();
    // Answers a request the client cancelled before it was handled.
    void ProcessCancelled(const Json& request);
    // Does what waits for a pause in the messages: loading the declarations files that changed
    // (edits of an open one come keystroke by keystroke) and checking the documents again. It is
    // done before any other message too.
    void Idle();

    // Whether the client sent exit, and the status to exit with.
    bool Finished() const { return m_Finished; }
    int ExitStatus() const { return m_ShutDown ? 0 : 1; }

    const Document* FindDocument(const std::string& uri) const;

private:
    // Writes a request's result.
    using Result = BodyWriter;
    using Handler = Result (Server::*)(Json& params);

    struct OpenDocument {
        std::unique_ptr<Document> document;
        bool hasVersion = false;
        std::int32_t version = 0;
        // Changes whenever the document's diagnostics do: the result id of pull diagnostics.
        std::uint64_t resultId = 0;
        // The declarations file it is checked against (an index of m_DeclarationsFiles), or -1.
        int declarations = -1;
    };

    void Request(const Json& id, const std::string& method, Json& params);
    void Notification(const std::string& method, Json& params);
    void Respond(const Json& id, const Result& result);
    void Fail(const Json& id, int code, const std::string& message);
    // window/logMessage, of type 1 (error) to 4 (log).
    void Log(int type, const std::string& message);
    // publishDiagnostics, unless the client pulls them: the document's, then the cases' on it (an
    // empty list without a document, but for the cases').
    void Publish(const std::string& uri, const OpenDocument* open);
    // The diagnostics array of a document (or none) and of the cases on it.
    void WriteAllDiagnostics(JsonOut& out, const std::string& uri, const OpenDocument* open) const;
    OpenDocument* FindOpen(const std::string& uri);
    // The open document a request names (an empty one for a declarations file the editor holds).
    const Document& DocumentOf(const Json& params) const;
    // A request to the client; its answer is not awaited.
    void SendRequest(const std::string& method, const std::string& params);

    // Declarations files: found from initialize, loaded when they change.
    void ReadWorkspace(const Json& params);
    void WatchDeclarationsFiles();
    DeclarationsFile* DeclarationsFileAt(const std::string& uri);
    DeclarationsFile* OpenDeclarationsFile(const std::string& uri);
    int DeclarationsFor(const std::string& uri) const;
    Declared DeclaredFor(int file) const;
    bool IsDeclarationsEdit(const Json& message) const;
    void ReloadDeclarations();
    void PublishProblems(DeclarationsFile& file);
    void EditDeclarationsFile(DeclarationsFile& file, Json& params);

    // The cases of `cexpr test` as diagnostics (case_diagnostics.h). Runs the cases file at
    // `path`, all its cases or those that name the expressions file `only`, keeps what they find
    // and publishes it on each file where that changed but `skip` (a document about to be
    // published). An automatic run (on opening or saving a file) skips a file past
    // kMaxCasesBytes and says so; the command runs any.
    CasesRun RunCasesFile(const std::filesystem::path& path, const std::string* only,
                          bool automatic, const std::string& skip);
    // A cases file's text, the editor's while it holds the file, else the disk's; nothing when
    // it cannot be read or (`tooLarge`) is longer than `limit`.
    std::optional<std::string> CasesText(const std::filesystem::path& path, std::size_t limit,
                                         bool& tooLarge) const;
    // What the cases found on the file at `path`, in the order of the runs.
    std::vector<const CaseFinding*> FindingsOn(const std::string& path) const;
    // Sends the diagnostics of a file whose cases' findings changed.
    void PublishFindings(const std::string& path);
    // Applies a didChange to an open cases file's text.
    void EditCasesFile(const std::string& uri, Json& params);
    // Runs the cases of an expressions file or of a cases file that opened or was saved.
    void RunCasesOf(const std::string& uri, const std::string& skip);

    Result Initialize(Json& params);
    Result Shutdown(Json& params);
    Result SemanticTokensFull(Json& params);
    Result SemanticTokensRange(Json& params);
    Result HoverAt(Json& params);
    Result CompletionAt(Json& params);
    Result Symbols(Json& params);
    Result Format(Json& params);
    Result PullDiagnostics(Json& params);
    Result CodeActions(Json& params);
    // The cases of `cexpr test` for the document (code_lens.h), and the command that runs them.
    Result CodeLenses(Json& params);
    Result ExecuteCommand(Json& params);

    void Initialized();
    void DidOpen(Json& params);
    void DidChange(Json& params);
    void DidClose(Json& params);
    void DidSave(Json& params);
    void DidChangeWatchedFiles(Json& params);

    Sender m_Send;
    bool m_Initialized = false;
    bool m_ShutDown = false;
    bool m_Finished = false;
    Encoding m_Encoding = Encoding::Utf16;
    // False when the client asks for diagnostics (textDocument/diagnostic) instead.
    bool m_PushDiagnostics = true;
    std::uint64_t m_NextResultId = 1;
    std::uint64_t m_NextRequestId = 1;
    std::map<std::string, OpenDocument> m_Documents;

    std::vector<DeclarationsFile> m_DeclarationsFiles;
    // initializationOptions.strict: findings are errors whatever the files say.
    bool m_StrictOption = false;
    // What the client offers: watching files by a dynamic registration (with relative
    // patterns), and a request to pull every document's diagnostics again.
    bool m_WatchFiles = false;
    bool m_RelativePatterns = false;
    bool m_RefreshDiagnostics = false;
    // Cases files the editor holds open, by uri: their path (made normal) and text.
    struct OpenCasesFile {
        std::string path;
        PlainText text;
    };
    std::map<std::string, OpenCasesFile> m_CasesFiles;
    // What each cases file's runs found, by its path; kept until it runs again.
    std::map<std::string, std::vector<CaseFinding>> m_CaseFindings;
    // What requests about a declarations file are answered from: nothing to report.
    Document m_NoDocument;
};

// Runs the server on standard input and output until exit or the end of input; returns the
// process's exit status.
int RunLsp();

} // namespace cexpr_lsp

#endif
