// Exports for measuring the pieces of the module's check, appended to a copy of
// playground/wasm/cexpr_wasm.cpp (see playground/bench/pieces.js): a call that does nothing, the
// one-call record check, the parse report counting its tokens, and the report keeping them. They
// are not part of the module: they only show what each step of a check costs inside WebAssembly.
//
// SPDX-License-Identifier: MIT
extern "C" {

EMSCRIPTEN_KEEPALIVE int cexpr_piece_nothing(const char*, int length) {
    return length;
}
EMSCRIPTEN_KEEPALIVE int cexpr_piece_record(const char* text, int) {
    return C_Expr_ExpressionCheck(text).ErrorPos;
}
EMSCRIPTEN_KEEPALIVE int cexpr_piece_count(const char* text, int length) {
    C_Expr_ReportCheck(std::string_view(text, static_cast<std::size_t>(length)), g_Report,
                       C_Expr_ReportTokens::LastOnly);
    return g_Report.code;
}
EMSCRIPTEN_KEEPALIVE int cexpr_piece_report(const char* text, int length) {
    C_Expr_ReportCheck(std::string_view(text, static_cast<std::size_t>(length)), g_Report,
                       C_Expr_ReportTokens::Keep);
    return g_Report.code;
}

} // extern "C"
