// Checking an expression text against declarations, from the parse report of the text (made with
// its tokens kept). Two findings:
//
// - unknown_variable: a use of a variable that is not declared, on the variable as written, with
//   the closest declared name of the same kind as the replacement when one is close (see
//   Declarations::Suggest);
// - unknown_value: a text literal compared with EQU or DIFF against a variable that lists its
//   values, when the literal is not among them, on the literal, with the closest value. Only a
//   literal that is the whole operand counts, as the evaluator groups the text (brackets; MULT DIV
//   IMULT IDIV MOD; ADD SUB; comparisons; NOT; AND; XOR; OR, left to right within a level), with
//   the variable as the whole other operand; brackets around either do not matter. So in
//   %%LBT_m%% %%EQU%% %%a%% %%ADD%% %%b%% nothing is checked. Texts with a syntax error get no
//   value findings, since their grouping is not known.
//
// Findings are warnings, or errors when the declarations are strict or the caller asks. The
// token read past a complete expression is not part of it and is not checked. A text whose
// variables are all declared costs a lookup per variable and a look at each token, and allocates
// nothing; suggestions are looked for only for names found unknown, once per name and text.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_CHECK_H
#define CEXPR_DECLARATIONS_CHECK_H

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"

#include "report/parse_report.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace cexpr_declarations {

// The findings for the text the report was made from, in the order of their spans. `strict`
// makes them errors even when the declarations are not strict. Throws std::invalid_argument for a
// report made without its tokens (C_Expr_ReportTokens::LastOnly) that has any.
std::vector<Diagnostic> Check(const C_Expr_ParseReport& report, std::string_view text,
                              const Declarations& declarations, bool strict = false);

// Makes the report of the text, then checks it.
std::vector<Diagnostic> CheckText(std::string_view text, const Declarations& declarations,
                                  bool strict = false);

// A comparison whose values the check reads: EQU or DIFF with a text variable as one whole
// operand and a text literal as the other, as indexes of the report's tokens.
struct TextComparison {
    std::size_t variable;
    std::size_t literal;
};

// The comparisons of a well-formed text that the check of values reads, in text order, whatever
// is declared (what a front end lists as a variable's values); none for a text with a syntax
// error. Throws as Check does for a report without its tokens.
std::vector<TextComparison> TextComparisons(const C_Expr_ParseReport& report);

// The variable whose values a text literal written as the whole right operand of the comparison
// (EQU or DIFF) at `comparison` among a text's tokens is checked against: the declared text
// variable that is the comparison's whole left operand, as Check groups the text, when it lists
// its values. Nothing otherwise. Only the tokens before the comparison are read, so the tokens
// may end with it (an editor completing the word after it).
std::optional<Variable> ComparedVariable(const std::vector<C_Expr_ReportedToken>& tokens,
                                         std::size_t comparison, std::string_view text,
                                         const Declarations& declarations);

} // namespace cexpr_declarations

#endif
