// A second, deliberately plain implementation of the lexer and the grammar, used only by the
// differential tests. It follows the scanning steps and the rule tables one for one, as ordinary
// recursive functions with their own copies of the keyword and prefix tables, so that it shares no
// code and no shortcuts with the library. It answers what an interpreter with an evaluator reports
// for a text: the error code and position, and the tokens the evaluator receives, in order.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TESTS_REFERENCE_PARSER_H
#define CEXPR_TESTS_REFERENCE_PARSER_H

#include "support/recording_semanter.h"

#include <string>
#include <vector>

namespace cexpr_test {
namespace reference {

struct Outcome {
    int code = 0;              // a C_Expr_Error::C_Expr_ErrorType value
    int position = -1;         // byte index, -1 without error
    std::vector<Token> tokens; // what AddToken receives during an evaluation, in order
};

// Parses the text from scratch, as one evaluation run with token delivery on.
Outcome Run(const std::string& text);

} // namespace reference
} // namespace cexpr_test

#endif
