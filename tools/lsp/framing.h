// The protocol's framing over a file descriptor: header lines ("Content-Length: N"), an empty
// line, then N bytes of body. The reader resynchronises on malformed headers, drops bodies past
// a size limit without holding them, keeps no more than one header line of garbage, and hands a
// large body over in the buffer it was read into. The writer sends a body that a BodyWriter
// writes: a small one from memory, a large one measured first and then written as it is made.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_FRAMING_H
#define CEXPR_LSP_FRAMING_H

#include "json_out.h"

#include <cstddef>
#include <string>

namespace cexpr_lsp {

class FrameReader {
public:
    enum class Status {
        Frame,   // a body was read
        Dropped, // a malformed or oversized message was skipped; `problem` says why
        Pending, // only with buffered reads: no whole message in the buffer yet
        End,     // end of input; `problem` says what was cut off, if anything
    };

    explicit FrameReader(int fd, std::size_t maxBody = kDefaultMaxBody);

    // Reads the next message. With `onlyBuffered`, reads nothing from the descriptor and returns
    // Pending when the bytes already received hold no whole message.
    Status Next(std::string& body, std::string& problem, bool onlyBuffered = false);

    static constexpr std::size_t kDefaultMaxBody = std::size_t{1} << 30;
    static constexpr std::size_t kMaxHeaderLine = 8192;
    // Bodies past this size are handed over in the buffer they were read into.
    static constexpr std::size_t kLargeBody = std::size_t{1} << 20;
    static constexpr std::size_t kReadSize = 65536;

private:
    enum class State { Headers, Body, Discard };
    // Reads more bytes; false at the end of input or on an error.
    bool Fill();
    void ResetHeaders();
    // Takes one header line; returns true when the headers ended and the state changed.
    bool TakeHeaderLine(std::string_view line, std::string& problem, bool& dropped);

    int m_Fd;
    std::size_t m_MaxBody;
    std::string m_Buffer;
    std::size_t m_Pos = 0;
    State m_State = State::Headers;
    bool m_SawHeader = false;
    bool m_BadHeader = false;
    bool m_LongLine = false;
    bool m_HaveLength = false;
    std::size_t m_Length = 0;
    // The start of the first header line of the current message that is not a header.
    std::string m_BadLine;
};

// Writes one message with its header; false when the output is gone.
bool WriteFrame(int fd, std::string_view body);
// Writes the message that `body` writes (running it twice when it is large); false when the
// output is gone.
bool WriteMessage(int fd, const BodyWriter& body);

} // namespace cexpr_lsp

#endif
