// Compiling a text into a program handle with cexpr_eval::Compile, and reading the program's
// variables. A syntax failure is kept in the caller's result handle as the evaluator gives it.
// Each program gets a serial of its own, by which the bindings kept for it are known.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"
#include "handles.h"

#include <atomic>

namespace cexpr_c {

std::uint64_t NextSerial() noexcept {
    // From 1: a serial of 0 is the bindings' "none"; 64 bits do not wrap.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace cexpr_c

extern "C" {

int cexpr_result_new(cexpr_result** result) {
    if (result == nullptr) {
        return CEXPR_E_INVALID;
    }
    *result = nullptr;
    return cexpr_c::Guarded([&] {
        *result = new cexpr_result;
        return CEXPR_OK;
    });
}

void cexpr_result_free(cexpr_result* result) {
    delete result;
}

int cexpr_compile(const char* text, size_t length, cexpr_program** program, cexpr_result* failure) {
    std::string_view view;
    if (program == nullptr || !cexpr_c::ReadText(text, length, view)) {
        return CEXPR_E_INVALID;
    }
    *program = nullptr;
    if (failure != nullptr) {
        failure->slot.Clear();
    }
    return cexpr_c::Guarded([&] {
        cexpr_eval::Result<cexpr_eval::Program> compiled = cexpr_eval::Compile(view);
        if (!compiled) {
            if (failure != nullptr) {
                failure->slot.Fill([&] { return cexpr_c::ResultSlot::Held(compiled.error()); });
            }
            return CEXPR_FAILED;
        }
        *program = new cexpr_program(std::move(compiled).value());
        return CEXPR_OK;
    });
}

void cexpr_program_free(cexpr_program* program) {
    delete program;
}

size_t cexpr_program_variable_count(const cexpr_program* program) {
    return program != nullptr ? program->variables.size() : 0;
}

int cexpr_program_variable_at(const cexpr_program* program, size_t index,
                              cexpr_program_variable* variable) {
    if (index >= cexpr_program_variable_count(program) || !cexpr_c::SizeFits(variable)) {
        return CEXPR_E_INVALID;
    }
    const cexpr_eval::Variable& v = program->variables[index];
    cexpr_program_variable out{};
    out.size = sizeof out;
    out.name = v.name.c_str();
    out.name_length = v.name.size();
    out.kind = v.kind == cexpr_eval::Kind::Text ? CEXPR_KIND_TEXT : CEXPR_KIND_NUMBER;
    cexpr_c::Deliver(variable, out);
    return CEXPR_OK;
}

} // extern "C"
