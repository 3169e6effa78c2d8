// The project's names and messages (src/report/names.h), as the tool's code calls them.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TOOLS_NAMES_H
#define CEXPR_TOOLS_NAMES_H

#include "report/names.h"

namespace cexpr_tool {

using cexpr_names::CodeMessage;
using cexpr_names::CodeName;
using cexpr_names::IsTextVarType;
using cexpr_names::kEndedEarlyMessage;
using cexpr_names::ReportMessage;
using cexpr_names::TokenName;
using cexpr_names::VarPrefix;
using cexpr_names::VarTypeName;

} // namespace cexpr_tool

#endif
