// The objects behind the C interface's opaque handles: a checker holds one parse report and its
// message (and, given declarations, a reference to them and the findings of its last check),
// declarations the model a load gave and the source's diagnostics, a program one compiled
// cexpr_eval::Program, a values handle a list of values in the evaluator's own form, a result one
// value or failure (and the room that naming variables needs from one evaluation to the next).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_HANDLES_H
#define CEXPR_C_HANDLES_H

#include "cexpr_c.h"

#include "result_slot.h"
#include "variable_index.h"

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"
#include "report/parse_report.h"

#include <cexpr_eval.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct cexpr_checker {
    C_Expr_ParseReport report;
    std::string message;
    // False until a check has filled the report, and after one that threw.
    bool holdsCheck = false;
    // Whether the caller asked for the tokens: the report keeps them for the declarations too.
    bool tokensKept = false;
    std::optional<cexpr_declarations::Declarations> declarations;
    std::vector<cexpr_declarations::Diagnostic> findings;
};

struct cexpr_decls {
    // Nothing when the source could not be used.
    std::optional<cexpr_declarations::Declarations> declarations;
    std::vector<cexpr_declarations::FileDiagnostic> diagnostics;
};

namespace cexpr_c {

// Checks the text of the checker's last check, whose report kept its tokens, against the
// checker's declarations, replacing the findings; none without declarations.
void CheckDeclared(cexpr_checker& checker, std::string_view text, bool strict);

} // namespace cexpr_c

struct cexpr_program {
    explicit cexpr_program(cexpr_eval::Program compiled)
        : program(std::move(compiled)), index(program.Variables()) {}
    cexpr_eval::Program program;
    cexpr_c::VariableIndex index;
};

struct cexpr_values {
    std::vector<cexpr_eval::Value> list;
};

struct cexpr_result {
    cexpr_c::ResultSlot slot;
    // The values of a program's variables in its order, for Program::Evaluate with a list, and
    // which of them an evaluation with named values has set.
    std::vector<cexpr_eval::Value> values;
    std::vector<unsigned char> given;
};

#endif
