// The checker: one parse report (src/report/parse_report.h) filled by each check, with the message
// the project's names table gives for it, and read back as the C structs: the record, the early
// end, the tokens and the variables. Every field is the report's; nothing is worked out again.
// A checker with declarations hands the report to the declarations component as well.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"
#include "handles.h"

#include "report/names.h"

namespace {

using cexpr_c::Deliver;
using cexpr_c::SizeFits;

cexpr_span SpanOf(C_Expr_Span span) {
    return {span.start, span.end};
}

cexpr_check_result ResultOf(const cexpr_checker& checker) {
    const C_Expr_ParseReport& r = checker.report;
    cexpr_check_result out{};
    out.size = sizeof out;
    out.code = r.code;
    out.position = r.position;
    out.name = cexpr_names::CodeName(r.code);
    out.message = checker.message.c_str();
    out.message_length = checker.message.size();
    out.offending = SpanOf(r.offending);
    // The expression ended early at the last delivered token, which the report keeps.
    const bool endedEarly = r.Ok() && r.endedAt >= 0;
    out.ended_early = endedEarly ? 1 : 0;
    out.ended_at = endedEarly ? r.endedAt : -1;
    out.ended_at_span = endedEarly ? SpanOf(r.lastToken.span) : cexpr_span{-1, -1};
    out.token_count = r.tokenCount;
    return out;
}

cexpr_token TokenOf(const C_Expr_ParseReport& r, std::size_t index) {
    const C_Expr_ReportedToken& t = r.tokens[index];
    cexpr_token out{};
    out.size = sizeof out;
    out.index = index;
    out.kind = t.token;
    out.var_type = t.varType;
    out.span = SpanOf(t.span);
    out.text = SpanOf(t.text);
    out.ends_expression = static_cast<long>(index) == r.endedAt ? 1 : 0;
    return out;
}

// Runs one check into the checker. Returns a status for Guarded.
int RunCheck(cexpr_checker& checker, std::string_view text, unsigned flags) {
    checker.holdsCheck = false;
    checker.findings.clear();
    checker.tokensKept = (flags & CEXPR_CHECK_KEEP_TOKENS) != 0;
    // The declarations read the tokens.
    const bool keep = checker.tokensKept || checker.declarations.has_value();
    C_Expr_ReportCheck(text, checker.report,
                       keep ? C_Expr_ReportTokens::Keep : C_Expr_ReportTokens::LastOnly);
    checker.message = cexpr_names::ReportMessage(checker.report);
    cexpr_c::CheckDeclared(checker, text, (flags & CEXPR_CHECK_STRICT) != 0);
    checker.holdsCheck = true;
    return CEXPR_OK;
}

} // namespace

extern "C" {

int cexpr_checker_new(cexpr_checker** checker) {
    if (checker == nullptr) {
        return CEXPR_E_INVALID;
    }
    *checker = nullptr;
    return cexpr_c::Guarded([&] {
        *checker = new cexpr_checker;
        return CEXPR_OK;
    });
}

void cexpr_checker_free(cexpr_checker* checker) {
    delete checker;
}

int cexpr_check(cexpr_checker* checker, const char* text, size_t length, unsigned flags,
                cexpr_check_result* result) {
    std::string_view view;
    if (checker == nullptr || (flags & ~(CEXPR_CHECK_KEEP_TOKENS | CEXPR_CHECK_STRICT)) != 0 ||
        !cexpr_c::ReadText(text, length, view) || (result != nullptr && !SizeFits(result))) {
        return CEXPR_E_INVALID;
    }
    const int status = cexpr_c::Guarded([&] { return RunCheck(*checker, view, flags); });
    if (status == CEXPR_OK && result != nullptr) {
        Deliver(result, ResultOf(*checker));
    }
    return status;
}

int cexpr_checker_result(const cexpr_checker* checker, cexpr_check_result* result) {
    if (checker == nullptr || !checker->holdsCheck || !SizeFits(result)) {
        return CEXPR_E_INVALID;
    }
    Deliver(result, ResultOf(*checker));
    return CEXPR_OK;
}

size_t cexpr_checker_token_count(const cexpr_checker* checker) {
    return checker != nullptr && checker->holdsCheck && checker->tokensKept
               ? checker->report.tokens.size()
               : 0;
}

int cexpr_checker_token_at(const cexpr_checker* checker, size_t index, cexpr_token* token) {
    if (index >= cexpr_checker_token_count(checker) || !SizeFits(token)) {
        return CEXPR_E_INVALID;
    }
    Deliver(token, TokenOf(checker->report, index));
    return CEXPR_OK;
}

size_t cexpr_checker_variable_count(const cexpr_checker* checker) {
    return checker != nullptr && checker->holdsCheck ? checker->report.variables.size() : 0;
}

int cexpr_checker_variable_at(const cexpr_checker* checker, size_t index,
                              cexpr_variable* variable) {
    if (index >= cexpr_checker_variable_count(checker) || !SizeFits(variable)) {
        return CEXPR_E_INVALID;
    }
    const C_Expr_ReportedVariable& v = checker->report.variables[index];
    cexpr_variable out{};
    out.size = sizeof out;
    out.kind = v.token;
    out.var_type = v.varType;
    out.name = SpanOf(v.name);
    Deliver(variable, out);
    return CEXPR_OK;
}

int cexpr_tokens(cexpr_checker* checker, const char* text, size_t length,
                 cexpr_token_callback callback, void* user, cexpr_check_result* result) {
    if (callback == nullptr) {
        return CEXPR_E_INVALID;
    }
    const int status = cexpr_check(checker, text, length, CEXPR_CHECK_KEEP_TOKENS, result);
    if (status != CEXPR_OK) {
        return status;
    }
    const C_Expr_ParseReport& r = checker->report;
    // A callback written in C++ that throws ends the call like any other exception.
    return cexpr_c::Guarded([&] {
        for (std::size_t i = 0; i < r.tokens.size(); ++i) {
            const cexpr_token token = TokenOf(r, i);
            if (callback(user, &token) != 0) {
                return CEXPR_E_STOPPED;
            }
        }
        return CEXPR_OK;
    });
}

} // extern "C"
