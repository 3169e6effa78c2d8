// Dispatch of requests and notifications to their handlers, with the lifecycle's rules: nothing
// before initialize, nothing but exit after shutdown, and an error for every failed request.
//
// SPDX-License-Identifier: MIT
#include "server.h"

#include "lsp_features.h"

#include "cexpr.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#define CEXPR_LSP_STR2(x) #x
#define CEXPR_LSP_STR(x) CEXPR_LSP_STR2(x)

namespace cexpr_lsp {

namespace {

constexpr int kSyncIncremental = 2;

bool IsCexprDocument(const std::string& uri, const std::string& languageId) {
    const std::string suffix = ".cexpr";
    return languageId == "cexpr" ||
           (uri.size() >= suffix.size() &&
            uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) == 0);
}

const Json& Member(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        throw RequestError{error_code::kInvalidParams, std::string("missing \"") + key + "\""};
    }
    return object[key];
}

std::string UriOf(const Json& params) {
    const Json& uri = Member(Member(params, "textDocument"), "uri");
    if (!uri.is_string()) {
        throw RequestError{error_code::kInvalidParams, "the document's uri is not a string"};
    }
    return uri.get<std::string>();
}

} // namespace

Server::Server(Sender send) : m_Send(std::move(send)) {}

const Document* Server::Find(const std::string& uri) const {
    const auto found = m_Documents.find(uri);
    return found == m_Documents.end() ? nullptr : found->second.get();
}

void Server::Respond(const Json& id, Json result) {
    m_Send(Dump(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void Server::Fail(const Json& id, int code, const std::string& message) {
    m_Send(Dump(
        Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void Server::ProcessUnparsable() {
    Fail(nullptr, error_code::kParseError, "the message is not JSON");
}

void Server::ProcessCancelled(const Json& request) {
    Fail(request["id"], error_code::kRequestCancelled, "cancelled");
}

void Server::Process(const Json& message) {
    if (!message.is_object()) {
        Fail(nullptr, error_code::kInvalidRequest, "a message is a JSON object");
        return;
    }
    const auto id = message.find("id");
    const bool hasId = id != message.end();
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
    if (!method->is_string() || (hasId && !validId)) {
        Fail(validId ? *id : Json(nullptr), error_code::kInvalidRequest,
             "the method must be a string and the id a number or a string");
        return;
    }
    // By reference: a didOpen's params hold the whole document.
    static const Json noParams = Json::object();
    const auto found = message.find("params");
    const Json& params = found != message.end() ? *found : noParams;
    if (hasId) {
        Request(*id, method->get<std::string>(), params);
    } else {
        Notification(method->get<std::string>(), params);
    }
}

void Server::Request(const Json& id, const std::string& method, const Json& params) {
    if (m_ShutDown) {
        Fail(id, error_code::kInvalidRequest, "the server is shut down");
        return;
    }
    if (!m_Initialized && method != "initialize") {
        Fail(id, error_code::kServerNotInitialized, "the server is not initialized");
        return;
    }
    static const std::map<std::string, Handler> handlers = {
        {"initialize", &Server::Initialize},
        {"shutdown", &Server::Shutdown},
        {"textDocument/semanticTokens/full", &Server::SemanticTokensFull},
        {"textDocument/semanticTokens/range", &Server::SemanticTokensRange},
        {"textDocument/hover", &Server::HoverAt},
        {"textDocument/completion", &Server::CompletionAt},
        {"textDocument/documentSymbol", &Server::Symbols},
        {"textDocument/formatting", &Server::Format},
    };
    const auto handler = handlers.find(method);
    if (handler == handlers.end()) {
        Fail(id, error_code::kMethodNotFound, "unknown method " + method);
        return;
    }
    try {
        Json result = (this->*handler->second)(params);
        Respond(id, std::move(result));
    } catch (const RequestError& e) {
        Fail(id, e.code, e.message);
    } catch (const Json::exception& e) {
        Fail(id, error_code::kInvalidParams, e.what());
    } catch (const std::bad_alloc&) {
        Fail(id, error_code::kInternalError, "out of memory");
    } catch (const std::exception& e) {
        Fail(id, error_code::kInternalError, e.what());
    }
}

void Server::Notification(const std::string& method, const Json& params) {
    if (method == "exit") {
        m_Finished = true;
        return;
    }
    if (!m_Initialized || m_ShutDown) {
        return;
    }
    try {
        if (method == "textDocument/didOpen") {
            DidOpen(params);
        } else if (method == "textDocument/didChange") {
            DidChange(params);
        } else if (method == "textDocument/didClose") {
            DidClose(params);
        }
    } catch (const RequestError& e) {
        std::fprintf(stderr, "cexpr lsp: %s: %s\n", method.c_str(), e.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cexpr lsp: %s: %s\n", method.c_str(), e.what());
    }
}

Json Server::Initialize(const Json& params) {
    if (m_Initialized) {
        throw RequestError{error_code::kInvalidRequest, "the server is already initialized"};
    }
    m_Encoding = Encoding::Utf16;
    const Json encodings =
        params.is_object()
            ? params.value(Json::json_pointer("/capabilities/general/positionEncodings"),
                           Json::array())
            : Json::array();
    if (encodings.is_array()) {
        for (const Json& encoding : encodings) {
            if (encoding == "utf-8") {
                m_Encoding = Encoding::Utf8;
            }
        }
    }
    m_Initialized = true;
    return Json{{"capabilities",
                 {{"positionEncoding", m_Encoding == Encoding::Utf8 ? "utf-8" : "utf-16"},
                  {"textDocumentSync", {{"openClose", true}, {"change", kSyncIncremental}}},
                  {"semanticTokensProvider",
                   {{"legend", SemanticTokensLegend()}, {"full", true}, {"range", true}}},
                  {"hoverProvider", true},
                  {"completionProvider", {{"triggerCharacters", {"%"}}}},
                  {"documentSymbolProvider", true},
                  {"documentFormattingProvider", true}}},
                {"serverInfo",
                 {{"name", "cexpr"},
                  {"version", CEXPR_LSP_STR(CEXPR_VERSION_MAJOR) "." CEXPR_LSP_STR(
                                  CEXPR_VERSION_MINOR) "." CEXPR_LSP_STR(CEXPR_VERSION_PATCH)}}}};
}

Json Server::Shutdown(const Json&) {
    m_ShutDown = true;
    m_Documents.clear();
    return nullptr;
}

namespace {

const Document& Require(const Server& server, const Json& params) {
    const Document* document = server.Find(UriOf(params));
    if (document == nullptr) {
        throw RequestError{error_code::kInvalidParams, "no open document " + UriOf(params)};
    }
    return *document;
}

} // namespace

Json Server::SemanticTokensFull(const Json& params) {
    const Document& document = Require(*this, params);
    return SemanticTokens(document, 0, document.Lines().size());
}

Json Server::SemanticTokensRange(const Json& params) {
    const Document& document = Require(*this, params);
    const Json& range = Member(params, "range");
    const Position start = ReadPosition(Member(range, "start"));
    const Position end = ReadPosition(Member(range, "end"));
    if (end.line < start.line || end.line < 0) {
        return SemanticTokens(document, 1, 0);
    }
    return SemanticTokens(document, static_cast<std::size_t>(std::max<long>(start.line, 0)),
                          static_cast<std::size_t>(end.line));
}

Json Server::HoverAt(const Json& params) {
    const Document& document = Require(*this, params);
    return Hover(document, ReadPosition(Member(params, "position")));
}

Json Server::CompletionAt(const Json& params) {
    const Document& document = Require(*this, params);
    return Completion(document, ReadPosition(Member(params, "position")));
}

Json Server::Symbols(const Json& params) {
    return DocumentSymbols(Require(*this, params));
}

Json Server::Format(const Json& params) {
    return Formatting(Require(*this, params));
}

void Server::Publish(const std::string& uri, const Document* document) {
    Json params{{"uri", uri}, {"diagnostics", Json::array()}};
    if (document != nullptr) {
        params["version"] = document->Version();
    }
    std::string message = Dump(Json{{"jsonrpc", "2.0"},
                                    {"method", "textDocument/publishDiagnostics"},
                                    {"params", std::move(params)}});
    if (document != nullptr) {
        // The array is written apart, from what each line keeps; its place is the only one
        // where this text stands outside a string.
        const std::string_view empty = "\"diagnostics\":[]";
        const std::size_t at = message.find(empty);
        message.replace(at + empty.size() - 2, 2, Diagnostics(*document));
    }
    m_Send(message);
}

void Server::DidOpen(const Json& params) {
    const Json& item = Member(params, "textDocument");
    const std::string uri = UriOf(params);
    const Json& text = Member(item, "text");
    const std::string languageId = item.value("languageId", std::string());
    if (!text.is_string() || !IsCexprDocument(uri, languageId)) {
        return;
    }
    const long version = item.value("version", 0L);
    const std::string& bytes = text.get_ref<const std::string&>();
    // Freed before the new one is made, so that reopening costs one document.
    m_Documents.erase(uri);
    auto document = std::make_unique<Document>(bytes, version, m_Encoding);
    const Document* opened = document.get();
    m_Documents[uri] = std::move(document);
    Publish(uri, opened);
}

void Server::DidChange(const Json& params) {
    const std::string uri = UriOf(params);
    const auto found = m_Documents.find(uri);
    if (found == m_Documents.end()) {
        throw RequestError{error_code::kInvalidParams, "no open document " + uri};
    }
    Document& document = *found->second;
    const Json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) {
        throw RequestError{error_code::kInvalidParams, "contentChanges is not an array"};
    }
    for (const Json& change : changes) {
        const Json& text = Member(change, "text");
        if (!text.is_string()) {
            continue;
        }
        const std::string& bytes = text.get_ref<const std::string&>();
        if (change.contains("range")) {
            const Json& range = change["range"];
            document.Edit(ReadPosition(Member(range, "start")), ReadPosition(Member(range, "end")),
                          bytes);
        } else {
            document.Replace(bytes);
        }
    }
    const Json& version = Member(params, "textDocument").value("version", Json(nullptr));
    if (version.is_number_integer()) {
        document.SetVersion(version.get<long>());
    }
    Publish(uri, &document);
}

void Server::DidClose(const Json& params) {
    const std::string uri = UriOf(params);
    if (m_Documents.erase(uri) > 0) {
        Publish(uri, nullptr);
    }
}

} // namespace cexpr_lsp
