// The functions the WebAssembly module exports to JavaScript. Results go out as flat arrays of
// 32-bit integers in the module's memory, which the JavaScript side (cexpr_api.js) decodes into
// objects: one parse fills one array, and no object crosses the boundary. Texts come in as UTF-8
// bytes written by the caller into a buffer it got from malloc.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "cexpr_eval.h"
#include "report/names.h"
#include "report/parse_report.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>

namespace {

C_Expr_ParseReport g_Report;
std::vector<std::int32_t> g_Out;
std::string g_Message;

// Layout of the check result: a header, then six integers a token, then three a variable.
enum : int {
    kCode,
    kPosition,
    kEndedAt,
    kOffendingStart,
    kOffendingEnd,
    kFlags, // 1: the error lies at the end of the text; 2: the word has its opening delimiter
    kTokenCount,
    kVariableCount,
    kHeaderSize
};

std::uint32_t ReadU32(const std::uint8_t*& p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

extern "C" {

// Checks the text and returns the result array. keepTokens 0 leaves the token list empty (the
// variables are always there).
EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_check(const char* text, int length, int keepTokens) {
    C_Expr_ReportCheck(std::string_view(text, static_cast<std::size_t>(length)), g_Report,
                       keepTokens != 0 ? C_Expr_ReportTokens::Keep : C_Expr_ReportTokens::LastOnly);
    const C_Expr_ParseReport& r = g_Report;
    g_Out.resize(kHeaderSize + 6 * r.tokens.size() + 3 * r.variables.size());
    std::int32_t* o = g_Out.data();
    o[kCode] = r.code;
    o[kPosition] = r.position;
    o[kEndedAt] = static_cast<std::int32_t>(r.endedAt);
    o[kOffendingStart] = r.offending.start;
    o[kOffendingEnd] = r.offending.end;
    o[kFlags] = static_cast<std::int32_t>(r.detail);
    o[kTokenCount] = static_cast<std::int32_t>(r.tokens.size());
    o[kVariableCount] = static_cast<std::int32_t>(r.variables.size());
    o += kHeaderSize;
    for (const C_Expr_ReportedToken& t : r.tokens) {
        o[0] = t.token;
        o[1] = t.varType;
        o[2] = t.span.start;
        o[3] = t.span.end;
        o[4] = t.text.start;
        o[5] = t.text.end;
        o += 6;
    }
    for (const C_Expr_ReportedVariable& v : r.variables) {
        o[0] = v.varType;
        o[1] = v.name.start;
        o[2] = v.name.end;
        o += 3;
    }
    return g_Out.data();
}

// The message for a record: it depends on the code and the message detail of the check result
// only, so the JavaScript side asks once for each combination.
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
EMSCRIPTEN_KEEPALIVE int cexpr_is_text_var_type(int varType) {
    return cexpr_names::IsTextVarType(static_cast<C_Expr_TokensVarType>(varType)) ? 1 : 0;
}

// Evaluates the text with the variables, encoded one after another as: name length (u32), name,
// kind (u8: 0 number, 1 text, 2 truth value), then a double, a length (u32) and bytes, or one
// byte. Returns [ok, kind or failure, span start, span end, text length] and points *number and
// *bytes at the value or the message.
EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_evaluate(const char* text, int length,
                                                        const std::uint8_t* variables,
                                                        int variablesLength, double* number,
                                                        const char** bytes) {
    cexpr_eval::Variables values;
    const std::uint8_t* p = variables;
    const std::uint8_t* const end = variables + variablesLength;
    while (p < end) {
        const std::uint32_t nameLength = ReadU32(p);
        std::string name(reinterpret_cast<const char*>(p), nameLength);
        p += nameLength;
        const std::uint8_t kind = *p++;
        if (kind == 0) {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            values.emplace(std::move(name), d);
        } else if (kind == 1) {
            const std::uint32_t n = ReadU32(p);
            values.emplace(std::move(name), std::string(reinterpret_cast<const char*>(p), n));
            p += n;
        } else {
            values.emplace(std::move(name), *p++ != 0);
        }
    }
    const cexpr_eval::Result<cexpr_eval::Value> result =
        cexpr_eval::Evaluate(std::string_view(text, static_cast<std::size_t>(length)), values);
    g_Out.assign(5, 0);
    if (result) {
        g_Out[0] = 1;
        g_Out[1] = static_cast<std::int32_t>(result->kind());
        if (result->is_number()) {
            *number = result->number();
        } else if (result->is_text()) {
            g_Message = result->text();
        } else {
            *number = result->truth() ? 1 : 0;
        }
        g_Out[2] = g_Out[3] = -1;
    } else {
        const cexpr_eval::Error& e = result.error();
        g_Out[1] = static_cast<std::int32_t>(e.failure);
        g_Out[2] = e.span.start;
        g_Out[3] = e.span.end;
        g_Message = e.message;
    }
    g_Out[4] = static_cast<std::int32_t>(g_Message.size());
    *bytes = g_Message.data();
    return g_Out.data();
}

} // extern "C"
