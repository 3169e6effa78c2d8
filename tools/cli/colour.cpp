// The terminal test behind --color=auto.
//
// SPDX-License-Identifier: MIT
#include "colour.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#define CEXPR_ISATTY(fd) _isatty(fd)
#define CEXPR_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define CEXPR_ISATTY(fd) isatty(fd)
#define CEXPR_FILENO(f) fileno(f)
#endif

namespace cexpr_tool {

bool UseColour(ColourMode mode, std::FILE* stream) {
    // Never and Always are settled here, so an explicit choice outranks both environment variables
    // and the stream is not looked at.
    if (mode != ColourMode::Auto) {
        return mode == ColourMode::Always;
    }
    const char* noColour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset; NO_COLOR=0 still turns colour off, because the value is
    // only tested for being non-empty.
    if (noColour != nullptr && noColour[0] != '\0') {
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        return false;
    }
    return IsTerminal(stream);
}

bool IsTerminal(std::FILE* stream) {
    return CEXPR_ISATTY(CEXPR_FILENO(stream)) != 0;
}

} // namespace cexpr_tool
