// cexpr vars: the variables that the texts use, each once, in order of first use, with prefix,
// kind and name: what a host has to supply before it evaluates. A token after the end of a
// complete expression is not part of it, so a variable there is not listed.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "report/names.h"
#include "report_format.h"

#include <cstdio>
#include <set>
#include <string>

namespace cexpr_tool {

int RunVars(const Inputs& inputs, const OutputOptions& output) {
    if (inputs.Empty()) {
        std::fprintf(stderr, "cexpr vars: nothing to read: give texts, or -f FILE (- for "
                             "standard input)\n");
        return kExitUsage;
    }
    const bool colour = UseColour(output.colour, stderr);
    std::set<std::string, std::less<>> seen;
    return ForEachInput("vars", inputs, [&](const Source& source, std::string_view text) {
        const C_Expr_ParseReport r = Analyse(text, C_Expr_ReportTokens::LastOnly);
        if (!r.Ok()) {
            if (output.json) {
                JsonObject o;
                o.Text("type", "record");
                source.AddTo(o);
                o.Text("text", text);
                AddRecord(o, r);
                std::printf("%s\n", o.Str().c_str());
            } else {
                std::fflush(stdout);
                WriteDiagnostic(stderr, colour, ErrorDiagnostic(source, text, r));
            }
            return static_cast<int>(kExitTextError);
        }
        for (const C_Expr_ReportedVariable& v : r.variables) {
            const std::string_view variable = C_Expr_ParseReport::Slice(text, v.name);
            if (seen.find(variable) != seen.end()) {
                continue;
            }
            seen.emplace(variable);
            const std::string_view prefix = cexpr_names::VarPrefix(v.varType);
            const std::string_view name = variable.substr(prefix.size());
            const char* kind = v.token == TOKEN_NUMVAR ? "numeric" : "text";
            if (output.json) {
                JsonObject o;
                o.Text("type", "variable");
                if (source.IsLine()) {
                    source.AddTo(o);
                }
                o.Text("variable", variable);
                o.Text("prefix", prefix).Text("kind", kind).Text("name", name);
                o.Text("var_type", cexpr_names::VarTypeName(v.varType));
                std::printf("%s\n", o.Str().c_str());
            } else {
                // A line of a file adds where the variable is first used, as a first column.
                const std::string place =
                    source.IsLine() ? ShowText(source.Location(0)) + "\t" : std::string();
                std::printf("%s%s\t%s\t%s\n", place.c_str(), std::string(prefix).c_str(), kind,
                            ShowText(name).c_str());
            }
        }
        return static_cast<int>(kExitOk);
    });
}

} // namespace cexpr_tool
