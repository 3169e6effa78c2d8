// The server on standard input and output. Messages that have already arrived are read before
// each one is handled, so that a $/cancelRequest sent with or soon after its request is seen
// first and the request is answered as cancelled.
//
// SPDX-License-Identifier: MIT
#include "framing.h"
#include "server.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <new>

#include <unistd.h>

namespace cexpr_lsp {

namespace {

struct Incoming {
    Json message;
    bool parsed = true;
    bool cancelled = false;
};

bool IsRequest(const Json& message) {
    return message.is_object() && message.contains("id") && message.contains("method");
}

// Marks the queued request that a cancellation names.
void Cancel(std::deque<Incoming>& queue, const Json& cancellation) {
    const Json* params = cancellation.contains("params") ? &cancellation["params"] : nullptr;
    if (params == nullptr || !params->is_object() || !params->contains("id")) {
        return;
    }
    for (Incoming& incoming : queue) {
        if (incoming.parsed && IsRequest(incoming.message) &&
            incoming.message["id"] == (*params)["id"]) {
            incoming.cancelled = true;
        }
    }
}

void Enqueue(std::deque<Incoming>& queue, const std::string& body) {
    Incoming incoming;
    incoming.message = Json::parse(body, nullptr, false);
    incoming.parsed = !incoming.message.is_discarded();
    if (incoming.parsed && incoming.message.is_object() &&
        incoming.message.value("method", Json()) == "$/cancelRequest") {
        Cancel(queue, incoming.message);
    }
    queue.push_back(std::move(incoming));
}

} // namespace

int RunLsp() {
    // A client that goes away makes writes fail; the loop then ends at the end of its input.
    std::signal(SIGPIPE, SIG_IGN);
    FrameReader reader(STDIN_FILENO);
    Server server([](const std::string& body) { WriteFrame(STDOUT_FILENO, body); });
    std::deque<Incoming> queue;
    std::string body;
    std::string problem;
    bool ended = false;
    while (!server.Finished()) {
        // Everything that has arrived, then, when nothing has, wait for the next message.
        while (!ended) {
            const bool wait = queue.empty();
            const FrameReader::Status status = reader.Next(body, problem, !wait);
            if (status == FrameReader::Status::Pending) {
                break;
            }
            if (status == FrameReader::Status::End) {
                ended = true;
            } else if (status == FrameReader::Status::Dropped) {
                std::fprintf(stderr, "cexpr lsp: message dropped: %s\n", problem.c_str());
            } else {
                try {
                    Enqueue(queue, body);
                } catch (const std::bad_alloc&) {
                    std::fprintf(stderr, "cexpr lsp: message dropped: out of memory\n");
                }
                body.clear();
                body.shrink_to_fit();
            }
        }
        if (queue.empty()) {
            break;
        }
        Incoming incoming = std::move(queue.front());
        queue.pop_front();
        try {
            if (!incoming.parsed) {
                server.ProcessUnparsable();
            } else if (incoming.cancelled) {
                server.ProcessCancelled(incoming.message);
            } else {
                server.Process(incoming.message);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cexpr lsp: %s\n", e.what());
        }
    }
    return server.ExitStatus() == 0 && server.Finished() ? 0 : 1;
}

} // namespace cexpr_lsp
