// What the library answers for one text, with what a person needs to see it: the tokens as an
// evaluator receives them, where each stands in the text, where an error's offending token lies,
// and whether the expression ended before the text did.
#ifndef CEXPR_TOOLS_TEXT_ANALYSIS_H
#define CEXPR_TOOLS_TEXT_ANALYSIS_H

#include "cexpr.h"

#include <string>
#include <vector>

namespace cexpr_tool {

// Bytes [start, end) of a text.
struct Span {
    int start = 0;
    int end = 0;
};

struct DeliveredToken {
    std::string text;
    C_Expr_Tokens token;
    C_Expr_TokensVarType varType;
    Span span;
};

struct TextAnalysis {
    // The record, as C_Expr_Interpreter::CheckSyntax gives it.
    C_Expr_Error::C_Expr_ErrorType code = C_Expr_Error::ERR_NONE;
    int position = -1;
    // Every token delivered to an evaluator, in order.
    std::vector<DeliveredToken> tokens;
    // For a well-formed text whose expression is complete before the text ends: the index in
    // `tokens` of the token at which it ended (read and delivered, but not part of it; the text
    // after it was not read). -1 otherwise.
    int endedAt = -1;
    // For an error, the offending token: for codes 2, 4 and 5 the token just before the position
    // (an empty span at the position when it is the end of the text), for codes 6 and 7 the
    // malformed token from the position on.
    Span offending;
    // For code 6: whether the opening delimiter is there (so the closing one is missing).
    bool hasOpeningDelimiter = false;
    // For codes 2 and 5: the offending token is the end of the text.
    bool atEnd = false;
};

// Checks the text through the library and finds the spans by scanning it again with the
// library's lexer.
TextAnalysis AnalyseText(const std::string& text);

} // namespace cexpr_tool

#endif
