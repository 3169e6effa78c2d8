// Standard output as a Unix tool treats it: a write that fails (a full disk, a closed descriptor,
// a flush or close that fails) is an I/O error, reported once on standard error, with status 2.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_OUTPUT_H
#define CEXPR_CLI_OUTPUT_H

namespace cexpr_tool {

// Run first. A standard descriptor that is closed gets /dev/null opened for reading in its place:
// nothing the tool opens can take its number, and writes to a closed standard output still fail.
void GuardStandardDescriptors();

// Whether a write to standard output has failed so far: the commands stop early then.
bool OutputFailed();

// Flushes and closes standard output; the exit status: `status`, or 2 (with a message) when a
// write, the flush or the close failed.
int FinishOutput(int status);

} // namespace cexpr_tool

#endif
