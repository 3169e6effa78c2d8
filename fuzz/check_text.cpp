// The checks shared by the fuzz targets. Each text goes through:
//  - CheckSyntax on an interpreter without evaluator, the record every other run is held to;
//  - Evaluate without evaluator, and C_Expr_ExpressionCheck when the text holds no NUL: the same;
//  - Evaluate with a recording evaluator whose verdict is the default record, twice on an
//    interpreter that has run another text before: the same record both times, the same calls both
//    times, Initialise first and once, Evaluate last and only after a clean parse, only real
//    tokens, found in the text in order;
//  - Evaluate with an evaluator whose verdict is an error: that verdict exactly when the parse is
//    clean;
//  - the reference parser, for texts short enough for its recursion: the same code, position and
//    token stream.
#include "check_text.h"

#include "support/recording_semanter.h"
#include "support/reference_parser.h"

#include "cexpr.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cexpr_fuzz {
namespace {

using cexpr_test::RecordingSemanter;
using cexpr_test::Token;

// The text as the body of a C++ string literal, ready to be kept as a regression case. Octal
// escapes always take three digits, so that no following character joins them.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(b));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void Fail(const std::string& text, const std::string& what) {
    std::fprintf(stderr, "cexpr fuzz check failed: %s\n  text (%zu bytes): \"%s\"\n", what.c_str(),
                 text.size(), text.size() <= 2000 ? Escape(text).c_str() : "(too long to show)");
    std::abort();
}

std::string Show(int code, int pos) {
    return "code " + std::to_string(code) + " at " + std::to_string(pos);
}

std::string Show(const std::vector<Token>& tokens) {
    std::string out = "[";
    for (const Token& t : tokens) {
        out += " (\"" + Escape(t.text) + "\" " + std::to_string(t.token) + " " +
               std::to_string(t.varType) + ")";
    }
    return out + " ]";
}

void SameRecord(const std::string& text, const char* what, const C_Expr_Error& got,
                const C_Expr_Error& want) {
    if (got.GetErrorType() != want.GetErrorType() || got.GetErrorPos() != want.GetErrorPos()) {
        Fail(text, std::string(what) + ": " + Show(got.GetErrorType(), got.GetErrorPos()) +
                       ", expected " + Show(want.GetErrorType(), want.GetErrorPos()));
    }
}

// Code 0 comes with position -1; codes 1 and 3 are never reported; any other code lies within the
// text, 0 to its length.
void WellFormedRecord(const std::string& text, const char* what, const C_Expr_Error& record) {
    const int code = record.GetErrorType();
    const int pos = record.GetErrorPos();
    const bool ok = code == 0 ? pos == -1
                              : (code >= 2 && code <= 7 && code != 3 && pos >= 0 &&
                                 static_cast<std::size_t>(pos) <= text.size());
    if (!ok) {
        Fail(text, std::string(what) + ": impossible record " + Show(code, pos));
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
            Fail(text, "delivered a token that cannot stand in a text: " + Show({t}));
        }
        const std::size_t at = text.find(form, from);
        if (at == std::string::npos) {
            Fail(text, "delivered token not found after the one before it: " + Show({t}) +
                           " from byte " + std::to_string(from));
        }
        from = at + form.size();
    }
}

// The call order an evaluator must see for a run that delivered `tokens` and ended with `code`.
std::string ExpectedOrder(std::size_t tokens, int code) {
    return "I" + std::string(tokens, 'A') + (code == 0 ? "E" : "");
}

} // namespace

void CheckText(const std::string& text) {
    C_Expr_Interpreter checker(nullptr);
    const C_Expr_Error checked = checker.CheckSyntax(text);
    WellFormedRecord(text, "CheckSyntax", checked);

    SameRecord(text, "Evaluate without evaluator", checker.Evaluate(text), checked);
    if (text.find('\0') == std::string::npos) {
        const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(text.c_str());
        C_Expr_Error described;
        described.SetErrorType(d.ErrorType);
        described.SetErrorPos(d.ErrorPos);
        SameRecord(text, "C_Expr_ExpressionCheck", described, checked);
    }

    // The evaluating interpreter has just run another text, which left a variable kind, a long
    // token text, open brackets and an error behind: none of it may show in the runs that follow.
    auto* recorder = new RecordingSemanter;
    C_Expr_Interpreter evaluating(recorder);
    evaluating.Evaluate("%%OBRA%% %%LBT_" + std::string(40, 'p') + "%% %%ADD%% %%OBRA%% %%x");
    recorder->calls.clear();
    const C_Expr_Error first = evaluating.Evaluate(text);
    WellFormedRecord(text, "Evaluate", first);
    SameRecord(text, "Evaluate with the default verdict", first, checked);
    const std::vector<Token> tokens = recorder->Tokens();
    const std::string order = recorder->Order();
    if (order != ExpectedOrder(tokens.size(), checked.GetErrorType())) {
        Fail(text, "evaluator calls " + order);
    }
    TokensInTextOrder(text, tokens);

    recorder->calls.clear();
    SameRecord(text, "second Evaluate on the same interpreter", evaluating.Evaluate(text), first);
    if (recorder->Order() != order || recorder->Tokens() != tokens) {
        Fail(text,
             "second Evaluate delivered " + Show(recorder->Tokens()) + " after " + Show(tokens));
    }
    recorder->calls.clear();
    SameRecord(text, "CheckSyntax after Evaluate", evaluating.CheckSyntax(text), checked);
    if (!recorder->calls.empty()) {
        Fail(text, "CheckSyntax called the evaluator");
    }

    auto* judge = new RecordingSemanter;
    judge->verdict.SetErrorType(C_Expr_Error::ERR_TYPE_MISMATCH);
    judge->verdict.SetErrorPos(123456);
    C_Expr_Interpreter judging(judge);
    SameRecord(text, "Evaluate with an error verdict", judging.Evaluate(text),
               checked.GetErrorType() == 0 ? judge->verdict : checked);

    if (text.size() <= g_ReferenceMaxBytes) {
        const cexpr_test::reference::Outcome want = cexpr_test::reference::Run(text);
        if (want.code != checked.GetErrorType() || want.position != checked.GetErrorPos() ||
            want.tokens != tokens) {
            Fail(text, "reference disagrees: library " +
                           Show(checked.GetErrorType(), checked.GetErrorPos()) + " " +
                           Show(tokens) + ", reference " + Show(want.code, want.position) + " " +
                           Show(want.tokens));
        }
    }
}

} // namespace cexpr_fuzz
