// The checks before a run and the syntax check of a text given as bytes, shared by the
// interpreter's calls and the one-call check, so that the one-call check needs no std::string of
// its text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_INTERFACE_RUN_ENTRY_H
#define CEXPR_INTERFACE_RUN_ENTRY_H

#include "cexpr.h"

#include "syntaxer/syntaxer.h"

#include <climits>
#include <cstddef>
#include <string_view>

// Out of line, the rare paths: a run started from inside its own evaluator's call, and a text
// whose positions an int cannot hold.
[[noreturn]] void ThrowRunWhileBusy();
[[noreturn]] void ThrowTextTooLong();

// Refuses a run that the interpreter cannot carry out faithfully, before anything reaches the
// evaluator.
inline void CheckRunAllowed(const C_Expr_Syntaxer& syntaxer, std::size_t size) {
    if (syntaxer.IsBusy()) {
        ThrowRunWhileBusy();
    }
    // Every position from 0 to the length must fit in an int.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        ThrowTextTooLong();
    }
}

// A whole syntax check on the syntaxer of an interpreter; returns the run's record, which the
// syntaxer holds until its next run.
inline const C_Expr_Error& CheckSyntaxOn(C_Expr_Syntaxer& syntaxer, std::string_view text) {
    CheckRunAllowed(syntaxer, text.size());
    C_Expr_RunGuard guard(syntaxer);
    syntaxer.Reset();
    syntaxer.RunCheck(text);
    return syntaxer.GetRecord();
}

#endif
