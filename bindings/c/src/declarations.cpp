// Declared variables through the C interface: the declarations component's loader fills a
// declarations handle with the model and the source's diagnostics, a checker keeps a copy of the
// model (copies share it), and each of its checks hands the report to the component's checker.
// A compile against the handle hands its names to the evaluator's compile.
// The C structs show the component's diagnostics as they are.
//
// SPDX-License-Identifier: MIT
#include "cexpr_c.h"

#include "boundary.h"
#include "handles.h"

#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace decl = cexpr_declarations;

namespace {

using cexpr_c::Deliver;
using cexpr_c::SizeFits;

// The diagnostic readers below cast the component's severity straight into the C field, so the two
// numberings must agree; a change on either side stops the build here.
static_assert(CEXPR_SEVERITY_ERROR == static_cast<int>(decl::Severity::Error) &&
                  CEXPR_SEVERITY_WARNING == static_cast<int>(decl::Severity::Warning),
              "severities differ from the declarations component's");

// The C struct is filled by position: its fields must stay in the order offset, line, column, or
// the numbers land in the wrong ones.
cexpr_file_place PlaceOf(const decl::FilePlace& place) {
    return {place.offset, place.line, place.column};
}

// Makes the handle from what a load gave: CEXPR_OK or CEXPR_FAILED, for Guarded.
int MakeHandle(decl::LoadResult loaded, cexpr_decls** out) {
    // Owned here until release() below: if building the names throws, the handle is freed and the
    // caller's pointer keeps the null that the loaders set first.
    auto made = std::make_unique<cexpr_decls>();
    made->declarations = std::move(loaded.declarations);
    // Kept with or without a model, so that a load that gave none can still be asked for its
    // diagnostics.
    made->diagnostics = std::move(loaded.diagnostics);
    if (made->declarations) {
        // The loader keeps only names with a prefix, which the evaluator takes as they are.
        const decl::Declarations& model = *made->declarations;
        std::vector<std::string> names;
        names.reserve(model.Size());
        for (std::size_t i = 0; i < model.Size(); ++i) {
            names.emplace_back(model.At(i).Name());
        }
        made->names = cexpr_eval::Declarations(names);
    }
    // Read before release(), after which made is null and must not be dereferenced. A source
    // without a usable model still yields a handle, along with CEXPR_FAILED: the caller reads the
    // diagnostics from it and has to free it.
    const int status = made->declarations ? CEXPR_OK : CEXPR_FAILED;
    *out = made.release();
    return status;
}

} // namespace

void cexpr_c::CheckDeclared(cexpr_checker& checker, std::string_view text, bool strict) {
    if (checker.declarations) {
        // The new list takes the place of the old one, so the strings that
        // cexpr_checker_diagnostic_at handed out for the previous findings must not be used after
        // this.
        checker.findings = decl::Check(checker.report, text, *checker.declarations, strict);
    }
}

extern "C" {

int cexpr_decls_load(const char* path, cexpr_decls** declarations) {
    if (declarations == nullptr) {
        return CEXPR_E_INVALID;
    }
    *declarations = nullptr;
    // The output is already null at this point, so a refused path leaves the caller no stale
    // handle to free.
    if (path == nullptr) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded(
        [&] { return MakeHandle(decl::Load(std::string(path)), declarations); });
}

int cexpr_decls_from_json(const char* json, size_t length, const char* name,
                          cexpr_decls** declarations) {
    if (declarations == nullptr) {
        return CEXPR_E_INVALID;
    }
    *declarations = nullptr;
    std::string_view view;
    if (!cexpr_c::ReadText(json, length, view)) {
        return CEXPR_E_INVALID;
    }
    return cexpr_c::Guarded([&] {
        // A null name becomes an empty one, since a C++ string cannot be made from a null pointer.
        return MakeHandle(decl::FromJsonText(view, name != nullptr ? name : ""), declarations);
    });
}

void cexpr_decls_free(cexpr_decls* declarations) {
    delete declarations;
}

size_t cexpr_decls_variable_count(const cexpr_decls* declarations) {
    // A handle whose load gave no model counts 0, as a null handle does; the status of the load is
    // what tells them from a model without variables.
    return declarations != nullptr && declarations->declarations
               ? declarations->declarations->Size()
               : 0;
}

size_t cexpr_decls_diagnostic_count(const cexpr_decls* declarations) {
    return declarations != nullptr ? declarations->diagnostics.size() : 0;
}

int cexpr_decls_diagnostic_at(const cexpr_decls* declarations, size_t index,
                              cexpr_file_diagnostic* diagnostic) {
    // This covers a null handle too: its count is 0, and no index is below that. With 2
    // diagnostics, indexes 0 and 1 pass and 2 is refused.
    if (index >= cexpr_decls_diagnostic_count(declarations) || !SizeFits(diagnostic)) {
        return CEXPR_E_INVALID;
    }
    const decl::FileDiagnostic& d = declarations->diagnostics[index];
    cexpr_file_diagnostic out{};
    out.size = sizeof out;
    out.severity = static_cast<int32_t>(d.severity);
    out.code = decl::CodeName(d.code);
    // The message, file and key are not copied: the pointers lead into the handle's own strings
    // and end with cexpr_decls_free.
    out.message = d.message.c_str();
    out.message_length = d.message.size();
    out.file = d.file.c_str();
    out.file_length = d.file.size();
    out.key = d.key.c_str();
    out.key_length = d.key.size();
    out.start = PlaceOf(d.start);
    out.end = PlaceOf(d.end);
    Deliver(diagnostic, out);
    return CEXPR_OK;
}

int cexpr_compile_declared(const char* text, size_t length, const cexpr_decls* declarations,
                           cexpr_program** program, cexpr_result* failure) {
    std::string_view view;
    if (program == nullptr || !cexpr_c::ReadText(text, length, view)) {
        return CEXPR_E_INVALID;
    }
    *program = nullptr;
    // A handle left by a failed load is refused, not compiled against as if it declared nothing.
    // The failure handle is cleared only after this, so a refused call leaves its content as it
    // was.
    if (declarations == nullptr || !declarations->declarations) {
        return CEXPR_E_INVALID;
    }
    if (failure != nullptr) {
        failure->slot.Clear();
    }
    return cexpr_c::Guarded([&] {
        cexpr_eval::Result<cexpr_eval::Program> compiled =
            cexpr_eval::Compile(view, declarations->names);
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

int cexpr_checker_set_decls(cexpr_checker* checker, const cexpr_decls* declarations) {
    // Null is a request to drop the declarations; a handle without a model is an error, and the
    // checker keeps what it had.
    if (checker == nullptr || (declarations != nullptr && !declarations->declarations)) {
        return CEXPR_E_INVALID;
    }
    // A copy of the model shares its data: nothing here allocates but the optional's own room.
    if (declarations == nullptr) {
        checker->declarations.reset();
    } else {
        // The checker holds its own copy, so the caller may free the handle while the checker goes
        // on using the model.
        checker->declarations = declarations->declarations;
    }
    return CEXPR_OK;
}

size_t cexpr_checker_diagnostic_count(const cexpr_checker* checker) {
    // After a check that threw, holdsCheck is false, which hides any findings left from an earlier
    // one.
    return checker != nullptr && checker->holdsCheck ? checker->findings.size() : 0;
}

int cexpr_checker_diagnostic_at(const cexpr_checker* checker, size_t index,
                                cexpr_diagnostic* diagnostic) {
    if (index >= cexpr_checker_diagnostic_count(checker) || !SizeFits(diagnostic)) {
        return CEXPR_E_INVALID;
    }
    const decl::Diagnostic& d = checker->findings[index];
    cexpr_diagnostic out{};
    out.size = sizeof out;
    out.severity = static_cast<int32_t>(d.severity);
    out.code = decl::CodeName(d.code);
    out.message = d.message.c_str();
    out.message_length = d.message.size();
    out.span = {d.span.start, d.span.end};
    // Without a replacement the suggestion stays null with length 0, from the zeroed struct, so
    // callers can test the pointer.
    if (!d.replacement.empty()) {
        out.suggestion = d.replacement.c_str();
        out.suggestion_length = d.replacement.size();
    }
    Deliver(diagnostic, out);
    return CEXPR_OK;
}

} // extern "C"
