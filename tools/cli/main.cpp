// cexpr: the command-line tool. Reads the arguments (with CLI11), runs the subcommand, and checks
// that what it wrote reached standard output.
//
// SPDX-License-Identifier: MIT
#include "commands.h"
#include "output.h"
#include "terminal_text.h"

#include "cexpr.h"

#include <CLI/CLI.hpp>

#ifdef CEXPR_TOOL_LSP
#include "lsp/server.h"
#endif

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#define CEXPR_TOOL_STR2(x) #x
#define CEXPR_TOOL_STR(x) CEXPR_TOOL_STR2(x)

namespace {

const char* const kFooter =
    R"(--json and --color=never|always|auto apply to every subcommand and may stand
before or after it.

Each subcommand reads its text arguments, then each line of each file given
with -f FILE (repeatable; '-' is standard input). In files, blank lines and
lines whose first non-blank character is '#' are skipped; an empty argument is
still a text.

Exit status: 0 every text is well formed (and, for eval, evaluated); 1 some
text has an error; 2 a usage or I/O error (including a failed write to standard
output), with a message on standard error.

Columns count bytes from 1: the column of an error is the library's position
plus one. Diagnostics show control bytes, and bytes that are not UTF-8, as \xNN;
the caret follows the terminal width of each character.

--json prints one JSON object a line. Texts are bytes: well-formed UTF-8 passes
through, any other byte becomes U+FFFD, and then a field "<key>_hex" holds the
exact bytes in hexadecimal (for "text", "text_hex").)";

const char* const kFileHelp =
    "Also read each line of FILE as a text ('-': standard input); repeatable";

// -f FILE: one file per option, any number of options.
CLI::Option* AddFileOption(CLI::App* command, std::vector<std::string>& files) {
    return command->add_option("-f,--file", files, kFileHelp)
        ->type_name("FILE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

int Run(int argc, char** argv) {
    using namespace cexpr_tool;
    CLI::App app{"Checks, shows and evaluates expressions such as '%%LVF_speed%% %%GT%% 3'.",
                 "cexpr"};
    app.set_version_flag("--version",
                         "cexpr " CEXPR_TOOL_STR(CEXPR_VERSION_MAJOR) "." CEXPR_TOOL_STR(
                             CEXPR_VERSION_MINOR) "." CEXPR_TOOL_STR(CEXPR_VERSION_PATCH));
    app.footer(kFooter);
    app.require_subcommand(1);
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
    checkCommand->add_option("texts", check.inputs.texts, "Texts to check");
    AddFileOption(checkCommand, check.inputs.files);
    checkCommand->add_flag("-v,--verbose", check.verbose, "Also report well-formed texts");
    checkCommand->add_flag("--strict", check.strict,
                           "Treat an expression that ends before its text does as an error");

    Inputs tokens;
    std::string tokensText;
    CLI::App* tokensCommand = app.add_subcommand(
        "tokens", "Show the tokens of a text as an evaluator receives them, then the record");
    CLI::Option* tokensTextOption = tokensCommand->add_option("text", tokensText, "Text to show");
    AddFileOption(tokensCommand, tokens.files);

    Inputs vars;
    CLI::App* varsCommand = app.add_subcommand(
        "vars", "List the variables the texts use: prefix, kind and name, in order of first use");
    varsCommand->add_option("texts", vars.texts, "Texts to read");
    AddFileOption(varsCommand, vars.files);

    Inputs eval;
    std::string evalText;
    std::vector<std::string> assignments;
    CLI::App* evalCommand =
        app.add_subcommand("eval", "Evaluate a text with the evaluator component");
    evalCommand
        ->add_option("--var", assignments,
                     "A variable's value, NAME with its prefix: LVF_speed=3, LBT_mode=auto "
                     "(repeatable, once per NAME; '\\=' in NAME is '=')")
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* evalTextOption = evalCommand->add_option("text", evalText, "Text to evaluate");
    AddFileOption(evalCommand, eval.files);

#ifdef CEXPR_TOOL_LSP
    CLI::App* lspCommand = app.add_subcommand(
        "lsp", "Run the language server on standard input and output, for editors");
    // Clients such as vscode-languageclient append --stdio to the server's command line.
    lspCommand->add_flag("--stdio",
                         "Talk over standard input and output (the only transport; the flag is "
                         "accepted for clients that pass it)");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e); // --help or --version
            return kExitOk;
        }
        // The message may quote an argument.
        std::fprintf(stderr, "%s\nRun with --help for more information.\n",
                     ShowText(e.what()).c_str());
        return kExitUsage;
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
            if (tokensTextOption->count() > 0) {
                tokens.texts.push_back(tokensText);
            }
            return RunTokens(tokens, output);
        }
        if (varsCommand->parsed()) {
            return RunVars(vars, output);
        }
        if (evalTextOption->count() > 0) {
            eval.texts.push_back(evalText);
        }
        return RunEval(eval, assignments, output);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "cexpr: %s\n", e.what());
        return kExitUsage;
    }
}

} // namespace

int main(int argc, char** argv) {
    cexpr_tool::GuardStandardDescriptors();
    return cexpr_tool::FinishOutput(Run(argc, argv));
}
