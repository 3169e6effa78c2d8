// cexpr vars: the variables that the texts use, each once, in order of first use, with prefix,
// kind and name: what a host has to supply before it evaluates. A token after the end of a
// complete expression is not part of it, so a variable there is not listed.
#include "commands.h"

#include "names.h"
#include "report.h"

#include <cstdio>
#include <set>
#include <string>

namespace cexpr_tool {

int RunVars(const std::vector<std::string>& texts, const OutputOptions& output) {
    const bool colour = UseColour(output.colour, stderr);
    std::set<std::string, std::less<>> seen;
    int status = kExitOk;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Source source = Source::Argument(static_cast<int>(i) + 1);
        const std::string& text = texts[i];
        const C_Expr_ParseReport r = Analyse(text, C_Expr_ReportTokens::LastOnly);
        if (!r.Ok()) {
            status = kExitTextError;
            if (output.json) {
                JsonObject o;
                o.Text("type", "record");
                source.AddTo(o);
                o.Text("text", text);
                AddRecord(o, r);
                std::printf("%s\n", o.Str().c_str());
            } else {
                WriteDiagnostic(stderr, colour, ErrorDiagnostic(source, text, r));
            }
            continue;
        }
        for (const C_Expr_ReportedVariable& v : r.variables) {
            const std::string_view variable = C_Expr_ParseReport::Slice(text, v.name);
            if (!seen.insert(std::string(variable)).second) {
                continue;
            }
            const std::string_view prefix = VarPrefix(v.varType);
            const std::string_view name = variable.substr(prefix.size());
            const char* kind = v.token == TOKEN_NUMVAR ? "numeric" : "text";
            if (output.json) {
                JsonObject o;
                o.Text("type", "variable").Text("variable", variable);
                o.Text("prefix", prefix).Text("kind", kind).Text("name", name);
                o.Text("var_type", VarTypeName(v.varType));
                std::printf("%s\n", o.Str().c_str());
            } else {
                std::printf("%s\t%s\t%s\n", std::string(prefix).c_str(), kind,
                            ShowText(name).c_str());
            }
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace cexpr_tool
