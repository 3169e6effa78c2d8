// The objects behind the C interface's opaque handles: a checker holds one parse report and its
// message (and, given declarations, a reference to them and the findings of its last check),
// declarations the model a load gave, the source's diagnostics and the names the evaluator compiles
// against, a program one compiled
// cexpr_eval::Program with the index of its variables' names, a values handle its own copies of
// the values and bindings made from them, a result one value or failure and the bindings of the
// last program it evaluated (with the room that naming variables and a resolver's texts need).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_C_HANDLES_H
#define CEXPR_C_HANDLES_H

#include "cexpr_c.h"

#include "bound.h"
#include "result_slot.h"
#include "variable_index.h"

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"
#include "report/parse_report.h"

#include <cexpr_eval.h>

#include <cstdint>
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
    // The declared names as the evaluator's compile takes them, made with the handle so that
    // threads compiling against it at once only read it.
    cexpr_eval::Declarations names;
};

namespace cexpr_c {

// Checks the text of the checker's last check, whose report kept its tokens, against the
// checker's declarations, replacing the findings; none without declarations.
void CheckDeclared(cexpr_checker& checker, std::string_view text, bool strict);

} // namespace cexpr_c

struct cexpr_program {
    explicit cexpr_program(cexpr_eval::Program compiled)
        : program(std::move(compiled)), variables(program.Variables()), index(variables),
          serial(cexpr_c::NextSerial()) {}
    cexpr_eval::Program program;
    // The program's own list, read without a call.
    const std::vector<cexpr_eval::Variable>& variables;
    cexpr_c::VariableIndex index;
    std::uint64_t serial;
};

struct cexpr_values {
    struct Entry {
        int32_t kind = CEXPR_KIND_NUMBER;
        double number = 0;
        std::string text;
    };
    std::vector<Entry> list;
    // The bindings of the last program evaluated with the list, which view its texts; the
    // evaluation makes them (the handle is used by one thread at a time).
    mutable cexpr_c::BoundValues bound;
};

struct cexpr_result {
    cexpr_c::ResultSlot slot;
    cexpr_c::BoundValues bound;
    // Which of the program's variables an evaluation with named values has found.
    std::vector<unsigned char> given;
    // The texts a resolver gave, which the bindings view until the next evaluation.
    std::vector<std::string> texts;
};

#endif
