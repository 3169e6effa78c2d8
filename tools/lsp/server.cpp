// Dispatch of requests and notifications to their handlers, with the lifecycle's rules: nothing
// before initialize, nothing but exit after shutdown, an error for every failed request, and a
// log message for every notification that could not be handled whole.
//
// SPDX-License-Identifier: MIT
#include "server.h"

#include "cases_run.h"
#include "code_lens.h"
#include "lsp_features.h"
#include "uri.h"

#include "cexpr.h"

#include <new>
#include <stdexcept>
#include <utility>

// Process sorts each message by its members: one with an id goes through Request to a handler in a
// table, one without to the chain in Notification. A request handler checks its params and returns
// a Result, a function that writes the JSON, which Respond wraps in the envelope. A thrown
// RequestError becomes an error response through Fail, or a log message for a notification.
// m_Initialized and m_ShutDown gate both paths, and m_Finished, set by exit, ends the loop in
// RunLsp. Results may borrow documents from m_Documents, so they must be written before another
// message is handled.
#define CEXPR_LSP_STR2(x) #x
// The extra level lets the argument expand before it is quoted: a version macro defined as 1 gives
// "1", where CEXPR_LSP_STR2 alone would give the macro's name.
#define CEXPR_LSP_STR(x) CEXPR_LSP_STR2(x)

namespace cexpr_lsp {

namespace {

constexpr int kSyncIncremental = 2;
constexpr int kLogError = 1;

std::string UriOf(const Json& params) {
    return ReadString(Require(Require(params, "textDocument"), "uri"), "the document's uri");
}

} // namespace

Server::Server(Sender send)
    : m_Send(std::move(send)), m_NoDocument(std::string(), Encoding::Utf16) {}

// The pointer is borrowed from the map's entry and is null when the URI is not open.
const Document* Server::FindDocument(const std::string& uri) const {
    const auto found = m_Documents.find(uri);
    return found == m_Documents.end() ? nullptr : found->second.document.get();
}

Server::OpenDocument* Server::FindOpen(const std::string& uri) {
    const auto found = m_Documents.find(uri);
    return found == m_Documents.end() ? nullptr : &found->second;
}

// Looks among the documents first, then among the declarations files. A declarations file open in
// the editor has no Document, so requests about it are answered from the shared m_NoDocument
// instead of failing. Any other URI is an invalid-params error.
const Document& Server::DocumentOf(const Json& params) const {
    const std::string uri = UriOf(params);
    const Document* document = FindDocument(uri);
    if (document == nullptr) {
        for (const DeclarationsFile& file : m_DeclarationsFiles) {
            if (file.IsOpenAs(uri)) {
                return m_NoDocument;
            }
        }
        throw RequestError{error_code::kInvalidParams, "no open document " + uri};
    }
    return *document;
}

void Server::Respond(const Json& id, const Result& result) {
    const std::string head = "{\"jsonrpc\":\"2.0\",\"id\":" + Dump(id) + ",\"result\":";
    // The writer holds `head` and `result` by reference, so the sender must be done with it when
    // m_Send returns. It may be run more than once and so must not use up what it captures.
    m_Send([&](JsonOut& out) {
        out.Raw(head);
        result(out);
        out.Raw('}');
    });
}

void Server::Fail(const Json& id, int code, const std::string& message) {
    const std::string body = Dump(
        Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    m_Send([&](JsonOut& out) { out.Raw(body); });
}

void Server::Log(int type, const std::string& message) {
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":");
        out.Int(type).Raw(",\"message\":").String(message).Raw("}}");
    });
}

// No id could be read from such a message, so the response carries a null one.
void Server::ProcessUnparsable() {
    Fail(nullptr, error_code::kParseError, "the message is not JSON");
}

void Server::ProcessCancelled(const Json& request) {
    // The const lookup requires the member to exist. RunLsp marks a message as cancelled only
    // after it has found both a usable id and a method in it.
    Fail(request["id"], error_code::kRequestCancelled, "cancelled");
}

void Server::Process(Json message) {
    if (!message.is_object()) {
        Fail(nullptr, error_code::kInvalidRequest, "a message is a JSON object");
        return;
    }
    // Declarations files changed since: loaded before anything reads them, unless this is one
    // more edit of one.
    if (!IsDeclarationsEdit(message)) {
        Idle();
    }
    const auto id = message.find("id");
    const bool hasId = id != message.end();
    // Fractions, null and structures are not accepted as ids; the errors below then answer with a
    // null id instead of echoing them.
    const bool validId = hasId && (id->is_string() || id->is_number_integer());
    const auto method = message.find("method");
    if (method == message.end()) {
        // A response: the server sends no requests, so none is awaited.
        if (hasId && (message.contains("result") || message.contains("error"))) {
            return;
        }
        Fail(validId ? *id : Json(nullptr), error_code::kInvalidRequest, "no method");
        return;
    }
    // An id of the wrong type is refused here rather than ignored, as ignoring it would run the
    // request as a notification and leave the client without an answer.
    if (!method->is_string() || (hasId && !validId)) {
        Fail(validId ? *id : Json(nullptr), error_code::kInvalidRequest,
             "the method must be a string and the id a number or a string");
        return;
    }
    // Stands in for absent params, so that a handler's Require names the missing field. It is
    // declared at this level because `params` may refer to it until the handler returns.
    Json noParams = Json::object();
    const auto found = message.find("params");
    Json& params = found != message.end() ? *found : noParams;
    const std::string name = method->get<std::string>();
    if (hasId) {
        Request(*id, name, params);
    } else {
        Notification(name, params);
    }
}

void Server::Request(const Json& id, const std::string& method, Json& params) {
    // Tested before the initialization check, so after shutdown even another initialize is
    // refused.
    if (m_ShutDown) {
        Fail(id, error_code::kInvalidRequest, "the server is shut down");
        return;
    }
    if (!m_Initialized && method != "initialize") {
        Fail(id, error_code::kServerNotInitialized, "the server is not initialized");
        return;
    }
    // Built once, on the first request that gets this far. A new request needs an entry here and,
    // for clients to use it, its capability in the result of Initialize.
    static const std::map<std::string, Handler> handlers = {
        {"initialize", &Server::Initialize},
        {"shutdown", &Server::Shutdown},
        {"textDocument/semanticTokens/full", &Server::SemanticTokensFull},
        {"textDocument/semanticTokens/range", &Server::SemanticTokensRange},
        {"textDocument/hover", &Server::HoverAt},
        {"textDocument/completion", &Server::CompletionAt},
        {"textDocument/documentSymbol", &Server::Symbols},
        {"textDocument/formatting", &Server::Format},
        {"textDocument/diagnostic", &Server::PullDiagnostics},
        {"textDocument/codeAction", &Server::CodeActions},
        {"textDocument/codeLens", &Server::CodeLenses},
        {"workspace/executeCommand", &Server::ExecuteCommand},
    };
    const auto handler = handlers.find(method);
    if (handler == handlers.end()) {
        Fail(id, error_code::kMethodNotFound, "unknown method " + method);
        return;
    }
    try {
        // The handler's own checks throw here, before Respond has sent anything, so a request with
        // bad params gets just the error.
        const Result result = (this->*handler->second)(params);
        Respond(id, result);
    } catch (const RequestError& e) {
        Fail(id, e.code, e.message);
    } catch (const std::bad_alloc&) {
        Fail(id, error_code::kInternalError, "out of memory");
    } catch (const std::exception& e) {
        Fail(id, error_code::kInternalError, e.what());
    }
}

void Server::Notification(const std::string& method, Json& params) {
    // Handled before the lifecycle check, so exit works without initialize and after shutdown.
    if (method == "exit") {
        m_Finished = true;
        return;
    }
    // A notification has no response to carry an error, so one that comes too early or too late is
    // dropped without a message.
    if (!m_Initialized || m_ShutDown) {
        return;
    }
    try {
        // A method that matches no branch falls through and is ignored, unlike an unknown request,
        // which is answered with an error.
        if (method == "initialized") {
            Initialized();
        } else if (method == "workspace/didChangeWatchedFiles") {
            DidChangeWatchedFiles(params);
        } else if (method == "textDocument/didOpen") {
            DidOpen(params);
        } else if (method == "textDocument/didChange") {
            DidChange(params);
        } else if (method == "textDocument/didClose") {
            DidClose(params);
        } else if (method == "textDocument/didSave") {
            DidSave(params);
        }
    } catch (const RequestError& e) {
        Log(kLogError, "cexpr: " + method + " ignored: " + e.message);
    } catch (const std::exception& e) {
        Log(kLogError, "cexpr: " + method + " failed: " + e.what());
    }
}

Server::Result Server::Initialize(Json& params) {
    if (m_Initialized) {
        throw RequestError{error_code::kInvalidRequest, "the server is already initialized"};
    }
    // Capabilities are optional, each one: any that is missing or of another shape than the
    // protocol's is taken as not offered.
    m_Encoding = Encoding::Utf16;
    const Json* capabilities = Find(params, "capabilities");
    const Json* general = capabilities ? Find(*capabilities, "general") : nullptr;
    const Json* encodings = general ? Find(*general, "positionEncodings") : nullptr;
    if (encodings != nullptr && encodings->is_array()) {
        for (const Json& encoding : *encodings) {
            // UTF-8 is chosen wherever it stands in the client's list: ["utf-16", "utf-8"] still
            // selects it. Without it the protocol's default, UTF-16, stays.
            if (encoding.is_string() && encoding.get_ref<const std::string&>() == "utf-8") {
                m_Encoding = Encoding::Utf8;
            }
        }
    }
    const Json* textDocument = capabilities ? Find(*capabilities, "textDocument") : nullptr;
    const Json* pull = textDocument ? Find(*textDocument, "diagnostic") : nullptr;
    // Diagnostics are pushed only to a client that does not offer to pull them; a `diagnostic`
    // member that is not an object counts as no offer.
    m_PushDiagnostics = pull == nullptr || !pull->is_object();
    ReadWorkspace(params);
    // Set only after ReadWorkspace has returned: if that throws, the server still counts as not
    // initialized and the client may send initialize again.
    m_Initialized = true;
    const Json result{
        {"capabilities",
         {{"positionEncoding", m_Encoding == Encoding::Utf8 ? "utf-8" : "utf-16"},
          {"textDocumentSync",
           {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
          {"semanticTokensProvider",
           {{"legend", SemanticTokensLegend()}, {"full", true}, {"range", true}}},
          {"hoverProvider", true},
          {"completionProvider", {{"triggerCharacters", {"%"}}}},
          {"documentSymbolProvider", true},
          {"documentFormattingProvider", true},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
          {"codeLensProvider", {{"resolveProvider", false}}},
          {"executeCommandProvider", {{"commands", {kRunCasesCommand}}}},
          {"diagnosticProvider",
           {{"interFileDependencies", false}, {"workspaceDiagnostics", false}}}}},
        {"serverInfo",
         {{"name", "cexpr"},
          {"version", CEXPR_LSP_STR(CEXPR_VERSION_MAJOR) "." CEXPR_LSP_STR(
                          CEXPR_VERSION_MINOR) "." CEXPR_LSP_STR(CEXPR_VERSION_PATCH)}}}};
    // The result is dumped once and the text moved into the writer, which then only copies it out.
    return [text = Dump(result)](JsonOut& out) { out.Raw(text); };
}

Server::Result Server::Shutdown(Json&) {
    // m_Initialized stays true; this flag alone makes Request and Notification turn away what
    // follows, so the documents can be dropped at once.
    m_ShutDown = true;
    m_Documents.clear();
    m_CasesFiles.clear();
    m_CaseFindings.clear();
    return [](JsonOut& out) { out.Raw("null"); };
}

Server::Result Server::SemanticTokensFull(Json& params) {
    const Document& document = DocumentOf(params);
    // LineCount() is one past the last line, which is harmless because WriteSemanticTokens also
    // stops at the document's end.
    return
        [&document](JsonOut& out) { WriteSemanticTokens(out, document, 0, document.LineCount()); };
}

Server::Result Server::SemanticTokensRange(Json& params) {
    const Document& document = DocumentOf(params);
    const Json& range = Require(params, "range");
    const Position start = ReadPosition(Require(range, "start"));
    const Position end = ReadPosition(Require(range, "end"));
    return [&document, start, end](JsonOut& out) {
        if (end.line < start.line) {
            WriteSemanticTokens(out, document, 1, 0);
        } else {
            // Only the lines of the range count. The characters are checked by ReadPosition but
            // not used, so the first and last lines are sent whole.
            WriteSemanticTokens(out, document, static_cast<std::size_t>(start.line),
                                static_cast<std::size_t>(end.line));
        }
    };
}

Server::Result Server::HoverAt(Json& params) {
    const Document& document = DocumentOf(params);
    // Computed before the response starts, so the writer owns plain text and borrows nothing from
    // the document.
    const std::string text = Dump(Hover(document, ReadPosition(Require(params, "position"))));
    return [text](JsonOut& out) { out.Raw(text); };
}

Server::Result Server::CompletionAt(Json& params) {
    const Document& document = DocumentOf(params);
    const Position position = ReadPosition(Require(params, "position"));
    return [&document, position](JsonOut& out) { WriteCompletion(out, document, position); };
}

Server::Result Server::Symbols(Json& params) {
    const Document& document = DocumentOf(params);
    return [&document](JsonOut& out) { WriteDocumentSymbols(out, document); };
}

Server::Result Server::Format(Json& params) {
    const Document& document = DocumentOf(params);
    return [&document](JsonOut& out) { WriteFormatting(out, document); };
}

Server::Result Server::CodeLenses(Json& params) {
    const Document& document = DocumentOf(params);
    const std::string uri = UriOf(params);
    const std::optional<std::filesystem::path> path = PathOfUri(uri);
    if (!path) {
        return [](JsonOut& out) { out.Raw("[]"); };
    }
    // Run now: the writer may be run more than once, and must write the same.
    const std::filesystem::path casesFile = CasesFileOf(*path);
    CasesRun run;
    run.casesFile = casesFile;
    bool tooLarge = false;
    if (const std::optional<std::string> text = CasesText(casesFile, kMaxCasesBytes, tooLarge)) {
        const std::string self = path->lexically_normal().string();
        DocumentLines lines(document);
        // Offers the open document's lines for its own path and null for any other file. `self` is
        // in lexically normal form, and the comparison is of exact strings.
        const auto held = [&](const std::string& file) -> const cexpr_tool::LineSource* {
            return file == self ? &lines : nullptr;
        };
        run = Tally(casesFile, RunCases(casesFile, *text, m_Encoding, held, &self));
    }
    // Must follow the tally, whose assignment replaces the whole of `run`. A cases file that is
    // too large is still reported as found.
    run.found = run.found || tooLarge;
    run.tooLarge = tooLarge;
    return [run = std::move(run), uri](JsonOut& out) { WriteCodeLenses(out, run, uri); };
}

Server::Result Server::ExecuteCommand(Json& params) {
    const Json& command = Require(params, "command");
    if (!command.is_string() || command.get_ref<const std::string&>() != kRunCasesCommand) {
        throw RequestError{error_code::kInvalidParams, "unknown command"};
    }
    const Json* arguments = Find(params, "arguments");
    // The order matters: element 0 may be read only once the value is known to be an array that is
    // not empty. Further arguments are ignored.
    if (arguments == nullptr || !arguments->is_array() || arguments->empty() ||
        !(*arguments)[0].is_string()) {
        throw RequestError{error_code::kInvalidParams,
                           std::string(kRunCasesCommand) + " takes the document's URI"};
    }
    const std::string uri = (*arguments)[0].get<std::string>();
    const std::string path = PathKey(uri);
    const bool casesFile = !path.empty() && IsCasesFileName(path);
    // A cases file is accepted by its name and need not be open, while an expressions file must be
    // an open document. A URI that yields no path is refused in both cases.
    if (!casesFile && (FindDocument(uri) == nullptr || path.empty())) {
        throw RequestError{error_code::kInvalidParams, "no open document " + uri};
    }
    // A cases file runs whole; an expressions file runs the cases of the cases file beside it.
    const CasesRun run = casesFile ? RunCasesFile(path, nullptr, false, std::string())
                                   : RunCasesFile(CasesFileOf(path), &path, false, std::string());
    const std::string summary = CasesSummary(run);
    // In the protocol 1 is an error message and 3 an information. A run with no failures but two
    // cases not run is therefore shown as an error.
    const int type = !run.found || run.failed > 0 || run.notRun > 0 || run.problems > 0 ? 1 : 3;
    // The summary goes out twice: as a message for the user, sent before the response, and as the
    // command's result.
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"window/showMessage\",\"params\":{\"type\":");
        out.Int(type).Raw(",\"message\":").String(summary).Raw("}}");
    });
    return [summary](JsonOut& out) { out.String(summary); };
}

Server::Result Server::CodeActions(Json& params) {
    const Document& document = DocumentOf(params);
    const std::string uri = UriOf(params);
    const Json& range = Require(params, "range");
    const Position start = ReadPosition(Require(range, "start"));
    const Position end = ReadPosition(Require(range, "end"));
    // Quick fixes are all this server offers: a client that asks only for other kinds gets none.
    bool wanted = true;
    const Json* context = Find(params, "context");
    const Json* only = context != nullptr ? Find(*context, "only") : nullptr;
    if (only != nullptr && only->is_array()) {
        // Once the client sends a list, a kind in it must ask for quick fixes: ["refactor"] gives
        // an empty array, ["refactor", "quickfix"] gives the fixes. The empty kind also matches,
        // as the protocol's root of all kinds. Without a list, fixes are offered.
        wanted = false;
        for (const Json& kind : *only) {
            if (kind.is_string()) {
                const std::string& k = kind.get_ref<const std::string&>();
                wanted = wanted || k.empty() || k == "quickfix";
            }
        }
    }
    if (!wanted) {
        return [](JsonOut& out) { out.Raw("[]"); };
    }
    return [&document, uri, start, end](JsonOut& out) {
        WriteCodeActions(out, document, uri, start, end);
    };
}

} // namespace cexpr_lsp
