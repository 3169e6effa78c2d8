// Standard output as a Unix filter treats it. What the commands print is gathered in one buffer
// and written out in blocks. A write that fails (a full disk, a closed descriptor, a flush or
// close that fails) is an I/O error, reported once on standard error, with status 2; a pipe whose
// reader has gone ends the tool at once and quietly, by SIGPIPE, as it ends other filters, also
// when the tool was started with SIGPIPE ignored.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_OUTPUT_H
#define CEXPR_CLI_OUTPUT_H

#include "common/byte_buffer.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace cexpr_tool {

class Output {
public:
    // The bytes that wait to be written: append to it, then call Done().
    cexpr_common::ByteBuffer& Buffer() { return m_Buffer; }
    // Writes the buffer out once it holds a block.
    void Done() {
        if (m_Buffer.size() >= kBlock) {
            Flush();
        }
    }
    // Writes out all that waits; run before anything goes to standard error, so that the two
    // streams keep their order on a terminal, and before the input may make the tool wait.
    void Flush();
    // Whether a write has failed: the commands stop then, and nothing more is written.
    bool Failed() const { return m_bFailed; }

private:
    static constexpr std::size_t kBlock = 1 << 18;
    cexpr_common::ByteBuffer m_Buffer;
    bool m_bFailed = false;
};

// The tool's standard output.
Output& StandardOutput();

// Writes a message to standard error, after what waits for standard output.
void WriteError(std::string_view message);

// Run first. A standard descriptor that is closed gets /dev/null opened for reading in its place:
// nothing the tool opens can take its number, and writes to a closed standard output still fail.
void GuardStandardDescriptors();

// Writes out what waits and closes standard output; the exit status: `status`, or 2 (with a
// message) when a write, the flush or the close failed.
int FinishOutput(int status);

} // namespace cexpr_tool

#endif
