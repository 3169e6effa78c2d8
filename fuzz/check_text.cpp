// The checks shared by the fuzz targets. Each text is run every way (tests/support/every_way.h) on
// a runner that has just run another text, twice: both runs must give what the reference parser of
// the tests gives (code, position, token stream) for texts short enough for its recursion, and
// otherwise agree with each other, every way. Beyond that:
//  - the record is one the library can report at all;
//  - every delivered token is a real token, found in the text in order;
//  - an evaluator whose verdict is an error gives that verdict exactly when the parse is clean.
//
// SPDX-License-Identifier: MIT
#include "check_text.h"

#include "support/every_way.h"
#include "support/recording_semanter.h"
#include "support/reference_parser.h"
#include "support/show_bytes.h"

#include "cexpr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cexpr_fuzz {
namespace {

using cexpr_test::Describe;
using cexpr_test::Record;
using cexpr_test::RecordingSemanter;
using cexpr_test::Token;

[[noreturn]] void Fail(const std::string& text, const std::string& what) {
    std::fprintf(stderr, "cexpr fuzz check failed: %s\n  text (%zu bytes): %s\n", what.c_str(),
                 text.size(),
                 text.size() <= 2000 ? cexpr_test::Show(text).c_str() : "(too long to show)");
    std::abort();
}

// Code 0 comes with position -1; codes 1 and 3 are never reported; any other code lies within the
// text, 0 to its length.
void WellFormedRecord(const std::string& text, const Record& record) {
    const int code = record.code;
    const int pos = record.position;
    const bool ok = code == 0 ? pos == -1
                              : (code >= 2 && code <= 7 && code != 3 && pos >= 0 &&
                                 static_cast<std::size_t>(pos) <= text.size());
    if (!ok) {
        Fail(text, "impossible record " + Describe(record));
    }
}

const char* const g_Keywords[19] = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                    "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                    "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};
const char* const g_Prefixes[6] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};

// How a delivered token stands in the text, or empty when no token could be delivered so.
std::string WrittenForm(const Token& t) {
    if (t.varType < VARTYPE_LVF || t.varType > VARTYPE_NONE) {
        return {};
    }
    if (t.token >= TOKEN_MULT && t.token <= TOKEN_CBRA) {
        return t.text == g_Keywords[t.token] ? "%%" + t.text + "%%" : std::string();
    }
    switch (t.token) {
    case TOKEN_NUMVAR:
    case TOKEN_TEXTVAR:
        return t.varType == VARTYPE_NONE
                   ? std::string()
                   : "%%" + std::string(g_Prefixes[t.varType]) + t.text + "%%";
    case TOKEN_NUMBER:
        return t.text;
    case TOKEN_TEXT:
        return "%%" + t.text + "%%";
    default: // 23 is no token; TOKEN_END and TOKEN_NONE are never delivered
        return {};
    }
}

// Every delivered token is a real token whose written form is found in the text at or after the
// end of the one before it.
void TokensInTextOrder(const std::string& text, const std::vector<Token>& tokens) {
    std::size_t from = 0;
    for (const Token& t : tokens) {
        const std::string form = WrittenForm(t);
        if (form.empty()) {
            Fail(text, "delivered a token that cannot stand in a text: " + Describe({t}));
        }
        const std::size_t at = text.find(form, from);
        if (at == std::string::npos) {
            Fail(text, "delivered token not found after the one before it: " + Describe({t}) +
                           " from byte " + std::to_string(from));
        }
        from = at + form.size();
    }
}

} // namespace

void CheckText(const std::string& text) {
    // The runner has just run another text, which left a variable kind, a long token text, open
    // brackets and an error behind: none of it may show in the runs that follow.
    cexpr_test::EveryWay runner;
    runner.Run("%%OBRA%% %%LBT_" + std::string(40, 'p') + "%% %%ADD%% %%OBRA%% %%x");
    const cexpr_test::Outcome first = runner.Run(text);
    const cexpr_test::Outcome second = runner.Run(text);
    WellFormedRecord(text, first.evaluated);

    cexpr_test::Expected want = cexpr_test::AsExpected(first);
    if (text.size() <= g_ReferenceMaxBytes) {
        const cexpr_test::reference::Outcome reference = cexpr_test::reference::Run(text);
        want =
            cexpr_test::Expected::WithTokens(reference.code, reference.position, reference.tokens);
    }
    const std::string problems = cexpr_test::Disagreements(first, want);
    if (!problems.empty()) {
        Fail(text, "first run:" + problems);
    }
    const std::string again = cexpr_test::Disagreements(second, want);
    if (!again.empty()) {
        Fail(text, "second run on the same interpreters:" + again);
    }
    TokensInTextOrder(text, first.tokens);

    auto* judge = new RecordingSemanter;
    judge->verdict.SetErrorType(C_Expr_Error::ERR_TYPE_MISMATCH);
    judge->verdict.SetErrorPos(123456);
    C_Expr_Interpreter judging(judge);
    const C_Expr_Error& judged = judging.Evaluate(text);
    const Record verdict = first.evaluated.code == 0
                               ? Record{C_Expr_Error::ERR_TYPE_MISMATCH, 123456}
                               : first.evaluated;
    if (Record{judged.GetErrorType(), judged.GetErrorPos()} != verdict) {
        Fail(text, "Evaluate with an error verdict: " +
                       Describe(Record{judged.GetErrorType(), judged.GetErrorPos()}) +
                       ", expected " + Describe(verdict));
    }
}

} // namespace cexpr_fuzz
