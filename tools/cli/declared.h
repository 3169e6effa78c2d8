// The declared variables that check, vars and eval read texts against: where they come from
// (--variables FILE, or else the nearest cexpr.json from the current folder up, unless
// --no-variables), the problems of that file, reported once on standard error, and the findings
// of the declarations component in each text, written as diagnostics and as JSON; and the
// declared names as the evaluator's Compile takes them.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_DECLARED_H
#define CEXPR_CLI_DECLARED_H

#include "colour.h"
#include "json.h"
#include "source.h"

#include <cexpr_eval.h>

#include "cexpr_declarations/diagnostic.h"
#include "cexpr_declarations/model.h"

#include "common/byte_buffer.h"
#include "report/parse_report.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_tool {

using Findings = std::vector<cexpr_declarations::Diagnostic>;

struct DeclarationOptions {
    // --variables FILE.
    bool fileGiven = false;
    std::string file;
    // --no-variables: no declarations, none looked for.
    bool none = false;
};

class DeclaredVariables {
public:
    // Loads the declarations the options name, and reports the file's problems on standard
    // error, with `command` naming the subcommand in a message that has no place in the file.
    // `strict` makes every finding an error.
    DeclaredVariables(const char* command, const DeclarationOptions& options, bool strict,
                      ColourMode colour);

    // Whether texts are read against declarations: a file was named or found, and could be used.
    bool Active() const { return m_Declarations.has_value(); }
    // 2 when the declarations file has errors (it could not be used, or some of it could not),
    // otherwise 0: its problems are input errors, and never stop the texts from being read.
    int FileStatus() const { return m_FileStatus; }
    // The findings in a text, from its report made with every token kept; none when not active.
    // Valid until the next call.
    const Findings& Check(const C_Expr_ParseReport& report, std::string_view text);
    // Whether the findings are errors: --strict, or a file that says "strict": true.
    bool Strict() const;
    // The declared names, for the evaluator's Compile; none when not active.
    const cexpr_eval::Declarations& Names() const { return m_Names; }

private:
    std::optional<cexpr_declarations::Declarations> m_Declarations;
    cexpr_eval::Declarations m_Names;
    bool m_bStrict;
    int m_FileStatus = 0;
    Findings m_Findings;
};

// Whether some finding is an error.
bool HasErrors(const Findings& findings);

// Appends each finding as a diagnostic: its place is the start of its span, which is underlined.
void AppendFindings(cexpr_common::ByteBuffer& out, bool colour, const Source& source,
                    std::string_view text, const Findings& findings);

// "diagnostics": an array of objects with "severity", "code", "message", "span" [start, end) and
// "suggestion" (the word to write instead, or null).
void AddFindings(JsonWriter& object, const Findings& findings);

} // namespace cexpr_tool

#endif
