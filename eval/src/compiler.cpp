// Compile: one run of the core's parse report, then the tree, the code and the block.
//
// SPDX-License-Identifier: MIT
#include "compiler.h"

#include "code_writer.h"
#include "expression_tree.h"
#include "program_block.h"

#include "report/names.h"
#include "report/parse_report.h"

namespace cexpr_eval {

namespace {

Error SyntaxError(const C_Expr_ParseReport& report) {
    Error error;
    error.failure = Failure::Syntax;
    error.code = report.code;
    error.position = report.position;
    error.message = cexpr_names::ReportMessage(report);
    const bool atToken = (report.code == C_Expr_Error::ERR_CBRA_EXPECTED ||
                          report.code == C_Expr_Error::ERR_TYPE_MISMATCH ||
                          report.code == C_Expr_Error::ERR_UNEXPECTED_TOKEN) &&
                         !report.errorAtEnd;
    error.token = atToken ? static_cast<int>(report.tokenCount) - 1 : -1;
    error.span = {report.offending.start, report.offending.end};
    return error;
}

} // namespace

Result<Program> Compile(std::string_view text) {
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
    if (!report.Ok()) {
        return SyntaxError(report);
    }
    Tree tree;
    BuildTree(report, text, tree);
    Code code;
    WriteCode(tree, code);
    return Program(PackProgram(tree, code, report, text));
}

} // namespace cexpr_eval
