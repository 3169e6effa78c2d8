// Declared variables: the cost of checking a text against 10,000 declared names, over the parse
// report alone, on the corpus's short, medium and text-heavy classes (every variable of the
// corpus declared, its text variables with the corpus's words as their values); the same with
// one misspelt variable in each medium text (its suggestion included); and suggestions for
// unknown names over the 10,000 names, by the model's buckets and by plain scans of every name.
// The ratio is measured twice: from separate benchmarks, and paired, the two measured block by
// block in turn within one benchmark, which a shared machine's load disturbs much less. After
// Google Benchmark's output, a table gives the figures of the same run (medians when repeated),
// and the check against the corpus's own 1,648 names only.
//
// SPDX-License-Identifier: MIT
#include "corpus.h"
#include "text_loop.h"

#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include "edit_distance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cexpr_bench {
namespace {

using namespace cexpr_declarations;

constexpr std::size_t kDeclared = 10000;

const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};
const char* const kNames[] = {"speed", "count", "limit", "a", "b", "temperature", "x1", "mode"};
const char* const kWords[] = {"on", "off", "auto", "idle", "ready", "hello world", "50% done"};
const char* const kSyllables[] = {"ab", "cor", "den", "el", "fi", "gor", "hul", "in",  "jas",
                                  "ko", "lum", "mer", "no", "pa", "qui", "ras", "sel", "tor"};

class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    unsigned Below(unsigned n) {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<unsigned>((m_State >> 11) % n);
    }

private:
    std::uint64_t m_State;
};

// A made-up name of 2 to 6 syllables, with an underscore between some: names of 4 to 20 bytes,
// as real declarations have.
std::string MadeUpName(Random& random) {
    std::string name;
    const unsigned syllables = 2 + random.Below(5);
    for (unsigned i = 0; i < syllables; ++i) {
        if (i > 0 && random.Below(3) == 0) {
            name += '_';
        }
        name += kSyllables[random.Below(18)];
    }
    return name;
}

// The corpus's names (all prefixes; text ones with the corpus's words as values; the text-heavy
// class's long names), then made-up names up to `total`.
DeclarationsInput MakeInput(std::size_t total) {
    DeclarationsInput input;
    std::vector<std::string> words(std::begin(kWords), std::end(kWords));
    for (const char* prefix : kPrefixes) {
        const bool text = prefix[2] == 'T';
        for (const char* name : kNames) {
            input.variables.push_back({std::string(prefix) + name, "", std::nullopt});
            if (text) {
                input.variables.back().values = words;
                for (int k = 0; k < 100; ++k) {
                    input.variables.push_back({std::string(prefix) + name +
                                                   "_of_the_customer_record_" + std::to_string(k),
                                               "", std::nullopt});
                }
            }
        }
    }
    Random random(42);
    while (input.variables.size() < total) {
        input.variables.push_back(
            {std::string(kPrefixes[random.Below(6)]) + MadeUpName(random), "", std::nullopt});
    }
    return input;
}

Declarations Build(std::size_t total) {
    LoadResult r = FromStructure(MakeInput(total), "bench");
    // Made-up names may repeat; the duplicates are refused, so fill up again to the total.
    std::size_t extra = 0;
    while (r.declarations->Size() < total) {
        DeclarationsInput input = MakeInput(total + (extra += total - r.declarations->Size()));
        r = FromStructure(input, "bench");
    }
    return *r.declarations;
}

// The texts of a class with one variable misspelt in each (the second byte of its name after the
// prefix dropped), where the text has a variable with a name of three bytes or more.
TextClass WithTypos(const TextClass& c) {
    TextClass out;
    out.name = c.name + "-typo";
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        std::string text = c.texts[i];
        bool changed = false;
        for (const char* prefix : kPrefixes) {
            const std::size_t at = text.find(std::string("%%") + prefix);
            if (at != std::string::npos && text[at + 7] != '%' && text[at + 8] != '%') {
                text.erase(at + 7, 1);
                changed = true;
                break;
            }
        }
        if (changed) {
            out.texts.push_back(text);
            out.textTokens.push_back(c.textTokens[i]);
            out.tokens += c.textTokens[i];
            out.bytes += text.size();
        }
    }
    return out;
}

void Report(benchmark::State& state, const TextClass& c) {
    C_Expr_ParseReport report;
    TextLoop(state, c, [&](std::size_t i) {
        C_Expr_ReportCheck(c.texts[i], report, C_Expr_ReportTokens::Keep);
        benchmark::DoNotOptimize(report.tokenCount);
    });
}

void ReportAndCheck(benchmark::State& state, const TextClass& c, const Declarations& d,
                    std::size_t findings) {
    C_Expr_ParseReport report;
    std::size_t found = 0;
    for (const std::string& text : c.texts) {
        found += CheckText(text, d).size();
    }
    if (found != findings) {
        state.SkipWithError(
            ("expected " + std::to_string(findings) + " findings, got " + std::to_string(found))
                .c_str());
        return;
    }
    TextLoop(state, c, [&](std::size_t i) {
        C_Expr_ReportCheck(c.texts[i], report, C_Expr_ReportTokens::Keep);
        benchmark::DoNotOptimize(Check(report, c.texts[i], d));
    });
}

// Thread CPU time in ns: blocks of texts are timed one by one, so the clock's cost is spread over a
// block, and a preemption does not count.
double CpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The report alone and the report with the check, on the whole class in turn, block after block
// in alternating order, so that both see the same state of a shared machine; the counters give
// each one's CPU time per text and their ratio.
void Paired(benchmark::State& state, const TextClass& c, const Declarations& d) {
    C_Expr_ParseReport report;
    double alone = 0;
    double both = 0;
    bool checkFirst = false;
    const auto reports = [&] {
        const double start = CpuNs();
        for (const std::string& text : c.texts) {
            C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
            benchmark::DoNotOptimize(report.tokenCount);
        }
        alone += CpuNs() - start;
    };
    const auto checks = [&] {
        const double start = CpuNs();
        for (const std::string& text : c.texts) {
            C_Expr_ReportCheck(text, report, C_Expr_ReportTokens::Keep);
            benchmark::DoNotOptimize(Check(report, text, d));
        }
        both += CpuNs() - start;
    };
    for (auto _ : state) {
        if (checkFirst) {
            checks();
            reports();
        } else {
            reports();
            checks();
        }
        checkFirst = !checkFirst;
    }
    const double texts = static_cast<double>(state.iterations() * c.texts.size());
    state.counters["report_ns"] = alone / texts;
    state.counters["with_check_ns"] = both / texts;
    state.counters["ratio"] = both / alone;
}

void CheckOnly(benchmark::State& state, const TextClass& c, const Declarations& d) {
    std::vector<C_Expr_ParseReport> reports(c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        C_Expr_ReportCheck(c.texts[i], reports[i], C_Expr_ReportTokens::Keep);
    }
    TextLoop(state, c,
             [&](std::size_t i) { benchmark::DoNotOptimize(Check(reports[i], c.texts[i], d)); });
}

// Unknown names: half are one or two edits from a declared made-up name, half far from all.
std::vector<std::string> UnknownNames(const Declarations& d) {
    std::vector<std::string> names;
    Random random(7);
    while (names.size() < 64) {
        std::string name(d.At(100 + random.Below(static_cast<unsigned>(d.Size() - 100))).Name());
        if (names.size() % 2 == 0) {
            name.erase(4 + random.Below(static_cast<unsigned>(name.size() - 4)), 1);
            if (random.Below(2) == 0) {
                name.insert(4 + random.Below(static_cast<unsigned>(name.size() - 3)), "x");
            }
        } else {
            name = name.substr(0, 4) + "zz" + MadeUpName(random) + "qq";
        }
        if (!d.IsDeclared(name)) {
            names.push_back(name);
        }
    }
    return names;
}

void SuggestBuckets(benchmark::State& state, const Declarations& d,
                    const std::vector<std::string>& names) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.Suggest(names[i]));
        i = (i + 1) % names.size();
    }
}

// The plain way: the full table of edits against every declared name of the kind.
std::size_t FullDistance(const std::string& a, std::string_view b, std::vector<std::size_t>& row) {
    row.resize(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

template <bool Banded>
void SuggestScan(benchmark::State& state, const Declarations& d,
                 const std::vector<std::string>& names) {
    std::vector<std::size_t> rows;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i];
        const Kind kind = KindOf(PrefixOf(name));
        std::size_t best = 3;
        std::size_t bestIndex = 0;
        for (std::size_t k = 0; k < d.Size(); ++k) {
            const Variable v = d.At(k);
            if (v.GetKind() != kind) {
                continue;
            }
            const std::size_t edits = Banded ? detail::BoundedDistance(name, v.Name(), 2, rows)
                                             : FullDistance(name, v.Name(), rows);
            if (edits < best) {
                best = edits;
                bestIndex = k;
            }
        }
        benchmark::DoNotOptimize(bestIndex);
        i = (i + 1) % names.size();
    }
}

// Console output, then the ratios of this run.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || !(median || single)) {
                continue;
            }
            std::string name = run.run_name.str();
            name.erase(std::min(name.find("/repeats:"), name.size()));
            m_Ns[name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            for (const auto& counter : run.counters) {
                m_Ns[name + ":" + counter.first] = counter.second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fflush(out);
        std::fprintf(out,
                     "\nCPU time per text in ns (medians when repeated): the report alone, "
                     "the report and the check against %zu names, and their ratio, from "
                     "separate benchmarks and (paired) measured block by block in turn; the "
                     "check alone; the check's time against %zu names over its time "
                     "against the corpus's names only\n\n",
                     kDeclared, kDeclared);
        std::fprintf(out, "%-12s %9s %12s %7s %9s %12s %7s %9s %10s\n", "class", "report",
                     "report+check", "ratio", "paired:", "report+check", "ratio", "check",
                     "10k/corpus");
        for (const char* c : {"short", "medium", "text-heavy", "medium-typo"}) {
            const std::string name(c);
            const double* report = Get("report/" + name);
            const double* both = Get("report+check/" + name);
            const double* check = Get("check/" + name);
            const double* small = Get("report+check-corpus/" + name);
            const double* pairedReport = Get("paired/" + name + ":report_ns");
            const double* pairedBoth = Get("paired/" + name + ":with_check_ns");
            const double* pairedRatio = Get("paired/" + name + ":ratio");
            std::fprintf(out, "%-12s %9s %12s %7s %9s %12s %7s %9s %10s\n", c,
                         Format("%.0f", report).c_str(), Format("%.0f", both).c_str(),
                         Ratio(both, report).c_str(), Format("%.0f", pairedReport).c_str(),
                         Format("%.0f", pairedBoth).c_str(), Format("%.3f", pairedRatio).c_str(),
                         Format("%.0f", check).c_str(), Ratio(both, small).c_str());
        }
        const double* buckets = Get("suggest/buckets");
        const double* banded = Get("suggest/scan-banded");
        const double* full = Get("suggest/scan-full");
        if (buckets != nullptr && banded != nullptr && full != nullptr) {
            std::fprintf(out,
                         "\nOne suggestion over %zu names: buckets %.0f ns, scan with the banded "
                         "distance %.0f ns (%.1fx), scan with the full table %.0f ns (%.1fx)\n",
                         kDeclared, *buckets, *banded, *banded / *buckets, *full, *full / *buckets);
        }
    }

private:
    static std::string Format(const char* format, const double* value) {
        if (value == nullptr) {
            return "-";
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, *value);
        return buffer;
    }
    static std::string Ratio(const double* over, const double* under) {
        if (over == nullptr || under == nullptr || *under == 0.0) {
            return "-";
        }
        const double ratio = *over / *under;
        return Format("%.3f", &ratio);
    }
    const double* Get(const std::string& name) const {
        const auto it = m_Ns.find(name);
        return it == m_Ns.end() ? nullptr : &it->second;
    }
    std::map<std::string, double> m_Ns;
};

} // namespace
} // namespace cexpr_bench

int main(int argc, char** argv) {
    using namespace cexpr_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const Declarations many = Build(kDeclared);
    const Declarations few = Build(0);
    std::vector<TextClass> classes;
    for (const TextClass& c : MakeCorpus()) {
        if (c.name == "short" || c.name == "medium" || c.name == "text-heavy") {
            classes.push_back(c);
        }
    }
    for (const TextClass& c : classes) {
        if (c.name == "medium") {
            classes.push_back(WithTypos(c));
            break;
        }
    }
    for (const TextClass& c : classes) {
        const std::size_t findings = c.name == "medium-typo" ? c.texts.size() : 0;
        benchmark::RegisterBenchmark(("report/" + c.name).c_str(), Report, std::cref(c));
        benchmark::RegisterBenchmark(("report+check/" + c.name).c_str(), ReportAndCheck,
                                     std::cref(c), std::cref(many), findings);
        benchmark::RegisterBenchmark(("report+check-corpus/" + c.name).c_str(), ReportAndCheck,
                                     std::cref(c), std::cref(few), findings);
        benchmark::RegisterBenchmark(("check/" + c.name).c_str(), CheckOnly, std::cref(c),
                                     std::cref(many));
        benchmark::RegisterBenchmark(("paired/" + c.name).c_str(), Paired, std::cref(c),
                                     std::cref(many));
    }
    const std::vector<std::string> unknown = UnknownNames(many);
    benchmark::RegisterBenchmark("suggest/buckets", SuggestBuckets, std::cref(many),
                                 std::cref(unknown));
    benchmark::RegisterBenchmark("suggest/scan-banded", SuggestScan<true>, std::cref(many),
                                 std::cref(unknown));
    benchmark::RegisterBenchmark("suggest/scan-full", SuggestScan<false>, std::cref(many),
                                 std::cref(unknown));
    // The first measurement of a run comes out slow without a warm-up (the core's clock, the
    // pages of the texts): half a second of reports first, unless instructions are being counted.
    C_Expr_ParseReport warm;
    const bool counting = std::getenv("CEXPR_BENCH_NO_WARMUP") != nullptr;
    const auto warmUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!counting && std::chrono::steady_clock::now() < warmUntil) {
        for (const TextClass& c : classes) {
            for (const std::string& text : c.texts) {
                C_Expr_ReportCheck(text, warm, C_Expr_ReportTokens::Keep);
            }
        }
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
