// Loading the declarations a subcommand reads its texts against, and writing what the
// declarations component finds in a text.
//
// SPDX-License-Identifier: MIT
#include "declared.h"

#include "commands.h"
#include "diagnostic.h"
#include "output.h"

#include "cexpr_declarations/check.h"
#include "cexpr_declarations/find_file.h"
#include "cexpr_declarations/load.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace cexpr_tool {

namespace {

namespace decl = cexpr_declarations;

// The nearest cexpr.json from the current folder up, named by its path from the current folder
// ("cexpr.json", "../../cexpr.json"), as a user would type it.
std::optional<std::string> DiscoveredFile() {
    const std::optional<std::filesystem::path> found = decl::FindDeclarationsFile({});
    if (!found) {
        return std::nullopt;
    }
    // The error_code overload keeps a failure to read the current folder from throwing; the path
    // is then returned just as it was found.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) {
        // This works on the text of the two paths alone and gives an empty path when neither can
        // be expressed from the other, as with different root names, so the found path remains the
        // fallback.
        const std::filesystem::path relative = found->lexically_relative(here);
        if (!relative.empty()) {
            return relative.string();
        }
    }
    return found->string();
}

// "FILE:LINE:COLUMN: error: MESSAGE", or "FILE: ..." for a problem with no place in the file.
void ReportFileProblem(cexpr_common::ByteBuffer& out, bool colour, const decl::FileDiagnostic& d) {
    Diagnostic shown;
    shown.location = d.file;
    // A line of 0 means the problem has no place, and the location stays the bare file name.
    if (d.start.line > 0) {
        shown.location += ":" + std::to_string(d.start.line) + ":" + std::to_string(d.start.column);
    }
    shown.severity = d.severity == decl::Severity::Error ? Severity::Error : Severity::Warning;
    shown.message = d.message;
    AppendDiagnostic(out, colour, shown);
}

} // namespace

DeclaredVariables::DeclaredVariables(const char* command, const DeclarationOptions& options,
                                     bool strict, ColourMode colour)
    : m_bStrict(strict) {
    // Tested first, so `none` wins even when a file is also given; the object then stays inactive,
    // with no names and a file status of 0.
    if (options.none) {
        return;
    }
    std::optional<std::string> file;
    if (options.fileGiven) {
        file = options.file;
    } else {
        file = DiscoveredFile();
    }
    // Finding no file is not a problem: nothing is reported and the status stays 0. A file named
    // by the options always gets past this test.
    if (!file) {
        return;
    }
    decl::LoadResult loaded = decl::Load(*file);
    m_Declarations = std::move(loaded.declarations);
    // Declarations and diagnostics are handled independently, because a load can give usable
    // declarations and still report problems.
    if (m_Declarations) {
        // The loader declares only names with a prefix, which the evaluator takes as they are.
        std::vector<std::string> names;
        names.reserve(m_Declarations->Size());
        for (std::size_t i = 0; i < m_Declarations->Size(); ++i) {
            names.emplace_back(m_Declarations->At(i).Name());
        }
        m_Names = cexpr_eval::Declarations(names);
    }
    if (loaded.diagnostics.empty()) {
        return;
    }
    // Colour is decided for stderr, where these problems go, whatever standard output is connected
    // to.
    const bool shade = UseColour(colour, stderr);
    cexpr_common::ByteBuffer problems;
    for (const decl::FileDiagnostic& d : loaded.diagnostics) {
        ReportFileProblem(problems, shade, d);
    }
    if (!m_Declarations) {
        problems += "cexpr ";
        problems += command;
        problems += ": the texts are read without declared variables\n";
    }
    WriteError(problems.view());
    // Warnings alone leave the status at 0, although they are printed; errors set it even when
    // declarations were loaded.
    if (loaded.HasErrors()) {
        m_FileStatus = kExitUsage;
    }
}

const Findings& DeclaredVariables::Check(const C_Expr_ParseReport& report, std::string_view text) {
    // Without declarations m_Findings is never assigned, so the returned reference is to an empty
    // vector.
    if (m_Declarations) {
        m_Findings = decl::Check(report, text, *m_Declarations, m_bStrict);
    }
    return m_Findings;
}

bool DeclaredVariables::Strict() const {
    // Without declarations this is false even if strictness was asked for; with them, either the
    // option or the file is enough.
    return m_Declarations && (m_bStrict || m_Declarations->Strict());
}

bool HasErrors(const Findings& findings) {
    for (const decl::Diagnostic& d : findings) {
        if (d.severity == decl::Severity::Error) {
            return true;
        }
    }
    return false;
}

void AppendFindings(cexpr_common::ByteBuffer& out, bool colour, const Source& source,
                    std::string_view text, const Findings& findings) {
    for (const decl::Diagnostic& f : findings) {
        Diagnostic d;
        // Spans count bytes from 0 and the location from 1, so a finding at byte 0 is passed as 1.
        d.location = source.Location(f.span.start + 1);
        d.severity = f.severity == decl::Severity::Error ? Severity::Error : Severity::Warning;
        d.message = f.message;
        d.marked = true;
        d.text = text;
        // The caret sits on the first byte of the underline: a span of [4, 7) in plain ASCII shows
        // as "^~~" starting under byte 4.
        d.marker = {f.span.start, f.span.start, f.span.end};
        AppendDiagnostic(out, colour, d);
    }
}

void AddFindings(JsonWriter& object, const Findings& findings) {
    if (findings.empty()) {
        object.Raw("diagnostics", "[]");
        return;
    }
    cexpr_common::ByteBuffer array;
    array += '[';
    for (const decl::Diagnostic& f : findings) {
        // The opening bracket is already there, so a size above 1 means an earlier object was
        // written and a comma is due.
        if (array.size() > 1) {
            array += ',';
        }
        JsonWriter o(array);
        o.Text("severity", decl::SeverityName(f.severity));
        o.Text("code", decl::CodeName(f.code));
        o.Text("message", f.message);
        o.Span("span", f.span);
        if (f.replacement.empty()) {
            o.Null("suggestion");
        } else {
            o.Text("suggestion", f.replacement);
        }
        o.Close();
    }
    array += ']';
    object.Raw("diagnostics", array.view());
}

} // namespace cexpr_tool
