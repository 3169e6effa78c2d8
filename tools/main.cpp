// cexpr: the command-line tool. Reads the arguments (with CLI11) and runs the subcommand.
#include "commands.h"

#include "cexpr.h"

#include <CLI/CLI.hpp>

#ifdef CEXPR_TOOL_LSP
#include "lsp/server.h"
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// Describes the subcommands to CLI11, parses the arguments and hands the filled options to the
// function of the chosen subcommand, whose result is the exit status. CLI11 writes the values into
// local variables of main through references, so these must be declared before the options and
// live through the parse. The colour's name becomes a ColourMode only after parsing, when its
// value has been checked.
#define CEXPR_TOOL_STR2(x) #x
// The extra step expands the argument before # quotes it. With CEXPR_TOOL_STR2 alone, the version
// would show the name CEXPR_VERSION_MAJOR instead of its number.
#define CEXPR_TOOL_STR(x) CEXPR_TOOL_STR2(x)

namespace {

// A raw string, so "\xNN" is printed as written rather than read as an escape.
const char* const kFooter =
    R"(--json and --color=never|always|auto apply to every subcommand and may stand
before or after it.

Exit status: 0 every text is well formed (and, for eval, evaluated); 1 some
text has an error; 2 a usage or I/O error, with a message on standard error.

Columns count bytes from 1: the column of an error is the library's position
plus one. Diagnostics show control bytes, and bytes that are not UTF-8, as \xNN.

--json prints one JSON object a line. Texts are bytes: well-formed UTF-8 passes
through, any other byte becomes U+FFFD, and then a field "<key>_hex" holds the
exact bytes in hexadecimal (for "text", "text_hex").)";

} // namespace

int main(int argc, char** argv) {
    using namespace cexpr_tool;
    CLI::App app{"Checks, shows and evaluates expressions such as '%%LVF_speed%% %%GT%% 3'.",
                 "cexpr"};
    app.set_version_flag("--version",
                         "cexpr " CEXPR_TOOL_STR(CEXPR_VERSION_MAJOR) "." CEXPR_TOOL_STR(
                             CEXPR_VERSION_MINOR) "." CEXPR_TOOL_STR(CEXPR_VERSION_PATCH));
    app.footer(kFooter);
    app.require_subcommand(1);
    // Lets a subcommand pass options it does not know up to the app, which is what makes "--json"
    // work after the subcommand's name.
    app.fallthrough();

    OutputOptions output;
    std::string colour = "auto";
    app.add_flag("--json", output.json, "Print one JSON object a line");
    app.add_option("--color", colour,
                   "Colour diagnostics: never, always, or auto (on a terminal; the default)")
        ->type_name("WHEN")
        ->check(CLI::IsMember({"never", "always", "auto"}));

    CheckOptions check;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Check texts, and each line of files, for errors");
    checkCommand->add_option("texts", check.texts, "Texts to check");
    // Without allow_extra_args(false) a vector option would take the arguments after it too, and
    // in "-f a.txt TEXT" the text would be read as a second file. Several files need "-f" each
    // time.
    checkCommand
        ->add_option("-f,--file", check.files,
                     "Check each line of FILE as one expression ('-': standard input)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    checkCommand->add_flag("-v,--verbose", check.verbose, "Also report well-formed texts");
    checkCommand->add_flag("--strict", check.strict,
                           "Treat an expression that ends before its text does as an error");

    std::string tokensText;
    CLI::App* tokensCommand = app.add_subcommand(
        "tokens", "Show the tokens of a text as an evaluator receives them, then the record");
    tokensCommand->add_option("text", tokensText, "Text to show")->required();

    std::vector<std::string> varsTexts;
    CLI::App* varsCommand = app.add_subcommand(
        "vars", "List the variables the texts use: prefix, kind and name, in order of first use");
    varsCommand->add_option("texts", varsTexts, "Texts to read")->required();

    std::string evalText;
    std::vector<std::string> assignments;
    CLI::App* evalCommand =
        app.add_subcommand("eval", "Evaluate a text with the example evaluator");
    // One value for each "--var", so the text that follows is left for the positional argument.
    evalCommand
        ->add_option("--var", assignments,
                     "A variable's value; NAME with its prefix (LVF_speed=3, LBT_mode=auto)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    evalCommand->add_option("text", evalText, "Text to evaluate")->required();

#ifdef CEXPR_TOOL_LSP
    CLI::App* lspCommand = app.add_subcommand(
        "lsp", "Run the language server on standard input and output, for editors");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for "--help" and "--version"; exit prints what they ask for and
        // returns 0. Its other codes are all folded into kExitUsage.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    output.colour = colour == "always"  ? ColourMode::Always
                    : colour == "never" ? ColourMode::Never
                                        : ColourMode::Auto;
#ifdef CEXPR_TOOL_LSP
    if (lspCommand->parsed()) {
        return cexpr_lsp::RunLsp();
    }
#endif
    try {
        if (checkCommand->parsed()) {
            return RunCheck(check, output);
        }
        if (tokensCommand->parsed()) {
            return RunTokens(tokensText, output);
        }
        if (varsCommand->parsed()) {
            return RunVars(varsTexts, output);
        }
        // Exactly one subcommand is required and the others were tested above, so eval is what
        // remains.
        return RunEval(evalText, assignments, output);
    } catch (const std::exception& e) {
        // Flushed first so that results already printed come before the error message when both
        // streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "cexpr: %s\n", e.what());
        return kExitUsage;
    }
}
