// A function marked CEXPR_ALWAYS_INLINE is inlined wherever it is called: the lexer's steps into
// its scan, and the scan, the syntaxer's reads and the grammar's rules into the grammar's loop,
// so that a step of the hot loop costs no call of its own. One marked CEXPR_NEVER_INLINE is not.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_ALWAYS_INLINE_H
#define CEXPR_ALWAYS_INLINE_H

#if defined(__GNUC__)
#define CEXPR_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define CEXPR_ALWAYS_INLINE inline
#endif

// A rare path kept out of a hot function, so that the function is compiled as it would be without
// it.
#if defined(__GNUC__)
#define CEXPR_NEVER_INLINE __attribute__((noinline))
#else
#define CEXPR_NEVER_INLINE
#endif

#endif
