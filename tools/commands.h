// The tool's subcommands. Each returns the exit status: 0 when every text is well formed (and,
// for eval, evaluated), 1 when some text has an error, 2 on a usage or I/O error (with a message
// on standard error).
#ifndef CEXPR_TOOLS_COMMANDS_H
#define CEXPR_TOOLS_COMMANDS_H

#include "colour.h"

#include <string>
#include <vector>

namespace cexpr_tool {

enum ExitStatus { kExitOk = 0, kExitTextError = 1, kExitUsage = 2 };

struct OutputOptions {
    bool json = false;
    ColourMode colour = ColourMode::Auto;
};

struct CheckOptions {
    std::vector<std::string> texts;
    std::vector<std::string> files;
    bool verbose = false;
    bool strict = false;
};

int RunCheck(const CheckOptions& options, const OutputOptions& output);
int RunTokens(const std::string& text, const OutputOptions& output);
int RunVars(const std::vector<std::string>& texts, const OutputOptions& output);
// Each assignment is NAME=VALUE, NAME with its prefix.
int RunEval(const std::string& text, const std::vector<std::string>& assignments,
            const OutputOptions& output);

} // namespace cexpr_tool

#endif
