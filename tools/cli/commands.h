// The tool's subcommands. Each returns the exit status: 0 when every text is well formed (and,
// for eval, evaluated), 1 when some text has an error, 2 on a usage or I/O error (with a message
// on standard error).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_COMMANDS_H
#define CEXPR_CLI_COMMANDS_H

#include "colour.h"
#include "declared.h"
#include "inputs.h"

#include <string>
#include <vector>

namespace cexpr_tool {

enum ExitStatus { kExitOk = 0, kExitTextError = 1, kExitUsage = 2 };

struct OutputOptions {
    bool json = false;
    ColourMode colour = ColourMode::Auto;
};

struct CheckOptions {
    Inputs inputs;
    bool verbose = false;
    // An early end, and the findings against the declared variables, are errors.
    bool strict = false;
    DeclarationOptions declarations;
};

struct VarsOptions {
    Inputs inputs;
    DeclarationOptions declarations;
    // The findings against the declared variables are errors.
    bool strict = false;
    // Write a declarations file for the variables instead of listing them.
    bool declare = false;
};

struct EvalOptions {
    Inputs inputs;
    // Each is NAME=VALUE, NAME with its prefix.
    std::vector<std::string> assignments;
    DeclarationOptions declarations;
    // The findings against the declared variables are errors, and their texts not evaluated.
    bool strict = false;
    // Show the value of every sub-expression, and which clauses decided the result.
    bool explain = false;
};

struct TestOptions {
    // Cases files.
    std::vector<std::string> files;
    // Where to write JUnit XML; empty for nowhere.
    std::string junit;
    // Report the condition coverage of each expression over its cases.
    bool coverage = false;
};

int RunCheck(const CheckOptions& options, const OutputOptions& output);
int RunTokens(const Inputs& inputs, const OutputOptions& output);
int RunVars(const VarsOptions& options, const OutputOptions& output);
int RunEval(const EvalOptions& options, const OutputOptions& output);
int RunTest(const TestOptions& options, const OutputOptions& output);

} // namespace cexpr_tool

#endif
