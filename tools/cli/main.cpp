// cexpr: the command-line tool. Reads the arguments (with CLI11), runs the subcommand, and checks
// that what it wrote reached standard output. Each subcommand is one entry of a list, made by a
// function of its own that adds its options and says how it runs.
//
// SPDX-License-Identifier: MIT
#include "commands.h"
#include "common/terminal_text.h"
#include "output.h"

#include "cexpr.h"

#include <CLI/CLI.hpp>

#ifdef CEXPR_TOOL_LSP
#include "lsp/server.h"
#endif

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Builds the command line, runs the one subcommand chosen and turns its result into the exit
// status. Run sets up the global options, then each Add function registers a subcommand with CLI11
// and returns a Command that Run calls once the parse has succeeded. Except for lsp, the Command
// shares ownership of the options that the parser fills, so they outlive the function that made
// them. Usage errors and standard exceptions become a message on standard error and kExitUsage.
// main passes the status through FinishOutput, which can still replace it when standard output
// fails.
#define CEXPR_TOOL_STR2(x) #x
// The extra level lets the argument expand before # quotes it: used directly,
// CEXPR_TOOL_STR2(CEXPR_VERSION_MAJOR) would give the macro's name, not its value.
#define CEXPR_TOOL_STR(x) CEXPR_TOOL_STR2(x)

namespace {

using namespace cexpr_tool;

// Shown by the main help and at the end of the help of the subcommands that read texts. AddTest
// leaves it out, because test takes no texts and no -f, and repeats only the --json and --color
// part; a change to that wording has to be made in both places.
const char* const kFooter =
    R"(--json and --color=never|always|auto apply to every subcommand and may stand
before or after it.

Each subcommand reads its text arguments (any number), then each line of each
file given with -f FILE (repeatable; '-' is standard input). In files, blank
lines and lines whose first non-blank character is '#' are skipped; an empty
argument is still a text.

Exit status: 0 every text is well formed (and, for eval, evaluated); 1 some
text has an error; 2 a usage or I/O error (including a failed write to standard
output, such as a full disk), with a message on standard error. A closed pipe
on standard output ends the tool quietly, by SIGPIPE, as it ends other filters.

Columns count bytes from 1: the column of an error is the library's position
plus one. Diagnostics show control bytes, and bytes that are not UTF-8, as \xNN;
the caret follows the terminal width of each character.

--json prints one JSON object a line. Texts are bytes: well-formed UTF-8 passes
through, any other byte becomes U+FFFD, and then a field "<key>_hex" holds the
exact bytes in hexadecimal (for "text", "text_hex").)";

// Ends with an empty line because AddTokens joins kFooter straight onto it; without it the two
// would run together as one paragraph. The other footers that get text appended end the same way.
const char* const kTokensFooter =
    R"(Each line shows the token's text as the evaluator receives it (without
delimiters, a variable without its prefix), its token kind and its variable
kind. A variable carries the kind of its prefix (VARTYPE_LVF for LVF_) and a
text literal VARTYPE_LBB; an operator or a number carries the kind of the last
variable or text literal before it in the text, VARTYPE_NONE when there is none.

)";

const char* const kVarsFooter =
    R"(The variables listed are those of the tokens the library read: for a text
with an error, up to and including the token where the error lies, which is
reported (on standard error; with --json as a record object); a token read past
a complete expression does not count.

--declare writes, in place of the list, a cexpr.json that declares the
variables, with empty docs and, for a text variable, as its values the texts it
is compared with by EQU or DIFF (each a whole operand), for the project to fill
in. A name or value that is not UTF-8 cannot be in the file and is left out.

)";

const char* const kDeclarationsFooter =
    R"(Declared variables: with --variables FILE, or else the nearest cexpr.json in
the current folder or a parent (unless --no-variables), each text is read
against the variables the file declares: a variable that is not declared, and a
text compared with EQU or DIFF that is not among a variable's values, get a
warning (an error with --strict, or when the file says "strict": true). The
file's own problems are reported once on standard error (status 2 for an
error); the texts are still read.

)";

const char* const kExplainFooter =
    R"(--explain shows, under the text, the value of each variable, operator and NOT
(a text quoted; where the evaluation failed, what failed), then the value and
the clauses that decided it: for AND its false operands, for OR its true ones
(both when there are none such), for XOR both, through brackets, NOT and inner
logical operators. With --json each object also holds "parts" (every operand,
operator and bracket of the text with its token, bytes, operands, kind, state,
value and whether it decided a logical operator) and "root".

)";

// A subcommand: its part of the command line, and how it runs once that is parsed.
struct Command {
    CLI::App* app;
    // Takes the output options as an argument because their values are not known until the parse
    // is over, after the Command was made.
    std::function<int(const OutputOptions&)> run;
};

// The texts and -f FILE options that every subcommand but lsp takes.
void AddInputs(CLI::App* command, Inputs& inputs, const char* textsHelp) {
    command->add_option("texts", inputs.texts, textsHelp)->type_name("TEXT");
    // A vector option would by default go on taking the values that follow it. With one value for
    // each -f, "-f a.txt -f b.txt x" gives the files a.txt and b.txt and leaves x as a text.
    command
        ->add_option("-f,--file", inputs.files,
                     "Also read each line of FILE as a text ('-': standard input); repeatable")
        ->type_name("FILE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// --variables FILE and --no-variables, which check, vars and eval take.
CLI::Option* AddDeclarationOptions(CLI::App* command, DeclarationOptions& options) {
    // The lambda runs during the parse and holds a reference, so the options must still be alive
    // then. fileGiven records that a path was given, apart from what the path is.
    CLI::Option* file =
        command
            ->add_option("--variables", options.file,
                         "Read the texts against the variables declared in FILE (by default the "
                         "nearest cexpr.json in the current folder or a parent)")
            ->type_name("FILE")
            ->each([&options](const std::string&) { options.fileGiven = true; });
    // The exclusion works both ways: giving both options, in either order, is a parse error, which
    // Run reports as a usage error.
    command
        ->add_flag("--no-variables", options.none,
                   "Look for no cexpr.json: read the texts without declared variables")
        ->excludes(file);
    return file;
}

// The options live on the heap because this function returns before the parse. CLI11 writes into
// them by reference, and the shared_ptr in the closure keeps them alive until RunCheck reads them;
// capturing the struct by value would hand RunCheck a copy made before the parse. AddTokens,
// AddVars, AddEval and AddTest do the same.
Command AddCheck(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command =
        app.add_subcommand("check", "Check texts, and each line of files, for errors");
    AddInputs(command, options->inputs, "Texts to check");
    command->add_flag("-v,--verbose", options->verbose, "Also report well-formed texts");
    command->add_flag("--strict", options->strict,
                      "Treat an expression that ends before its text does, and what the "
                      "declared variables find, as errors");
    AddDeclarationOptions(command, options->declarations);
    command->footer(std::string(kDeclarationsFooter) + kFooter);
    return {command, [options](const OutputOptions& output) { return RunCheck(*options, output); }};
}

Command AddTokens(CLI::App& app) {
    auto inputs = std::make_shared<Inputs>();
    CLI::App* command = app.add_subcommand(
        "tokens", "Show the tokens of texts as an evaluator receives them, then the record");
    AddInputs(command, *inputs, "Texts to show");
    command->footer(std::string(kTokensFooter) + kFooter);
    return {command, [inputs](const OutputOptions& output) { return RunTokens(*inputs, output); }};
}

Command AddVars(CLI::App& app) {
    auto options = std::make_shared<VarsOptions>();
    CLI::App* command = app.add_subcommand(
        "vars", "List the variables the texts use: prefix, kind and name, in order of first use");
    AddInputs(command, options->inputs, "Texts to read");
    CLI::Option* strict = command->add_flag("--strict", options->strict,
                                            "Treat what the declared variables find as errors");
    CLI::Option* file = AddDeclarationOptions(command, options->declarations);
    // Refuses --declare together with --variables or --strict while parsing, which is why both
    // option pointers were kept above. --no-variables is not excluded and may stand beside it.
    command
        ->add_flag("--declare", options->declare,
                   "Write a cexpr.json declaring the variables, in order of first use, to "
                   "standard output instead of listing them")
        ->excludes(file)
        ->excludes(strict);
    command->footer(std::string(kVarsFooter) + kDeclarationsFooter + kFooter);
    return {command, [options](const OutputOptions& output) { return RunVars(*options, output); }};
}

Command AddEval(CLI::App& app) {
    auto options = std::make_shared<EvalOptions>();
    CLI::App* command =
        app.add_subcommand("eval", "Evaluate texts with the evaluator component cexpr_eval");
    // One value for each --var, as for -f in AddInputs: in "eval --var LVF_speed=3 x" the x stays
    // a text. Nothing here splits NAME from VALUE or looks for a repeated NAME.
    command
        ->add_option("--var", options->assignments,
                     "A variable's value, NAME with its prefix: LVF_speed=3, LBT_mode=auto "
                     "(repeatable, once per NAME; '\\=' in NAME is '=')")
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    AddInputs(command, options->inputs, "Texts to evaluate");
    command->add_flag("--explain", options->explain,
                      "Show each sub-expression's value under the text, and the clauses that "
                      "decided the result (with --json: every part of the text)");
    command->add_flag("--strict", options->strict,
                      "Treat what the declared variables find as errors, and do not evaluate "
                      "those texts");
    AddDeclarationOptions(command, options->declarations);
    command->footer(std::string(kExplainFooter) + kDeclarationsFooter + kFooter);
    return {command, [options](const OutputOptions& output) { return RunEval(*options, output); }};
}

const char* const kTestFooter =
    R"(Each cases file is JSON: {"cases": [CASE, ...]}, a CASE being an object with
"expression" (the text) or "file" and "line" (a line of an expressions file,
relative to the cases file), "variables" (names with their prefix, each a
number, a string or true or false), "expect" (a number, a string, true or
false, or {"failure": KIND}, KIND one of syntax, unknown_variable,
division_by_zero, wrong_kind, leftover_tokens, not_a_number), and optionally
"name" and "description". Each expression is compiled once.

Every failed case is shown with its explanation, as eval --explain shows it,
then "N passed, M failed". A case that cannot be read or run is reported on
standard error, once, and the other cases still run.

--coverage reports for each expression, over its cases, whether each condition
(each comparison) was seen true and false, and shown to decide the result:
unique-cause MC/DC (two cases in which only that condition and the result
change) and masking MC/DC (two cases in which it changes, the result changes,
and in each the condition decides the result). It lists the conditions without
unique-cause MC/DC with their columns. --junit writes JUnit XML for CI.

Exit status: 0 every case passed; 1 some case failed; 2 a case or file could
not be read or run, or the JUnit file could not be written.

)";

Command AddTest(CLI::App& app) {
    auto options = std::make_shared<TestOptions>();
    CLI::App* command = app.add_subcommand(
        "test", "Run the cases of cases files: expressions, variables and expected results");
    command->add_option("files", options->files, "Cases files (JSON)")
        ->type_name("FILE")
        ->required();
    command->add_option("--junit", options->junit, "Also write the results as JUnit XML to FILE")
        ->type_name("FILE");
    command->add_flag("--coverage", options->coverage,
                      "Report the condition coverage (MC/DC) of each expression over its cases");
    command->footer(std::string(kTestFooter) +
                    "--json and --color=never|always|auto apply to every subcommand and may "
                    "stand\nbefore or after it. --json prints one JSON object a line: each "
                    "case, each\nproblem, each expression's coverage and the summary.");
    return {command, [options](const OutputOptions& output) { return RunTest(*options, output); }};
}

#ifdef CEXPR_TOOL_LSP
// Has no options to keep alive: --stdio is bound to no variable, so it is accepted without effect,
// and the closure ignores the output options, so --json and --color change nothing in how the
// server is started.
Command AddLsp(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "lsp", "Run the language server on standard input and output, for editors");
    // Clients such as vscode-languageclient append --stdio to the server's command line.
    command->add_flag("--stdio",
                      "Talk over standard input and output (the only transport; the flag is "
                      "accepted for clients that pass it)");
    return {command, [](const OutputOptions&) { return cexpr_lsp::RunLsp(); }};
}
#endif

// The first argument that is neither an option nor --color's value: the word that was meant as
// the subcommand, or null.
const char* IntendedSubcommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Only the form with a space needs this step: in "--color never chekc" the value is an
        // argument of its own and must be skipped to reach chekc, while "--color=never" starts
        // with '-' and is passed over whole.
        if (std::strcmp(argv[i], "--color") == 0) {
            ++i;
        } else if (argv[i][0] != '-') {
            return argv[i];
        }
    }
    return nullptr;
}

// A usage error, worded as the tool's own messages are.
int UsageError(const std::string& message) {
    // The message can repeat bytes from the command line, such as a mistyped subcommand, so it
    // goes through ShowText before it reaches the terminal.
    WriteError("cexpr: " + cexpr_common::ShowText(message) +
               "\nRun with --help for more information.\n");
    return kExitUsage;
}

int Run(int argc, char** argv) {
    CLI::App app{"Checks, shows and evaluates expressions such as '%%LVF_speed%% %%GT%% 3'.",
                 "cexpr"};
    app.set_version_flag("--version",
                         "cexpr " CEXPR_TOOL_STR(CEXPR_VERSION_MAJOR) "." CEXPR_TOOL_STR(
                             CEXPR_VERSION_MINOR) "." CEXPR_TOOL_STR(CEXPR_VERSION_PATCH));
    app.footer(kFooter);
    app.require_subcommand(1);
    // Must come before the subcommands are added, because CLI11 copies this setting into a
    // subcommand when it is created. An option the subcommand does not know is then tried on the
    // main app, so "check --json" works like "--json check".
    app.fallthrough();

    OutputOptions output;
    std::string colour = "auto";
    app.add_flag("--json", output.json, "Print one JSON object a line");
    app.add_option("--color", colour,
                   "Colour diagnostics: never, always, or auto (on a terminal; the default)")
        ->type_name("WHEN")
        ->check(CLI::IsMember({"never", "always", "auto"}));

    // A braced list is evaluated from left to right, so this order is both the order in which the
    // subcommands are registered and the order of the names in the error message below.
    const std::vector<Command> commands = {
        AddCheck(app), AddTokens(app), AddVars(app), AddEval(app), AddTest(app),
#ifdef CEXPR_TOOL_LSP
        AddLsp(app),
#endif
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too, with exit code 0. exit() prints
        // their text through std::cout, which FinishOutput later flushes and checks.
        if (e.get_exit_code() == 0) {
            app.exit(e); // --help or --version
            return kExitOk;
        }
        // The exception type alone does not tell that the subcommand is missing: test without a
        // cases file raises RequiredError as well. Then a subcommand has been parsed, the list is
        // not empty, and CLI11's own message is used instead.
        if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr &&
            app.get_subcommands().empty()) {
            std::string names;
            for (const Command& command : commands) {
                names += names.empty() ? "" : ", ";
                names += command.app->get_name();
            }
            const char* word = IntendedSubcommand(argc, argv);
            if (word != nullptr) {
                return UsageError(std::string(word) + " is not a subcommand; the subcommands are " +
                                  names);
            }
            // Reached when the command line holds no candidate word, as in "cexpr --json".
            return UsageError("a subcommand is required: " + names);
        }
        // CLI11's own exit code for the error is dropped, so that the status stays the one the
        // help promises.
        return UsageError(e.what());
    }

    // IsMember has let only three words through, and the default is one of them, so the last
    // branch means auto.
    output.colour = colour == "always"  ? ColourMode::Always
                    : colour == "never" ? ColourMode::Never
                                        : ColourMode::Auto;
    try {
        // After a successful parse require_subcommand(1) leaves exactly one parsed subcommand, so
        // the loop returns from inside; the return after it covers the case of none.
        for (const Command& command : commands) {
            if (command.app->parsed()) {
                return command.run(output);
            }
        }
        return kExitUsage;
    } catch (const std::exception& e) {
        // Catching here lets main still reach FinishOutput after a command throws. WriteError
        // first flushes the output gathered so far, so the message follows the results already
        // produced.
        WriteError(std::string("cexpr: ") + e.what() + "\n");
        return kExitUsage;
    }
}

} // namespace

int main(int argc, char** argv) {
    // With descriptor 1 closed, the first file opened could take that number and receive the
    // tool's output, so this runs before any argument is read.
    GuardStandardDescriptors();
    // Run has returned, and its locals are gone, before FinishOutput closes stdout. A failed write
    // turns even a kExitOk from Run into kExitUsage.
    return FinishOutput(Run(argc, argv));
}
