// The language server's state and dispatch: the lifecycle, the open documents, and one handler
// for each method. It reads parsed messages and writes its answers and notifications through a
// callback, so that it runs the same over standard input and output and inside a benchmark.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_SERVER_H
#define CEXPR_LSP_SERVER_H

#include "protocol.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace cexpr_lsp {

class Server {
public:
    using Sender = std::function<void(const std::string&)>;
    explicit Server(Sender send);

    // Handles one message the client sent.
    void Process(const Json& message);
    // Answers a body that is not JSON.
    void ProcessUnparsable();
    // Answers a request the client cancelled before it was handled.
    void ProcessCancelled(const Json& request);

    // Whether the client sent exit, and the status to exit with.
    bool Finished() const { return m_Finished; }
    int ExitStatus() const { return m_ShutDown ? 0 : 1; }

    const Document* Find(const std::string& uri) const;

private:
    using Handler = Json (Server::*)(const Json& params);

    void Request(const Json& id, const std::string& method, const Json& params);
    void Notification(const std::string& method, const Json& params);
    void Respond(const Json& id, Json result);
    void Fail(const Json& id, int code, const std::string& message);
    void Publish(const std::string& uri, const Document* document);
    Document& Open(const Json& params);

    Json Initialize(const Json& params);
    Json Shutdown(const Json& params);
    Json SemanticTokensFull(const Json& params);
    Json SemanticTokensRange(const Json& params);
    Json HoverAt(const Json& params);
    Json CompletionAt(const Json& params);
    Json Symbols(const Json& params);
    Json Format(const Json& params);

    void DidOpen(const Json& params);
    void DidChange(const Json& params);
    void DidClose(const Json& params);

    Sender m_Send;
    bool m_Initialized = false;
    bool m_ShutDown = false;
    bool m_Finished = false;
    Encoding m_Encoding = Encoding::Utf16;
    std::map<std::string, std::unique_ptr<Document>> m_Documents;
};

// Runs the server on standard input and output until exit or the end of input; returns the
// process's exit status.
int RunLsp();

} // namespace cexpr_lsp

#endif
