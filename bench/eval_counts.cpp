// The evaluator benchmark's work, done a fixed number of times for bench/eval-instructions, which
// counts its instructions with callgrind: each mode's calls go through a function of its own
// (never inlined), so that collecting inside it counts the call and nothing of the loop, and the
// count divided by the number of calls is the instructions per call.
//
//   cexpr_eval_counts CLASS MODE ROUNDS
//
// MODE is bindings, list, map, Compile, report (the core's parse report, every token kept),
// CheckSyntax (the core's check on a reused interpreter) or fp.Parse (fparser, when it was found
// at build time). Prints the number of calls.
//
// SPDX-License-Identifier: MIT
#include "condition_corpus.h"
#include "corpus.h"

#include <cexpr_eval.h>

#include "report/parse_report.h"

#if defined(CEXPR_BENCH_WITH_FPARSER)
#include <fparser.hh>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(__GNUC__)
#define CEXPR_COUNTED __attribute__((noinline))
#else
#define CEXPR_COUNTED
#endif

void Fail(const char* what) {
    std::fprintf(stderr, "cexpr_eval_counts: %s\n", what);
    std::exit(2);
}

CEXPR_COUNTED void CountedBindings(const cexpr_eval::Program& p, const cexpr_eval::Bindings& b) {
    if (!p.Evaluate(b)) {
        Fail("an evaluation failed");
    }
}
CEXPR_COUNTED void CountedList(const cexpr_eval::Program& p,
                               const std::vector<cexpr_eval::Value>& values) {
    if (!p.Evaluate(values)) {
        Fail("an evaluation failed");
    }
}
CEXPR_COUNTED void CountedMap(const cexpr_eval::Program& p, const cexpr_eval::Variables& v) {
    if (!p.Evaluate(v)) {
        Fail("an evaluation failed");
    }
}
CEXPR_COUNTED void CountedCompile(const std::string& text) {
    if (!cexpr_eval::Compile(text)) {
        Fail("a compile failed");
    }
}
CEXPR_COUNTED void CountedReport(const std::string& text, C_Expr_ParseReport& report) {
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
}
CEXPR_COUNTED void CountedCheckSyntax(C_Expr_Interpreter& interpreter, const std::string& text) {
    if (interpreter.CheckSyntax(text).GetErrorType() != C_Expr_Error::ERR_NONE) {
        Fail("a check failed");
    }
}
#if defined(CEXPR_BENCH_WITH_FPARSER)
CEXPR_COUNTED void CountedFparserParse(FunctionParser& parser, const std::string& infix,
                                       const std::string& names) {
    if (parser.Parse(infix, names) >= 0) {
        Fail("fparser rejects a text");
    }
}
#endif

} // namespace

int main(int argc, char** argv) {
    using namespace cexpr_bench;
    if (argc != 4) {
        Fail("usage: cexpr_eval_counts CLASS MODE ROUNDS");
    }
    const std::string mode = argv[2];
    const int rounds = std::atoi(argv[3]);
    std::vector<TextClass> classes = MakeConditionCorpus();
    for (TextClass& c : MakeCorpus()) {
        classes.push_back(std::move(c));
    }
    cexpr_eval::Variables variables;
    std::string names;
    for (const NamedNumber& v : g_BenchVariables) {
        for (const char* prefix : {"LVF_", "GVF_", "LBB_", "GBB_"}) {
            variables[prefix + std::string(v.name)] = v.value;
        }
        for (const char* prefix : {"LBT_", "GBT_"}) {
            variables[prefix + std::string(v.name)] = "auto";
        }
        names += (names.empty() ? "" : ",") + std::string(v.name);
    }
    for (const TextClass& c : classes) {
        if (c.name != argv[1]) {
            continue;
        }
        std::vector<cexpr_eval::Program> programs;
        std::vector<std::vector<cexpr_eval::Value>> lists;
        std::vector<cexpr_eval::Bindings> bindings;
        std::vector<std::string> texts;
        std::vector<std::string> infix;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            auto program = cexpr_eval::Compile(c.texts[i]);
            std::vector<cexpr_eval::Value> values;
            for (const cexpr_eval::Variable& v : program->Variables()) {
                values.push_back(variables.at(v.name));
            }
            // Only the texts that evaluate, as in the "-ok" classes.
            if (!program->Evaluate(values)) {
                continue;
            }
            // A program's first lookup by name makes its variables' keys, once: done here, so
            // that the map form is counted as it runs from then on.
            (void)program->Evaluate(variables);
            programs.push_back(std::move(*program));
            lists.push_back(std::move(values));
            texts.push_back(c.texts[i]);
            std::string fp;
            for (std::size_t k = 0; k < c.infix[i].size(); ++k) {
                const char ch = c.infix[i][k];
                fp += ch;
                if (k + 1 < c.infix[i].size() && c.infix[i][k + 1] == ch &&
                    (ch == '&' || ch == '|' || ch == '=')) {
                    ++k;
                }
            }
            infix.push_back(fp);
        }
        for (std::size_t i = 0; i < programs.size(); ++i) {
            cexpr_eval::Bindings b(programs[i]);
            for (std::size_t v = 0; v < lists[i].size(); ++v) {
                if (lists[i][v].is_number()) {
                    b.SetNumber(v, lists[i][v].number());
                } else {
                    b.SetText(v, lists[i][v].text());
                }
            }
            bindings.push_back(std::move(b));
        }
        C_Expr_ParseReport report;
        C_Expr_Interpreter interpreter(nullptr);
#if defined(CEXPR_BENCH_WITH_FPARSER)
        FunctionParser parser;
#endif
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t i = 0; i < programs.size(); ++i) {
                if (mode == "bindings") {
                    CountedBindings(programs[i], bindings[i]);
                } else if (mode == "list") {
                    CountedList(programs[i], lists[i]);
                } else if (mode == "map") {
                    CountedMap(programs[i], variables);
                } else if (mode == "Compile") {
                    CountedCompile(texts[i]);
                } else if (mode == "report") {
                    CountedReport(texts[i], report);
                } else if (mode == "CheckSyntax") {
                    CountedCheckSyntax(interpreter, texts[i]);
#if defined(CEXPR_BENCH_WITH_FPARSER)
                } else if (mode == "fp.Parse") {
                    CountedFparserParse(parser, infix[i], names);
#endif
                } else {
                    Fail("unknown mode");
                }
            }
        }
        std::printf("%zu\n", static_cast<std::size_t>(rounds) * programs.size());
        return 0;
    }
    Fail("unknown class");
}
