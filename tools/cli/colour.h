// Whether to colour what the tool writes: never, always, or only when the stream is a terminal
// (and neither NO_COLOR is set nor TERM is "dumb"); and whether a stream is a terminal.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_COLOUR_H
#define CEXPR_CLI_COLOUR_H

#include <cstdio>

namespace cexpr_tool {

enum class ColourMode { Never, Always, Auto };

bool UseColour(ColourMode mode, std::FILE* stream);

// Whether the stream is a terminal.
bool IsTerminal(std::FILE* stream);

} // namespace cexpr_tool

#endif
