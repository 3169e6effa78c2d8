// Packing a compiled program into its one heap block: the code, the texts it names, its known
// failure and the side table, copied from the compiler's working storage, so that the program
// holds no reference to the text or to that storage.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_PROGRAM_BLOCK_H
#define CEXPR_EVAL_PROGRAM_BLOCK_H

#include "code_writer.h"
#include "program_data.h"

#include "report/parse_report.h"

#include <string_view>

namespace cexpr_eval {

// A failure that the program ends in, known from its text.
struct PackedFailure {
    Failure failure;
    std::string_view message;
};

// `pool` holds the texts that the code names outside the source text; `failure` is null for a
// program that ends in its result.
const Program::Data* PackProgram(const Code& code, std::string_view pool,
                                 const PackedFailure* failure, const C_Expr_ParseReport& report,
                                 std::string_view text);

} // namespace cexpr_eval

#endif
