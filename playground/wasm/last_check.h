// What the module's functions share: the parse report of the last check (cexpr_wasm.cpp), which
// the check against declared variables (declared.cpp) reads.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_WASM_LAST_CHECK_H
#define CEXPR_WASM_LAST_CHECK_H

#include "report/parse_report.h"

namespace cexpr_wasm {

// The report of the last cexpr_check, with its tokens when that check kept them.
const C_Expr_ParseReport& LastReport();

} // namespace cexpr_wasm

#endif
