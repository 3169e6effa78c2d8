// The functions the WebAssembly module exports to JavaScript. A check leaves its answer in the
// module's memory, where the JavaScript side (api.js) reads it: a fixed header of 32-bit integers,
// and the parse report's own token and variable arrays, whose layout cexpr_layout describes. No
// object crosses the boundary and nothing is copied out. Texts come in as UTF-8 bytes written by
// the caller into a buffer it got from malloc.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "cexpr_eval.h"
#include "evaluation.h"
#include "last_check.h"
#include "report/names.h"
#include "report/parse_report.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

namespace {

// The answer of the last check. Pointers are 32-bit addresses in WebAssembly, so every field is
// one integer of the header.
struct CheckHeader {
    std::int32_t code;
    std::int32_t position;
    std::int32_t detail;
    std::int32_t endedAt; // the index of the token at which a complete expression ended, or -1
    std::int32_t stoppedAt;
    std::int32_t offendingStart;
    std::int32_t offendingEnd;
    std::int32_t tokenCount;
    const C_Expr_ReportedToken* tokens;
    std::int32_t variableCount;
    const C_Expr_ReportedVariable* variables;
};

// The answer of the last evaluation: a value or a failure, with the bytes of the text value or of
// the message.
struct EvaluateHeader {
    std::int32_t ok;
    std::int32_t kind; // a cexpr_eval::Kind for a value, a cexpr_eval::Failure otherwise
    std::int32_t token;
    std::int32_t spanStart;
    std::int32_t spanEnd;
    std::int32_t bytesLength;
    const char* bytes;
    double number; // a number, or 1 and 0 for a truth value
};

// api.js reads the header and the report's arrays as 32-bit integers.
template <class T>
constexpr bool IsWordLaidOut() {
    return std::is_standard_layout_v<T> && sizeof(T) % 4 == 0 && alignof(T) <= 8;
}
static_assert(IsWordLaidOut<CheckHeader>() && sizeof(void*) == 4);
static_assert(IsWordLaidOut<C_Expr_ReportedToken>() && IsWordLaidOut<C_Expr_ReportedVariable>());
static_assert(sizeof(C_Expr_Tokens) == 4 && sizeof(C_Expr_TokensVarType) == 4);
static_assert(sizeof(C_Expr_Span) == 8 && offsetof(C_Expr_Span, end) == 4);

// Where each field api.js reads lies, in bytes: the header's fields, then a token's, then a
// variable's, each group led by its size. Offsets are multiples of 4 (checked below).
constexpr std::int32_t kLayout[] = {
    sizeof(CheckHeader),
    offsetof(CheckHeader, code),
    offsetof(CheckHeader, position),
    offsetof(CheckHeader, detail),
    offsetof(CheckHeader, endedAt),
    offsetof(CheckHeader, stoppedAt),
    offsetof(CheckHeader, offendingStart),
    offsetof(CheckHeader, offendingEnd),
    offsetof(CheckHeader, tokenCount),
    offsetof(CheckHeader, tokens),
    offsetof(CheckHeader, variableCount),
    offsetof(CheckHeader, variables),
    sizeof(C_Expr_ReportedToken),
    offsetof(C_Expr_ReportedToken, token),
    offsetof(C_Expr_ReportedToken, varType),
    offsetof(C_Expr_ReportedToken, span),
    offsetof(C_Expr_ReportedToken, content),
    offsetof(C_Expr_ReportedToken, text),
    sizeof(C_Expr_ReportedVariable),
    offsetof(C_Expr_ReportedVariable, token),
    offsetof(C_Expr_ReportedVariable, varType),
    offsetof(C_Expr_ReportedVariable, name),
    sizeof(EvaluateHeader),
    offsetof(EvaluateHeader, ok),
    offsetof(EvaluateHeader, kind),
    offsetof(EvaluateHeader, token),
    offsetof(EvaluateHeader, spanStart),
    offsetof(EvaluateHeader, spanEnd),
    offsetof(EvaluateHeader, bytesLength),
    offsetof(EvaluateHeader, bytes),
    offsetof(EvaluateHeader, number),
};
constexpr bool AllWords() {
    for (const std::int32_t offset : kLayout) {
        if (offset % 4 != 0) {
            return false;
        }
    }
    return true;
}
static_assert(AllWords() && offsetof(EvaluateHeader, number) % 8 == 0);

// The library's enumeration sizes, for the tables api.js keeps.
constexpr std::int32_t kCounts[] = {C_Expr_CodeCount, C_Expr_TokenValueCount, C_Expr_VarTypeCount,
                                    C_Expr_MessageDetailCount};

C_Expr_ParseReport g_Report;
CheckHeader g_Check;
EvaluateHeader g_Evaluate;
std::string g_Bytes;

// The report's arrays keep their capacity between checks, so that checks allocate nothing once
// warm, but only up to this size or what the coming text could need: one huge text does not hold
// memory for the rest of the module's life.
constexpr std::size_t kKeptReportBytes = std::size_t{64} * 1024;

void ReleaseOversizedReport(std::size_t textLength) {
    const std::size_t held = g_Report.tokens.capacity() * sizeof(C_Expr_ReportedToken) +
                             g_Report.variables.capacity() * sizeof(C_Expr_ReportedVariable);
    // A token takes at least one byte of the text, and its entry 32 bytes at most.
    if (held > kKeptReportBytes && held > 64 * textLength) {
        std::vector<C_Expr_ReportedToken>().swap(g_Report.tokens);
        std::vector<C_Expr_ReportedVariable>().swap(g_Report.variables);
    }
}

std::uint32_t ReadU32(const std::uint8_t*& p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

const C_Expr_ParseReport& cexpr_wasm::LastReport() {
    return g_Report;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_layout() {
    return kLayout;
}
EMSCRIPTEN_KEEPALIVE int cexpr_layout_size() {
    return static_cast<int>(std::size(kLayout));
}
EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_counts() {
    return kCounts;
}

// Checks the text and returns the header. keepTokens 0 leaves the token array empty (the
// variables are always there).
EMSCRIPTEN_KEEPALIVE const CheckHeader* cexpr_check(const char* text, int length, int keepTokens) {
    ReleaseOversizedReport(static_cast<std::size_t>(length));
    C_Expr_ReportCheck(std::string_view(text, static_cast<std::size_t>(length)), g_Report,
                       keepTokens != 0 ? C_Expr_ReportTokens::Keep : C_Expr_ReportTokens::LastOnly);
    const C_Expr_ParseReport& r = g_Report;
    CheckHeader& h = g_Check;
    h.code = r.code;
    h.position = r.position;
    h.detail = static_cast<std::int32_t>(r.detail);
    h.endedAt = static_cast<std::int32_t>(r.endedAt);
    h.stoppedAt = r.stoppedAt;
    h.offendingStart = r.offending.start;
    h.offendingEnd = r.offending.end;
    h.tokenCount = static_cast<std::int32_t>(r.tokens.size());
    h.tokens = r.tokens.data();
    h.variableCount = static_cast<std::int32_t>(r.variables.size());
    h.variables = r.variables.data();
    return &h;
}

// The message for a code made precise by its detail.
EMSCRIPTEN_KEEPALIVE const char* cexpr_message(int code, int detail) {
    return cexpr_names::Message(static_cast<C_Expr_Error::C_Expr_ErrorType>(code),
                                static_cast<C_Expr_MessageDetail>(detail));
}

EMSCRIPTEN_KEEPALIVE const char* cexpr_ended_early_message() {
    return cexpr_names::kEndedEarlyMessage;
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_code_name(int code) {
    return cexpr_names::CodeName(static_cast<C_Expr_Error::C_Expr_ErrorType>(code));
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_token_name(int token) {
    return cexpr_names::TokenName(static_cast<C_Expr_Tokens>(token));
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_var_type_name(int varType) {
    return cexpr_names::VarTypeName(static_cast<C_Expr_TokensVarType>(varType));
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_var_prefix(int varType) {
    return cexpr_names::VarPrefix(static_cast<C_Expr_TokensVarType>(varType));
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_keyword(int token) {
    return cexpr_names::Keyword(static_cast<C_Expr_Tokens>(token));
}

// The names of the evaluator's kinds of value as api.js gives them (a new enumerator fails to
// compile here until it has one), and the component's names of its failures, which api.js
// hyphenates.
EMSCRIPTEN_KEEPALIVE const char* cexpr_kind_name(int kind) {
    switch (static_cast<cexpr_eval::Kind>(kind)) {
    case cexpr_eval::Kind::Number:
        return "number";
    case cexpr_eval::Kind::Text:
        return "text";
    case cexpr_eval::Kind::Truth:
        break;
    }
    return "truth";
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_failure_name(int failure) {
    return cexpr_wasm::EnumeratorName(failure, cexpr_eval::FailureCount, &cexpr_eval::FailureName);
}

// Evaluates the text with the variables, encoded as cexpr_wasm::ReadVariables reads them. Returns
// the header.
EMSCRIPTEN_KEEPALIVE const EvaluateHeader*
cexpr_evaluate(const char* text, int length, const std::uint8_t* variables, int variablesLength) {
    cexpr_wasm::PutResult(
        cexpr_eval::Evaluate(std::string_view(text, static_cast<std::size_t>(length)),
                             cexpr_wasm::ReadVariables(variables, variablesLength)));
    return &g_Evaluate;
}

} // extern "C"

cexpr_eval::Variables cexpr_wasm::ReadVariables(const std::uint8_t* data, int length) {
    cexpr_eval::Variables values;
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + length;
    while (p < end) {
        const std::uint32_t nameLength = ReadU32(p);
        std::string name(reinterpret_cast<const char*>(p), nameLength);
        p += nameLength;
        const auto kind = static_cast<cexpr_eval::Kind>(*p++);
        if (kind == cexpr_eval::Kind::Number) {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            values.emplace(std::move(name), d);
        } else if (kind == cexpr_eval::Kind::Text) {
            const std::uint32_t n = ReadU32(p);
            values.emplace(std::move(name), std::string(reinterpret_cast<const char*>(p), n));
            p += n;
        } else {
            values.emplace(std::move(name), *p++ != 0);
        }
    }
    return values;
}

const void* cexpr_wasm::PutResult(const cexpr_eval::Result<cexpr_eval::Value>& result) {
    EvaluateHeader& h = g_Evaluate;
    h = EvaluateHeader{};
    g_Bytes.clear();
    if (result) {
        h.ok = 1;
        h.kind = static_cast<std::int32_t>(result->kind());
        h.token = h.spanStart = h.spanEnd = -1;
        if (result->is_number()) {
            h.number = result->number();
        } else if (result->is_text()) {
            g_Bytes = result->text();
        } else {
            h.number = result->truth() ? 1 : 0;
        }
    } else {
        const cexpr_eval::Error& e = result.error();
        h.kind = static_cast<std::int32_t>(e.failure);
        h.token = e.token;
        h.spanStart = e.span.start;
        h.spanEnd = e.span.end;
        g_Bytes = e.message;
    }
    h.bytesLength = static_cast<std::int32_t>(g_Bytes.size());
    h.bytes = g_Bytes.data();
    return &h;
}
