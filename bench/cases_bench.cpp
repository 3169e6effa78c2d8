// The runner of `cexpr test` against plain evaluation of the same cases (bench/run-cases runs
// it). 100,000 cases over eight conditions of two to five comparisons, each case with its own
// values (fixed seed) and the result it gives as its expectation, so every case passes as in a
// green CI run. Modes, each per case:
//   Plain     Program::Evaluate with the case's variables, the eight programs compiled beforehand;
//   Runner    CaseRunner: find the expression by its text (compiling each once), evaluate,
//             compare with the expectation;
//   Coverage  the runner with coverage: Program::Explain for each case, its condition values
//             added to the expression's coverage, and the coverage finished at the end;
//   Load      reading the cases file's JSON (ReadCasesFile), then Runner;
//   Json      nlohmann's event parser over the same JSON with a handler that does nothing: the
//             floor under Load's reading.
//
// SPDX-License-Identifier: MIT
#include "case_runner.h"
#include "cases_file.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cexpr_eval.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures the cost per case of checking conditions at several depths, from bare evaluation to
// reading the cases from JSON first. Everything draws on one corpus that holds the same cases
// twice, as ready-made objects and as JSON text, so the modes can be compared. Each benchmark
// fetches that corpus before its timed loop, treats one pass over all cases as one iteration and
// reports kCases items per pass. The modes that use the runner share RunAll, whose count of passed
// cases must equal kCases or the benchmark is marked as failed.
constexpr std::size_t kCases = 100000;

// The position of a text here is also the index of its compiled program, in TheCorpus and in
// Plain. The texts must stay distinct, since Plain adds an index for each match, and free of
// quotes and backslashes, since they go into the JSON unescaped.
const char* const kConditions[] = {
    "%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
    "%%LVF_speed%% %%GT%% 80 %%OR%% %%LVF_load%% %%GE%% 2 %%AND%% %%NOT%% %%LBT_mode%% %%EQU%% "
    "%%park%%",
    "%%OBRA%% %%LVF_temp%% %%LT%% 2 %%OR%% %%LVF_temp%% %%GT%% 45 %%CBRA%% %%AND%% "
    "%%LVF_speed%% %%GT%% 0",
    "%%LVF_load%% %%MULT%% 9.81 %%GT%% %%LVF_limit%%",
    "%%LBT_mode%% %%DIFF%% %%off%% %%AND%% %%OBRA%% %%LVF_speed%% %%LE%% 120 %%XOR%% "
    "%%LVF_load%% %%LT%% 1 %%CBRA%%",
    "%%OBRA%% %%LVF_speed%% %%ADD%% %%LVF_temp%% %%CBRA%% %%DIV%% 2 %%GE%% 20 %%OR%% "
    "%%LBT_mode%% %%EQU%% %%manual%%",
    "%%LVF_speed%% %%GT%% 3 %%AND%% %%LVF_speed%% %%LT%% 60 %%AND%% %%LVF_load%% %%GT%% 0.5 "
    "%%AND%% %%LVF_temp%% %%GT%% 0 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%",
    "%%NOT%% %%OBRA%% %%LVF_limit%% %%LT%% %%LVF_load%% %%CBRA%%",
};

struct Corpus {
    std::vector<cexpr_tool::TestCase> cases;
    std::string json;
};

// The result is spliced into the JSON without quotes, so it has to read as a JSON number.
std::string JsonNumber(double d) {
    return cexpr_eval::to_string(d);
}

const Corpus& TheCorpus() {
    // Built on the first call only; later calls return the same object, so the benchmarks share
    // one corpus and none builds it inside its timed loop.
    static const Corpus corpus = [] {
        Corpus c;
        // One generator feeds every choice below, so adding, removing or reordering a draw changes
        // all the cases after it.
        std::mt19937 random(7);
        // Both bounds are included, so 0 to 7 must keep matching the number of entries in
        // kConditions.
        std::uniform_int_distribution<int> pick(0, 7);
        std::uniform_int_distribution<int> number(-20, 140);
        const char* const modes[] = {"auto", "manual", "park", "off"};
        std::vector<cexpr_eval::Program> programs;
        for (const char* text : kConditions) {
            programs.push_back(cexpr_eval::Compile(text).value());
        }
        c.json = "{\"cases\": [\n";
        for (std::size_t i = 0; i < kCases; ++i) {
            cexpr_tool::TestCase t;
            t.number = static_cast<int>(i) + 1;
            const auto which = static_cast<std::size_t>(pick(random));
            t.expression = kConditions[which];
            std::string variables;
            // Names and kinds come from the compiled program, so a case holds exactly the
            // variables that its condition declares.
            for (const cexpr_eval::Variable& v : programs[which].Variables()) {
                variables += variables.empty() ? "" : ", ";
                if (v.kind == cexpr_eval::Kind::Text) {
                    const char* mode = modes[random() % 4];
                    t.variables.emplace(v.name, cexpr_eval::Value(mode));
                    variables += "\"" + v.name + "\": \"" + mode + "\"";
                } else {
                    // Quarter steps from -5 to 35, which a double holds exactly: a draw of 17
                    // gives 4.25.
                    const double value = number(random) / 4.0;
                    t.variables.emplace(v.name, cexpr_eval::Value(value));
                    variables += "\"" + v.name + "\": " + JsonNumber(value);
                }
            }
            const cexpr_eval::Value result = programs[which].Evaluate(t.variables).value();
            t.expect.value = result;
            // The comma goes before each case except the first, so the array has no trailing
            // comma.
            c.json += i > 0 ? ",\n" : "";
            // A truth result is written as true or false and any other as a number, matching the
            // value kept in t.expect.
            c.json += "{\"expression\": \"" + t.expression + "\", \"variables\": {" + variables +
                      "}, \"expect\": " +
                      (result.is_truth() ? (result.truth() ? "true" : "false")
                                         : JsonNumber(result.number())) +
                      "}";
            // The move comes last because the JSON above still reads t.expression.
            c.cases.push_back(std::move(t));
        }
        c.json += "]}\n";
        return c;
    }();
    return corpus;
}

void Plain(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    std::vector<cexpr_eval::Program> programs;
    // Runs parallel to corpus.cases: entry i is the program of case i. It is filled before the
    // timed loop, so matching texts is not part of Plain's time.
    std::vector<std::size_t> programOf;
    for (const char* text : kConditions) {
        programs.push_back(cexpr_eval::Compile(text).value());
    }
    for (const cexpr_tool::TestCase& c : corpus.cases) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (c.expression == kConditions[i]) {
                programOf.push_back(i);
            }
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < corpus.cases.size(); ++i) {
            auto result = programs[programOf[i]].Evaluate(corpus.cases[i].variables);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
}

// Makes a new runner at each call, so every timed pass includes compiling the expressions again
// and nothing carries over between passes.
std::size_t RunAll(const std::vector<cexpr_tool::TestCase>& cases, bool coverage) {
    cexpr_tool::CaseRunner runner(coverage, true);
    std::size_t passed = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const cexpr_tool::TestCase& c = cases[i];
        const std::size_t expression = runner.Find(c.expression, "");
        passed += runner.Run(expression, c, i).passed ? 1 : 0;
    }
    if (coverage) {
        // Finishing is done once per distinct expression, not per case, and falls within the timed
        // pass.
        for (const cexpr_tool::CaseRunner::Expression& e : runner.Expressions()) {
            auto report = e.coverage->Finish();
            benchmark::DoNotOptimize(report);
        }
    }
    return passed;
}

void Runner(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        if (RunAll(corpus.cases, false) != kCases) {
            state.SkipWithError("a case failed");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
}

void Coverage(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        if (RunAll(corpus.cases, true) != kCases) {
            state.SkipWithError("a case failed");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
}

void Load(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        const cexpr_tool::CasesFile file = cexpr_tool::ReadCasesFile(corpus.json);
        // The size is compared first, so a short read is reported without running the cases.
        if (file.cases.size() != kCases || RunAll(file.cases, false) != kCases) {
            state.SkipWithError("the cases file did not read back");
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
}

// Takes every event and keeps nothing.
struct NoHandler {
    using json = nlohmann::json;
    // Returning true tells the parser to go on, so the whole text is read.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool key(std::string&) { return true; }
    // Returning false ends the parse and makes sax_parse return false, which Json reports as an
    // error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }
};

void Json(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    for (auto _ : state) {
        NoHandler handler;
        if (!nlohmann::json::sax_parse(corpus.json, &handler)) {
            state.SkipWithError("not JSON");
        }
    }
    // Counted in cases, not JSON events, so the rate compares directly with Load's.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
}

// One iteration covers 100,000 cases, hence milliseconds; the per-case rate comes from the items
// processed.
BENCHMARK(Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(Json)->Unit(benchmark::kMillisecond);
BENCHMARK(Runner)->Unit(benchmark::kMillisecond);
BENCHMARK(Coverage)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
