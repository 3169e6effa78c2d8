// The C interface against the C++ calls it wraps, on the corpus's short and medium classes, in one
// run. Checks: the record-only check against C_Expr_ExpressionCheck, the check that builds a
// parse report against C_Expr_ReportCheck with the message (both reusing their memory).
// Evaluation, each C form against the cexpr_eval calls a C++ host makes for the same job:
//  - bindings: values set once (a values handle per program) against Evaluate(bindings);
//  - row: a row of values at each call, in the program's order (an array, or named values in
//    that order), a result handle per program, against setting a program's bindings by index
//    and evaluating them;
//  - turn: the same with one result handle for every program in turn, against bindings made at
//    each call;
//  - map: every name the host has (48) as named values, against Evaluate with a
//    cexpr_eval::Variables of those names, and against setting the bindings by name;
//  - resolver: a C resolver looking each name up in a cexpr_eval::Variables, against Evaluate
//    with a resolver doing the same, and against bindings set from the same lookups.
// Each side calls its shared library as a host does (libcexpr.so, libcexpr_eval.so,
// libcexpr_c.so); the parse report has no shared form, so its C++ side is linked statically,
// which spares it that call. Each benchmark's work for one text is one function (Step...), not
// inlined, whose instructions bench/c-instructions counts.
//
// SPDX-License-Identifier: MIT
#include "corpus.h"
#include "text_loop.h"

#include "report/names.h"
#include "report/parse_report.h"

#include <cexpr.h>
#include <cexpr_c.h>
#include <cexpr_eval.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define CEXPR_BENCH_STEP __attribute__((noinline))

namespace cexpr_bench {
namespace {

// The evaluator benchmark's names and values (bench/eval_bench.cpp).
const std::map<std::string, double> kNumbers = {
    {"speed", 3.5}, {"count", 12},         {"limit", 250}, {"a", 1.5},
    {"b", 2},       {"temperature", 21.5}, {"x1", 7},      {"mode", 3}};
const char* const kNumericPrefixes[] = {"LVF_", "GVF_", "LBB_", "GBB_"};
const char* const kTextPrefixes[] = {"LBT_", "GBT_"};
const char kTextValue[] = "auto";

cexpr_eval::Variables MakeVariables() {
    cexpr_eval::Variables variables;
    for (const auto& [name, number] : kNumbers) {
        for (const char* prefix : kNumericPrefixes) {
            variables[prefix + name] = number;
        }
        for (const char* prefix : kTextPrefixes) {
            variables[prefix + name] = kTextValue;
        }
    }
    return variables;
}

// A value as a host keeps it in a row: a number or a view of a text.
struct RowValue {
    bool text;
    double number;
    std::string_view view;
};

RowValue RowOf(const cexpr_eval::Value& value) {
    if (value.is_text()) {
        return {true, 0, value.text()};
    }
    return {false, value.number(), {}};
}

cexpr_named_value Named(const std::string& name, const RowValue& v) {
    cexpr_named_value n{};
    n.name = name.data();
    n.name_length = name.size();
    n.kind = v.text ? CEXPR_KIND_TEXT : CEXPR_KIND_NUMBER;
    n.number = v.number;
    n.text = v.view.data();
    n.text_length = v.view.size();
    return n;
}

cexpr_value Positional(const RowValue& v) {
    cexpr_value p{};
    p.size = sizeof p;
    p.kind = v.text ? CEXPR_KIND_TEXT : CEXPR_KIND_NUMBER;
    p.number = v.number;
    p.text = v.view.data();
    p.text_length = v.view.size();
    return p;
}

void Check(int status) {
    if (status < 0) {
        std::fprintf(stderr, "C interface call failed: %d\n", status);
        std::exit(2);
    }
}

void SetRow(cexpr_eval::Bindings& bindings, const std::vector<RowValue>& row) {
    for (std::size_t v = 0; v < row.size(); ++v) {
        if (row[v].text) {
            bindings.SetText(v, row[v].view);
        } else {
            bindings.SetNumber(v, row[v].number);
        }
    }
}

// One class's programs, compiled by both interfaces, with each program's values in its order
// and every name the host has, and the handles each side keeps.
struct Programs {
    const cexpr_eval::Variables* variables = nullptr;
    std::vector<std::string> names; // every name, in the map's order
    std::vector<RowValue> all;      // their values
    std::vector<cexpr_named_value> allNamed;
    std::vector<cexpr_eval::Program> programs;
    std::vector<const std::vector<cexpr_eval::Variable>*> programVariables;
    std::vector<cexpr_eval::Bindings> bindings;
    std::vector<std::vector<RowValue>> rows;
    std::vector<std::vector<cexpr_value>> cRows;
    std::vector<std::vector<cexpr_named_value>> ownNamed; // each program's, in its order
    std::vector<cexpr_program*> cPrograms;
    std::vector<cexpr_result*> results; // one per program
    std::vector<cexpr_values*> prepared;
    cexpr_result* shared = nullptr; // one for every program
    Programs() = default;
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;
    ~Programs() {
        for (cexpr_values* v : prepared) {
            cexpr_values_free(v);
        }
        for (cexpr_result* r : results) {
            cexpr_result_free(r);
        }
        cexpr_result_free(shared);
        for (cexpr_program* p : cPrograms) {
            cexpr_program_free(p);
        }
    }
};

std::unique_ptr<Programs> Compile(const TextClass& c, const cexpr_eval::Variables& variables) {
    auto p = std::make_unique<Programs>();
    p->variables = &variables;
    for (const auto& [name, value] : variables) {
        p->names.push_back(name);
        p->all.push_back(RowOf(value));
    }
    for (std::size_t i = 0; i < p->names.size(); ++i) {
        p->allNamed.push_back(Named(p->names[i], p->all[i]));
    }
    Check(cexpr_result_new(&p->shared));
    for (const std::string& text : c.texts) {
        auto program = cexpr_eval::Compile(text);
        cexpr_program* cProgram = nullptr;
        Check(cexpr_compile(text.data(), text.size(), &cProgram, nullptr));
        if (!program || cProgram == nullptr) {
            std::fprintf(stderr, "does not compile: %s\n", text.c_str());
            std::exit(2);
        }
        std::vector<RowValue> row;
        std::vector<cexpr_value> cRow;
        std::vector<cexpr_named_value> named;
        for (const cexpr_eval::Variable& v : program->Variables()) {
            const auto found = variables.find(v.name);
            row.push_back(RowOf(found->second));
            cRow.push_back(Positional(row.back()));
            named.push_back(Named(found->first, row.back()));
        }
        cexpr_eval::Bindings bindings(*program);
        SetRow(bindings, row);
        cexpr_result* result = nullptr;
        Check(cexpr_result_new(&result));
        cexpr_values* prepared = nullptr;
        Check(cexpr_values_new(&prepared));
        Check(cexpr_values_resize(prepared, cRow.size()));
        for (std::size_t v = 0; v < cRow.size(); ++v) {
            Check(cexpr_values_set(prepared, v, &cRow[v]));
        }
        p->programs.push_back(std::move(*program));
        p->bindings.push_back(std::move(bindings));
        p->rows.push_back(std::move(row));
        p->cRows.push_back(std::move(cRow));
        p->ownNamed.push_back(std::move(named));
        p->cPrograms.push_back(cProgram);
        p->results.push_back(result);
        p->prepared.push_back(prepared);
    }
    for (const cexpr_eval::Program& program : p->programs) {
        p->programVariables.push_back(&program.Variables());
    }
    return p;
}

CEXPR_BENCH_STEP void StepExpressionCheck(const std::string& text) {
    benchmark::DoNotOptimize(C_Expr_ExpressionCheck(text.c_str()));
}

CEXPR_BENCH_STEP void StepCheckRecord(const std::string& text) {
    int32_t code = 0;
    int32_t position = 0;
    benchmark::DoNotOptimize(cexpr_check_record(text.data(), text.size(), &code, &position));
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(position);
}

CEXPR_BENCH_STEP void StepReportCheck(const std::string& text, C_Expr_ParseReport& report,
                                      std::string& message) {
    C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::LastOnly);
    message = cexpr_names::ReportMessage(report);
    benchmark::DoNotOptimize(message.data());
}

CEXPR_BENCH_STEP void StepCheck(const std::string& text, cexpr_checker* checker,
                                cexpr_check_result& r) {
    benchmark::DoNotOptimize(cexpr_check(checker, text.data(), text.size(), 0, &r));
    benchmark::DoNotOptimize(r.message);
}

void ExpressionCheck(benchmark::State& state, const TextClass& c) {
    TextLoop(state, c, [&](std::size_t i) { StepExpressionCheck(c.texts[i]); });
}

void CheckRecord(benchmark::State& state, const TextClass& c) {
    TextLoop(state, c, [&](std::size_t i) { StepCheckRecord(c.texts[i]); });
}

void ReportCheck(benchmark::State& state, const TextClass& c) {
    C_Expr_ParseReport report;
    std::string message;
    TextLoop(state, c, [&](std::size_t i) { StepReportCheck(c.texts[i], report, message); });
}

void CCheck(benchmark::State& state, const TextClass& c) {
    cexpr_checker* checker = nullptr;
    Check(cexpr_checker_new(&checker));
    cexpr_check_result r;
    r.size = sizeof r;
    TextLoop(state, c, [&](std::size_t i) { StepCheck(c.texts[i], checker, r); });
    cexpr_checker_free(checker);
}

// The C++ side's steps.

CEXPR_BENCH_STEP void StepBindings(const Programs& p, std::size_t i) {
    benchmark::DoNotOptimize(p.programs[i].Evaluate(p.bindings[i]));
}

CEXPR_BENCH_STEP void StepSetBindings(Programs& p, std::size_t i) {
    SetRow(p.bindings[i], p.rows[i]);
    benchmark::DoNotOptimize(p.programs[i].Evaluate(p.bindings[i]));
}

CEXPR_BENCH_STEP void StepNewBindings(const Programs& p, std::size_t i) {
    cexpr_eval::Bindings bindings(p.programs[i]);
    SetRow(bindings, p.rows[i]);
    benchmark::DoNotOptimize(p.programs[i].Evaluate(bindings));
}

CEXPR_BENCH_STEP void StepMap(const Programs& p, std::size_t i) {
    benchmark::DoNotOptimize(p.programs[i].Evaluate(*p.variables));
}

CEXPR_BENCH_STEP void StepBindByName(Programs& p, std::size_t i) {
    cexpr_eval::Bindings& bindings = p.bindings[i];
    for (std::size_t n = 0; n < p.names.size(); ++n) {
        const RowValue& v = p.all[n];
        if (v.text) {
            bindings.SetText(p.names[n], v.view);
        } else {
            bindings.SetNumber(p.names[n], v.number);
        }
    }
    benchmark::DoNotOptimize(p.programs[i].Evaluate(bindings));
}

CEXPR_BENCH_STEP void StepResolver(const Programs& p, std::size_t i,
                                   const cexpr_eval::Resolver& resolver) {
    benchmark::DoNotOptimize(p.programs[i].Evaluate(resolver));
}

CEXPR_BENCH_STEP void StepLookUpBindings(Programs& p, std::size_t i) {
    cexpr_eval::Bindings& bindings = p.bindings[i];
    const std::vector<cexpr_eval::Variable>& variables = *p.programVariables[i];
    for (std::size_t v = 0; v < variables.size(); ++v) {
        const auto found = p.variables->find(variables[v].name);
        if (found == p.variables->end()) {
            bindings.Unset(v);
        } else if (found->second.is_text()) {
            bindings.SetText(v, found->second.text());
        } else {
            bindings.SetNumber(v, found->second.number());
        }
    }
    benchmark::DoNotOptimize(p.programs[i].Evaluate(bindings));
}

// The C side's steps.

CEXPR_BENCH_STEP void StepPrepared(const Programs& p, std::size_t i) {
    benchmark::DoNotOptimize(cexpr_evaluate_prepared(p.cPrograms[i], p.prepared[i], p.results[i]));
}

CEXPR_BENCH_STEP void StepValues(const Programs& p, std::size_t i, cexpr_result* result) {
    const std::vector<cexpr_value>& row = p.cRows[i];
    benchmark::DoNotOptimize(cexpr_evaluate_values(p.cPrograms[i], row.data(), row.size(), result));
}

CEXPR_BENCH_STEP void StepNamed(const Programs& p, std::size_t i,
                                const std::vector<cexpr_named_value>& named, cexpr_result* result) {
    benchmark::DoNotOptimize(cexpr_evaluate(p.cPrograms[i], named.data(), named.size(), result));
}

int Resolve(void* user, const char* name, size_t length, cexpr_value* value) {
    const auto& variables = *static_cast<const cexpr_eval::Variables*>(user);
    const auto found = variables.find(std::string_view(name, length));
    if (found == variables.end()) {
        return 0;
    }
    if (found->second.is_text()) {
        value->kind = CEXPR_KIND_TEXT;
        value->text = found->second.text().data();
        value->text_length = found->second.text().size();
    } else {
        value->kind = CEXPR_KIND_NUMBER;
        value->number = found->second.number();
    }
    return 1;
}

CEXPR_BENCH_STEP void StepWith(const Programs& p, std::size_t i) {
    void* user = const_cast<cexpr_eval::Variables*>(p.variables);
    benchmark::DoNotOptimize(cexpr_evaluate_with(p.cPrograms[i], Resolve, user, p.results[i]));
}

// The benchmarks.

void Bindings(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepBindings(p, i); });
}

void SetBindings(benchmark::State& state, const TextClass& c, Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepSetBindings(p, i); });
}

void NewBindings(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepNewBindings(p, i); });
}

void Map(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepMap(p, i); });
}

void BindByName(benchmark::State& state, const TextClass& c, Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepBindByName(p, i); });
}

void Resolver(benchmark::State& state, const TextClass& c, const Programs& p) {
    const cexpr_eval::Resolver resolver =
        [&](std::string_view name) -> std::optional<cexpr_eval::Value> {
        const auto found = p.variables->find(name);
        if (found == p.variables->end()) {
            return std::nullopt;
        }
        return found->second;
    };
    TextLoop(state, c, [&](std::size_t i) { StepResolver(p, i, resolver); });
}

void LookUpBindings(benchmark::State& state, const TextClass& c, Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepLookUpBindings(p, i); });
}

void CPrepared(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepPrepared(p, i); });
}

void CValues(benchmark::State& state, const TextClass& c, const Programs& p, bool shared) {
    TextLoop(state, c, [&](std::size_t i) { StepValues(p, i, shared ? p.shared : p.results[i]); });
}

void CNamed(benchmark::State& state, const TextClass& c, const Programs& p, bool all, bool shared) {
    TextLoop(state, c, [&](std::size_t i) {
        StepNamed(p, i, all ? p.allNamed : p.ownNamed[i], shared ? p.shared : p.results[i]);
    });
}

void CWith(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) { StepWith(p, i); });
}

} // namespace
} // namespace cexpr_bench

int main(int argc, char** argv) {
    using namespace cexpr_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<TextClass> corpus = MakeCorpus();
    const cexpr_eval::Variables variables = MakeVariables();
    std::vector<std::unique_ptr<Programs>> compiled;
    for (const TextClass& c : corpus) {
        if (c.name != "short" && c.name != "medium") {
            continue;
        }
        compiled.push_back(Compile(c, variables));
        Programs& p = *compiled.back();
        const auto add = [&](const std::string& name, auto&&... args) {
            benchmark::RegisterBenchmark((name + "/" + c.name).c_str(), args...);
        };
        add("check.cpp.ExpressionCheck", ExpressionCheck, c);
        add("check.c.check_record", CheckRecord, c);
        add("report.cpp.ReportCheck+message", ReportCheck, c);
        add("report.c.check", CCheck, c);
        add("bindings.cpp.Evaluate(bindings)", Bindings, c, std::cref(p));
        add("bindings.c.evaluate_prepared", CPrepared, c, std::cref(p));
        add("row.cpp.Set+Evaluate(bindings)", SetBindings, c, std::ref(p));
        add("row.c.evaluate_values", CValues, c, std::cref(p), false);
        add("row.c.evaluate(own names)", CNamed, c, std::cref(p), false, false);
        add("turn.cpp.Bindings+Set+Evaluate", NewBindings, c, std::cref(p));
        add("turn.c.evaluate_values", CValues, c, std::cref(p), true);
        add("turn.c.evaluate(own names)", CNamed, c, std::cref(p), false, true);
        add("map.cpp.Evaluate(map)", Map, c, std::cref(p));
        add("map.cpp.Set(48 names)+Evaluate(bindings)", BindByName, c, std::ref(p));
        add("map.c.evaluate(48 names)", CNamed, c, std::cref(p), true, false);
        add("resolver.cpp.Evaluate(resolver)", Resolver, c, std::cref(p));
        add("resolver.cpp.Find+Set+Evaluate(bindings)", LookUpBindings, c, std::ref(p));
        add("resolver.c.evaluate_with", CWith, c, std::cref(p));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
