// Checked standard output. Standard output is written through stdio and through std::cout (the
// help that CLI11 prints), which stays synchronised with stdio, so stdout's error flag sees both.
//
// SPDX-License-Identifier: MIT
#include "output.h"

#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cexpr_tool {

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

bool OutputFailed() {
    return std::ferror(stdout) != 0;
}

int FinishOutput(int status) {
    errno = 0;
    std::cout.flush();
    bool failed = !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) {
        return status;
    }
    if (error != 0) {
        std::fprintf(stderr, "cexpr: cannot write to standard output: %s\n", std::strerror(error));
    } else {
        std::fprintf(stderr, "cexpr: cannot write to standard output\n");
    }
    return kExitUsage;
}

} // namespace cexpr_tool
