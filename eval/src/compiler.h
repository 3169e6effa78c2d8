// Compiling a text: the core checks it while an evaluator of this component turns its token
// stream into a program.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_COMPILER_H
#define CEXPR_EVAL_COMPILER_H

#include <cexpr_eval.h>

#include <memory>
#include <string_view>

namespace cexpr_eval {

Result<std::shared_ptr<const Program::Data>> CompileData(std::string_view text);

} // namespace cexpr_eval

#endif
