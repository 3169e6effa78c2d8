// The server on standard input and output. Messages that have already arrived are read before
// each one is handled, so that a $/cancelRequest sent with or soon after its request is seen
// first and the request is answered as cancelled; when none is waiting, the server does what
// waits for a pause (loading declarations files edited meanwhile). When the input ends without
// an exit notification, standard error says so, and what was cut off.
//
// SPDX-License-Identifier: MIT
#include "framing.h"
#include "json_read.h"
#include "server.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <new>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cexpr_lsp {

namespace {

struct Incoming {
    Json message;
    bool parsed = true;
    bool cancelled = false;
};

// A request's id, when it is one a request may have (a number or a string: ids are compared,
// and only these compare without walking a structure of any depth).
const Json* IdOf(const Json& message) {
    const Json* id = Find(message, "id");
    return id != nullptr && (id->is_string() || id->is_number_integer()) ? id : nullptr;
}

// Marks the queued request that a cancellation names.
void Cancel(std::deque<Incoming>& queue, const Json& cancellation) {
    const Json* params = Find(cancellation, "params");
    const Json* id = params != nullptr ? IdOf(*params) : nullptr;
    if (id == nullptr) {
        return;
    }
    for (Incoming& incoming : queue) {
        const Json* queued = incoming.parsed ? IdOf(incoming.message) : nullptr;
        if (queued != nullptr && incoming.message.contains("method") && *queued == *id) {
            incoming.cancelled = true;
        }
    }
}

void Enqueue(std::deque<Incoming>& queue, std::string& body) {
    Incoming incoming;
    // The body is taken: a document's text is read into the body's own buffer.
    incoming.parsed = ReadJson(std::move(body), incoming.message);
    if (!incoming.parsed) {
        incoming.message = Json();
    }
    const Json* method = incoming.parsed ? Find(incoming.message, "method") : nullptr;
    if (method != nullptr && *method == "$/cancelRequest") {
        Cancel(queue, incoming.message);
    }
    queue.push_back(std::move(incoming));
}

} // namespace

int RunLsp() {
    // A client that goes away makes writes fail; the loop then ends at the end of its input.
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
    // Large blocks (a document's text and lines, a message's body) in mappings of their own, so
    // that they go back to the system when freed. By default glibc raises this threshold to the
    // size of the largest block freed, and the blocks that grow a document's tables afterwards
    // stay in the heap once freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    FrameReader reader(STDIN_FILENO);
    Server server([](const BodyWriter& body) { WriteMessage(STDOUT_FILENO, body); });
    std::deque<Incoming> queue;
    std::string body;
    std::string problem;
    std::string endProblem;
    bool ended = false;
    bool received = false;
    while (!server.Finished()) {
        // Everything that has arrived, then, when nothing has, wait for the next message.
        while (!ended) {
            const bool wait = queue.empty();
            if (wait) {
                // A pause: what waits for one is done before the next message is awaited.
                try {
                    server.Idle();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "cexpr lsp: %s\n", e.what());
                }
            }
            const FrameReader::Status status = reader.Next(body, problem, !wait);
            if (status == FrameReader::Status::Pending) {
                break;
            }
            if (status == FrameReader::Status::End) {
                ended = true;
                endProblem = problem;
            } else if (status == FrameReader::Status::Dropped) {
                std::fprintf(stderr, "cexpr lsp: message dropped: %s\n", problem.c_str());
            } else {
                received = true;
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
                server.Process(std::move(incoming.message));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cexpr lsp: %s\n", e.what());
        }
    }
    if (!server.Finished()) {
        const char* const usage =
            "cexpr lsp reads Language Server Protocol messages (a \"Content-Length: N\" header, "
            "an empty line, then N bytes of JSON) from standard input, as an editor sends them";
        if (!endProblem.empty()) {
            std::fprintf(stderr, "cexpr lsp: %s; %s\n", endProblem.c_str(), usage);
        } else if (!received) {
            std::fprintf(stderr, "cexpr lsp: the input ended before any message; %s\n", usage);
        } else {
            std::fprintf(stderr, "cexpr lsp: the input ended without an exit notification\n");
        }
        return 1;
    }
    return server.ExitStatus();
}

} // namespace cexpr_lsp
