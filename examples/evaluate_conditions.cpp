// A small host of the evaluator component: reads conditions from a file, one a line (blank lines
// are skipped), compiles each once and evaluates it against two rows of readings, printing each
// value or why there is none. Copy it as a start for a host of your own.
//
//   evaluate-conditions examples/conditions.txt
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Where a failure lies: the bytes of the token it names, when it names one.
std::string Place(const std::string& text, const cexpr_eval::Error& error) {
    if (error.span.start < 0) {
        return "";
    }
    return " (at " + text.substr(error.span.start, error.span.end - error.span.start) + ")";
}

void Run(const std::string& text, const std::vector<cexpr_eval::Variables>& rows) {
    const cexpr_eval::Result<cexpr_eval::Program> program = cexpr_eval::Compile(text);
    if (!program) {
        const cexpr_eval::Error& e = program.error();
        std::printf("  syntax error %d at byte %d: %s\n", static_cast<int>(e.code), e.position,
                    e.message.c_str());
        return;
    }
    // The names a host would fetch before evaluating.
    std::string uses;
    for (const cexpr_eval::Variable& v : program->Variables()) {
        uses += (uses.empty() ? " " : ", ") + v.name + " (" + cexpr_eval::describe(v.kind) + ")";
    }
    std::printf("  uses%s\n", uses.empty() ? " no variables" : uses.c_str());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const cexpr_eval::Result<cexpr_eval::Value> value = program->Evaluate(rows[row]);
        if (value) {
            std::printf("  row %zu: %s\n", row + 1, cexpr_eval::to_string(*value).c_str());
        } else {
            std::printf("  row %zu: cannot evaluate: %s%s\n", row + 1,
                        value.error().message.c_str(), Place(text, value.error()).c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: evaluate-conditions FILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "evaluate-conditions: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::vector<cexpr_eval::Variables> rows = {
        {{"LVF_speed", 3.5}, {"LBT_mode", "auto"}}, {{"LVF_speed", 2}}, // no LBT_mode in this row
    };
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::printf("line %d: %s\n", number, line.c_str());
        Run(line, rows);
    }
    return 0;
}
