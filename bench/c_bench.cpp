// The C interface against the C++ calls it wraps, on the corpus's short and medium classes, in one
// run: the record-only check against C_Expr_ExpressionCheck, the check that builds a parse report
// against C_Expr_ReportCheck with the message (both reusing their memory), and evaluation: values
// in the order of the program's variables (kept in a values handle, or converted from an array),
// and named values (each program's own, and every name the host has) against cexpr_eval's list
// and map calls, and a resolver against its resolver. Each side calls its shared library as a
// host does (libcexpr.so, libcexpr_eval.so, libcexpr_c.so); the parse report has no shared form,
// so its C++ side is linked statically, which spares it that call.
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
#include <vector>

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

cexpr_named_value Named(const std::string& name, const cexpr_eval::Value& value) {
    cexpr_named_value v{};
    v.name = name.data();
    v.name_length = name.size();
    if (value.is_text()) {
        v.kind = CEXPR_KIND_TEXT;
        v.text = value.text().data();
        v.text_length = value.text().size();
    } else {
        v.kind = CEXPR_KIND_NUMBER;
        v.number = value.number();
    }
    return v;
}

void Check(int status) {
    if (status < 0) {
        std::fprintf(stderr, "C interface call failed: %d\n", status);
        std::exit(2);
    }
}

struct Programs {
    const cexpr_eval::Variables* variables = nullptr;
    std::vector<cexpr_eval::Program> programs;
    std::vector<cexpr_program*> cPrograms;
    std::vector<std::vector<cexpr_eval::Value>> values;   // each program's, in its order
    std::vector<std::vector<cexpr_named_value>> ownNamed; // the same, by name
    std::vector<cexpr_named_value> allNamed;              // every name the host has
    Programs() = default;
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;
    ~Programs() {
        for (cexpr_program* p : cPrograms) {
            cexpr_program_free(p);
        }
    }
};

std::unique_ptr<Programs> Compile(const TextClass& c, const cexpr_eval::Variables& variables) {
    auto p = std::make_unique<Programs>();
    p->variables = &variables;
    for (const auto& [name, value] : variables) {
        p->allNamed.push_back(Named(name, value));
    }
    for (const std::string& text : c.texts) {
        auto program = cexpr_eval::Compile(text);
        cexpr_program* cProgram = nullptr;
        Check(cexpr_compile(text.data(), text.size(), &cProgram, nullptr));
        if (!program || cProgram == nullptr) {
            std::fprintf(stderr, "does not compile: %s\n", text.c_str());
            std::exit(2);
        }
        std::vector<cexpr_eval::Value> values;
        std::vector<cexpr_named_value> named;
        for (const cexpr_eval::Variable& v : program->Variables()) {
            const auto found = variables.find(v.name);
            values.push_back(found->second);
            named.push_back(Named(found->first, found->second));
        }
        p->programs.push_back(std::move(*program));
        p->cPrograms.push_back(cProgram);
        p->values.push_back(std::move(values));
        p->ownNamed.push_back(std::move(named));
    }
    return p;
}

void ExpressionCheck(benchmark::State& state, const TextClass& c) {
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(C_Expr_ExpressionCheck(c.texts[i].c_str()));
    });
}

void CheckRecord(benchmark::State& state, const TextClass& c) {
    TextLoop(state, c, [&](std::size_t i) {
        int32_t code = 0;
        int32_t position = 0;
        benchmark::DoNotOptimize(
            cexpr_check_record(c.texts[i].data(), c.texts[i].size(), &code, &position));
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(position);
    });
}

void ReportCheck(benchmark::State& state, const TextClass& c) {
    C_Expr_ParseReport report;
    std::string message;
    TextLoop(state, c, [&](std::size_t i) {
        C_Expr_ReportCheck(c.texts[i], report, C_Expr_ReportTokens::LastOnly);
        message = cexpr_names::ReportMessage(report);
        benchmark::DoNotOptimize(message.data());
    });
}

void CCheck(benchmark::State& state, const TextClass& c) {
    cexpr_checker* checker = nullptr;
    Check(cexpr_checker_new(&checker));
    cexpr_check_result r;
    r.size = sizeof r;
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(cexpr_check(checker, c.texts[i].data(), c.texts[i].size(), 0, &r));
        benchmark::DoNotOptimize(r.message);
    });
    cexpr_checker_free(checker);
}

void EvaluateList(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c,
             [&](std::size_t i) { benchmark::DoNotOptimize(p.programs[i].Evaluate(p.values[i])); });
}

void EvaluateMap(benchmark::State& state, const TextClass& c, const Programs& p) {
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(p.programs[i].Evaluate(*p.variables));
    });
}

void EvaluateResolver(benchmark::State& state, const TextClass& c, const Programs& p) {
    const cexpr_eval::Resolver resolver =
        [&](std::string_view name) -> std::optional<cexpr_eval::Value> {
        const auto found = p.variables->find(name);
        if (found == p.variables->end()) {
            return std::nullopt;
        }
        return found->second;
    };
    TextLoop(state, c,
             [&](std::size_t i) { benchmark::DoNotOptimize(p.programs[i].Evaluate(resolver)); });
}

void CEvaluateValues(benchmark::State& state, const TextClass& c, const Programs& p) {
    cexpr_result* result = nullptr;
    Check(cexpr_result_new(&result));
    std::vector<std::vector<cexpr_value>> rows;
    for (const std::vector<cexpr_named_value>& named : p.ownNamed) {
        std::vector<cexpr_value> row;
        for (const cexpr_named_value& n : named) {
            cexpr_value v{};
            v.size = sizeof v;
            v.kind = n.kind;
            v.number = n.number;
            v.text = n.text;
            v.text_length = n.text_length;
            row.push_back(v);
        }
        rows.push_back(std::move(row));
    }
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(
            cexpr_evaluate_values(p.cPrograms[i], rows[i].data(), rows[i].size(), result));
    });
    cexpr_result_free(result);
}

void CEvaluatePrepared(benchmark::State& state, const TextClass& c, const Programs& p) {
    cexpr_result* result = nullptr;
    Check(cexpr_result_new(&result));
    std::vector<cexpr_values*> prepared;
    for (const std::vector<cexpr_named_value>& named : p.ownNamed) {
        cexpr_values* values = nullptr;
        Check(cexpr_values_new(&values));
        Check(cexpr_values_resize(values, named.size()));
        for (std::size_t i = 0; i < named.size(); ++i) {
            cexpr_value v{};
            v.size = sizeof v;
            v.kind = named[i].kind;
            v.number = named[i].number;
            v.text = named[i].text;
            v.text_length = named[i].text_length;
            Check(cexpr_values_set(values, i, &v));
        }
        prepared.push_back(values);
    }
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(cexpr_evaluate_prepared(p.cPrograms[i], prepared[i], result));
    });
    for (cexpr_values* values : prepared) {
        cexpr_values_free(values);
    }
    cexpr_result_free(result);
}

void CEvaluate(benchmark::State& state, const TextClass& c, const Programs& p, bool all) {
    cexpr_result* result = nullptr;
    Check(cexpr_result_new(&result));
    TextLoop(state, c, [&](std::size_t i) {
        const std::vector<cexpr_named_value>& named = all ? p.allNamed : p.ownNamed[i];
        benchmark::DoNotOptimize(
            cexpr_evaluate(p.cPrograms[i], named.data(), named.size(), result));
    });
    cexpr_result_free(result);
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

void CEvaluateWith(benchmark::State& state, const TextClass& c, const Programs& p) {
    cexpr_result* result = nullptr;
    Check(cexpr_result_new(&result));
    void* user = const_cast<cexpr_eval::Variables*>(p.variables);
    TextLoop(state, c, [&](std::size_t i) {
        benchmark::DoNotOptimize(cexpr_evaluate_with(p.cPrograms[i], Resolve, user, result));
    });
    cexpr_result_free(result);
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
        const Programs& p = *compiled.back();
        const std::string n = "/" + c.name;
        benchmark::RegisterBenchmark(("check.cpp.ExpressionCheck" + n).c_str(), ExpressionCheck, c);
        benchmark::RegisterBenchmark(("check.c.check_record" + n).c_str(), CheckRecord, c);
        benchmark::RegisterBenchmark(("report.cpp.ReportCheck+message" + n).c_str(), ReportCheck,
                                     c);
        benchmark::RegisterBenchmark(("report.c.check" + n).c_str(), CCheck, c);
        benchmark::RegisterBenchmark(("list.cpp.Evaluate(list)" + n).c_str(), EvaluateList, c,
                                     std::cref(p));
        benchmark::RegisterBenchmark(("list.c.evaluate_prepared" + n).c_str(), CEvaluatePrepared, c,
                                     std::cref(p));
        benchmark::RegisterBenchmark(("list.c.evaluate_values" + n).c_str(), CEvaluateValues, c,
                                     std::cref(p));
        benchmark::RegisterBenchmark(("list.c.evaluate(own names)" + n).c_str(), CEvaluate, c,
                                     std::cref(p), false);
        benchmark::RegisterBenchmark(("map.cpp.Evaluate(map)" + n).c_str(), EvaluateMap, c,
                                     std::cref(p));
        benchmark::RegisterBenchmark(("map.c.evaluate(all names)" + n).c_str(), CEvaluate, c,
                                     std::cref(p), true);
        benchmark::RegisterBenchmark(("resolver.cpp.Evaluate(resolver)" + n).c_str(),
                                     EvaluateResolver, c, std::cref(p));
        benchmark::RegisterBenchmark(("resolver.c.evaluate_with" + n).c_str(), CEvaluateWith, c,
                                     std::cref(p));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
