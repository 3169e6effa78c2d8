// Which declared names and values a text can write: the core reads "%%" + content + "%%" and says
// whether that is one word and what kind of token it is, so that the loader accepts exactly the
// names and values the lexer produces and never keeps its own idea of a word.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_WORDS_H
#define CEXPR_DECLARATIONS_WORDS_H

#include "cexpr.h"

#include "report/parse_report.h"

#include <string>
#include <string_view>

namespace cexpr_declarations::detail {

struct WordKind {
    // Whether "%%content%%" is one whole word; a content that holds "%%" or ends with "%" is not.
    bool whole = false;
    C_Expr_Tokens token = TOKEN_NONE;
    C_Expr_TokensVarType varType = VARTYPE_NONE;
};

// Reuses its text and report from word to word.
class WordReader {
public:
    WordKind Read(std::string_view content);

private:
    std::string m_Text;
    C_Expr_ParseReport m_Report;
};

} // namespace cexpr_declarations::detail

#endif
