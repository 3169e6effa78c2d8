// Checked standard output. The commands' output goes through the buffer and stdio, the help that
// CLI11 prints through std::cout, which stays synchronised with stdio, so stdout's error flag sees
// both.
//
// SPDX-License-Identifier: MIT
#include "output.h"

#include "commands.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace cexpr_tool {

namespace {

// The errno of the first failed write, 0 when it set none.
int g_WriteError = 0;

// A reader that has gone ends the tool as the default action of SIGPIPE does, whatever the
// disposition it was started with. (Windows has no such signal: there it is a failed write.)
void EndOnBrokenPipe(int error) {
#if !defined(_WIN32)
    if (error != EPIPE) {
        return;
    }
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    std::raise(SIGPIPE);
    std::_Exit(kExitUsage);
#else
    (void)error;
#endif
}

} // namespace

void Output::Flush() {
    if (m_bFailed) {
        m_Buffer.clear();
        return;
    }
    errno = 0;
    const std::size_t written = std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), stdout);
    const bool failed = written != m_Buffer.size() || std::fflush(stdout) != 0;
    m_Buffer.clear();
    if (failed) {
        m_bFailed = true;
        g_WriteError = errno;
        EndOnBrokenPipe(errno);
    }
}

Output& StandardOutput() {
    static Output output;
    return output;
}

void WriteError(std::string_view message) {
    StandardOutput().Flush();
    std::fwrite(message.data(), 1, message.size(), stderr);
}

void GuardStandardDescriptors() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number, which is this one.
            const int opened = open("/dev/null", O_RDONLY);
            if (opened != fd && opened >= 0) {
                close(opened);
            }
        }
    }
#endif
}

int FinishOutput(int status) {
    Output& output = StandardOutput();
    output.Flush();
    bool failed = output.Failed();
    int error = g_WriteError;
    if (!failed) {
        errno = 0;
        std::cout.flush();
        failed = !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
        error = errno;
    }
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) {
        return status;
    }
    EndOnBrokenPipe(error);
    if (error != 0) {
        std::fprintf(stderr, "cexpr: cannot write to standard output: %s\n", std::strerror(error));
    } else {
        std::fprintf(stderr, "cexpr: cannot write to standard output\n");
    }
    return kExitUsage;
}

} // namespace cexpr_tool
