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
    std::set<std::string> seen;
    int status = kExitOk;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Source source = Source::Argument(static_cast<int>(i) + 1);
        const TextAnalysis a = AnalyseText(texts[i]);
        if (a.code != C_Expr_Error::ERR_NONE) {
            status = kExitTextError;
            if (output.json) {
                JsonObject o;
                o.Text("type", "record");
                source.AddTo(o);
                o.Text("text", texts[i]);
                AddRecord(o, a);
                std::printf("%s\n", o.Str().c_str());
            } else {
                WriteDiagnostic(stderr, colour, ErrorDiagnostic(source, texts[i], a));
            }
            continue;
        }
        const std::size_t used =
            a.endedAt >= 0 ? static_cast<std::size_t>(a.endedAt) : a.tokens.size();
        for (std::size_t k = 0; k < used; ++k) {
            const DeliveredToken& t = a.tokens[k];
            if (t.token != TOKEN_NUMVAR && t.token != TOKEN_TEXTVAR) {
                continue;
            }
            const std::string prefix = VarPrefix(t.varType);
            if (!seen.insert(prefix + t.text).second) {
                continue;
            }
            const char* kind = t.token == TOKEN_NUMVAR ? "numeric" : "text";
            if (output.json) {
                JsonObject o;
                o.Text("type", "variable").Text("variable", prefix + t.text);
                o.Text("prefix", prefix).Text("kind", kind).Text("name", t.text);
                o.Text("var_type", VarTypeName(t.varType));
                std::printf("%s\n", o.Str().c_str());
            } else {
                std::printf("%s\t%s\t%s\n", prefix.c_str(), kind, ShowText(t.text).c_str());
            }
        }
    }
    std::fflush(stdout);
    return status;
}

} // namespace cexpr_tool
