// The parse report: everything one parse of a text knows, handed out once, for the project's own
// front ends (the tool, the evaluator component, the language server, the WebAssembly module and
// the Python binding). Besides the record it holds every delivered token with its byte span, where
// a complete expression ended before the text did, where an error's offending token lies, and the
// variables the expression uses.
//
// It is internal: nothing here is exported from the shared library, and the public header does
// not change. Front ends link the static form and this folder's library. The report is filled by
// the syntaxer's own run, in a form of its reads that records each token's kind and places as it
// takes it (syntaxer/token_log.h), so a report costs one parse and no copy of any token's text;
// ordinary runs of the interpreter pay one test per run for it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_REPORT_PARSE_REPORT_H
#define CEXPR_REPORT_PARSE_REPORT_H

#include "cexpr.h"

#include "syntaxer/token_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// C_Expr_Span, C_Expr_ReportedToken (a token with its places) and C_Expr_ReportedVariable (a
// variable's name) are those of syntaxer/token_log.h, where the parse records them.

// What makes an error's message more precise than its code alone (cexpr_names::Message gives the
// words for a code and its detail).
enum class C_Expr_MessageDetail : unsigned char {
    None,
    // Codes 2 and 5: the error lies at the end of the text, not at a token.
    AtEnd,
    // Code 6: the word lacks its opening delimiter, or has it and lacks its closing one.
    NoOpeningDelimiter,
    NoClosingDelimiter,
};

struct C_Expr_ParseReport {
    // The parse's record, as CheckSyntax gives it.
    C_Expr_Error::C_Expr_ErrorType code = C_Expr_Error::ERR_NONE;
    int position = -1;

    // Every delivered token in order, when the run was asked to keep them; otherwise empty.
    std::vector<C_Expr_ReportedToken> tokens;
    // How many tokens were delivered, kept or not, and the last of them (valid when the count is
    // not 0): the offending token of a syntax error, or the token read past a complete expression.
    std::size_t tokenCount = 0;
    C_Expr_ReportedToken lastToken = C_Expr_ReportedToken::None();

    // For a well-formed text whose expression is complete before the text ends: the index of the
    // token at which it ended (read and delivered, but not part of it: the text after it was not
    // read), which is always the last delivered token. -1 otherwise.
    long endedAt = -1;
    // For codes 2, 4 and 5: the error was found at the end of the text, not at a token.
    bool errorAtEnd = false;
    // For code 6: the word has its opening delimiter, so the closing one is missing.
    bool hasOpeningDelimiter = false;
    // The same facts as the message needs them.
    C_Expr_MessageDetail detail = C_Expr_MessageDetail::None;
    // Where the parse stopped reading: just past the last token it read (the text's length when it
    // read the whole text, trailing blanks included), or the end of the offending span of a
    // malformed word or number. The bytes from here on were never read: after an early end they
    // are the rest of the text.
    int stoppedAt = 0;
    // For an error, the offending token: for codes 2, 4 and 5 the token at which it was found (an
    // empty span at the position when that is the end of the text); for code 7 the malformed
    // number as the lexer read it; for code 6 the word from its first byte to the end of the text
    // when it has its opening delimiter, otherwise to the next blank. {-1, -1} for code 0.
    C_Expr_Span offending{-1, -1};

    // The variables of the expression's own tokens (not the one read past its end), each once, in
    // order of first use (every use, in token order, for KeepEveryUse).
    std::vector<C_Expr_ReportedVariable> variables;

    bool Ok() const { return code == C_Expr_Error::ERR_NONE; }
    // The bytes of a span of the text the report was made from.
    static std::string_view Slice(std::string_view text, C_Expr_Span span) {
        return text.substr(static_cast<std::size_t>(span.start),
                           static_cast<std::size_t>(span.end - span.start));
    }
};

// Keep: every token, and each variable once. LastOnly: a count of the tokens and the last of them.
// KeepEveryUse: every token, and in `variables` every use of a variable in token order, repeats
// included (the one read past a complete expression left out), for a caller that indexes the
// variables as it walks the tokens.
enum class C_Expr_ReportTokens { Keep, LastOnly, KeepEveryUse };

// The number of values of each of the library's enumerations, for layers in other languages that
// keep tables indexed by them: codes 0 to 7, token values 0 to 25 (23 is no token), variable
// kinds 0 to 6.
inline constexpr int C_Expr_CodeCount = 8;
inline constexpr int C_Expr_TokenValueCount = 26;
inline constexpr int C_Expr_VarTypeCount = 7;
inline constexpr int C_Expr_MessageDetailCount = 4;

// Checks the text, as C_Expr_Interpreter::CheckSyntax does, filling the report (which it clears
// first). Throws std::length_error for a text longer than INT_MAX bytes, and std::bad_alloc; the
// report is then unspecified.
void C_Expr_ReportCheck(std::string_view text, C_Expr_ParseReport& report,
                        C_Expr_ReportTokens keep = C_Expr_ReportTokens::Keep);

// Runs the text on the interpreter exactly as interpreter.Evaluate(text) does (Initialise, every
// token to its evaluator, then its verdict when the parse is clean), filling the report with the
// parse. Returns the interpreter's record, which holds the evaluator's verdict; the report holds
// the parse's record. Throws as Evaluate does, std::logic_error too when called from inside one of
// the interpreter's own evaluator's calls.
const C_Expr_Error& C_Expr_ReportEvaluate(C_Expr_Interpreter& interpreter, const std::string& text,
                                          C_Expr_ParseReport& report,
                                          C_Expr_ReportTokens keep = C_Expr_ReportTokens::Keep);

#endif
