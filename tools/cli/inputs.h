// The texts a command reads: its text arguments, then each line of each file given with -f ("-":
// standard input). In a file, blank lines (nothing but blanks and tabs) and lines whose first
// other byte is '#' are skipped: neither can be a well-formed expression. An empty argument is
// still a text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_INPUTS_H
#define CEXPR_CLI_INPUTS_H

#include "source.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_tool {

struct Inputs {
    std::vector<std::string> texts;
    std::vector<std::string> files;

    bool Empty() const { return texts.empty() && files.empty(); }
};

// Calls `each` for every text, in order, and returns the worst of its statuses and of the input
// errors (a file that cannot be opened or read, a line too long, a text that does not fit in
// memory: each reported on standard error, status 2, and the other texts still read). Stops once
// a write to standard output has failed.
int ForEachInput(const char* command, const Inputs& inputs,
                 const std::function<int(const Source&, std::string_view)>& each);

} // namespace cexpr_tool

#endif
