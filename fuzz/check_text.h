// The properties every fuzz target checks on one expression text. A violation aborts with the
// text and what was wrong, so that libFuzzer keeps the input as a crash artefact.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_FUZZ_CHECK_TEXT_H
#define CEXPR_FUZZ_CHECK_TEXT_H

#include <cstddef>
#include <string>

namespace cexpr_fuzz {

// Texts up to this length are also compared with the reference parser of the tests. That parser
// recurses a few calls deep for each operator and bracket that nests, and every such token takes
// at least seven bytes ("%%NOT%%"), so 16 KiB stay below 2400 levels. The deepest shapes of that
// length (brackets, NOT, numeric and text chains, comparisons joined by AND) run on a 512 KiB
// stack in the fuzz build, a sixteenth of the default 8 MiB.
constexpr std::size_t g_ReferenceMaxBytes = 16384;

// Runs the text every way the library offers (tests/support/every_way.h), twice on the same
// interpreters, and checks what the ways report against each other, against the reference parser
// and against the rules that hold for every text.
void CheckText(const std::string& text);

} // namespace cexpr_fuzz

#endif
