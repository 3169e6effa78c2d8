// Declared variables in a build without the declarations loader (no nlohmann-json): the functions
// are there, so that every build exports the same table, and the loaders say the build has none.
// Without a loader no declarations can be made, so no checker ever holds any.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "handles.h"

void cexpr_c::CheckDeclared(cexpr_checker&, std::string_view, bool) {}

extern "C" {

int cexpr_decls_load(const char* path, cexpr_decls** declarations) {
    if (declarations == nullptr) {
        return CEXPR_E_INVALID;
    }
    *declarations = nullptr;
    return path == nullptr ? CEXPR_E_INVALID : CEXPR_E_UNSUPPORTED;
}

int cexpr_decls_from_json(const char* json, size_t length, const char*,
                          cexpr_decls** declarations) {
    if (declarations == nullptr) {
        return CEXPR_E_INVALID;
    }
    *declarations = nullptr;
    return json == nullptr && length > 0 ? CEXPR_E_INVALID : CEXPR_E_UNSUPPORTED;
}

void cexpr_decls_free(cexpr_decls* declarations) {
    delete declarations;
}

size_t cexpr_decls_variable_count(const cexpr_decls*) {
    return 0;
}

size_t cexpr_decls_diagnostic_count(const cexpr_decls*) {
    return 0;
}

int cexpr_decls_diagnostic_at(const cexpr_decls*, size_t, cexpr_file_diagnostic*) {
    return CEXPR_E_INVALID;
}

int cexpr_compile_declared(const char* text, size_t length, const cexpr_decls*,
                           cexpr_program** program, cexpr_result*) {
    if (program == nullptr || (text == nullptr && length > 0)) {
        return CEXPR_E_INVALID;
    }
    *program = nullptr;
    return CEXPR_E_UNSUPPORTED;
}

int cexpr_checker_set_decls(cexpr_checker* checker, const cexpr_decls* declarations) {
    return checker == nullptr || declarations != nullptr ? CEXPR_E_INVALID : CEXPR_OK;
}

size_t cexpr_checker_diagnostic_count(const cexpr_checker*) {
    return 0;
}

int cexpr_checker_diagnostic_at(const cexpr_checker*, size_t, cexpr_diagnostic*) {
    return CEXPR_E_INVALID;
}

} // extern "C"
