// Declarations as Compile reads them: the declared names in the declarations component's model
// (plain C++, inside this library and hidden), and the check of a text's variables against them.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_DECLARED_H
#define CEXPR_EVAL_DECLARED_H

#include <cexpr_eval.h>

#include "cexpr_declarations/model.h"
#include "report/parse_report.h"

#include <optional>
#include <string_view>

namespace cexpr_eval {

struct Declarations::Data {
    cexpr_declarations::Declarations model;
};

// The failure of a text whose expression uses a variable that is not declared, at the first such
// use; nothing when every variable is declared. The report is the text's, with its tokens kept.
std::optional<Error> UndeclaredVariable(const C_Expr_ParseReport& report, std::string_view text,
                                        const Declarations& declared);

} // namespace cexpr_eval

#endif
