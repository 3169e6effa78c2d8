// The evaluator benchmark's tables, printed after Google Benchmark's own output.
//
// SPDX-License-Identifier: MIT
#include "eval_report.h"

#include "benchmarks.h"
#include "eval_modes.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace cexpr_bench {
namespace {

// The format must hold exactly one conversion for a double. Output beyond 63 characters would be
// cut off.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Right-aligns by padding on the left, then adds one space as separator: "map" at width 12 gets
// nine spaces before it. A longer text is kept whole and pushes the rest of its row to the right.
std::string Cell(std::string s, std::size_t width) {
    if (s.size() < width) {
        s.insert(0, width - s.size(), ' ');
    }
    return s + " ";
}

// Takes a copy because it sorts. The list must not be empty, as an even count reads the element
// before the middle; the callers check this. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs parallel to g_TimeHeads: the entry at an index is the mode shown under the head at that
// index, so change both together.
const char* const g_TimeModes[] = {g_EvalBindings, g_EvalList,        g_EvalMap,     g_MuEval,
                                   g_FpEval,       g_FpOptimizedEval, g_EvalCompile, g_ReportCheck,
                                   g_MuCompile,    g_FpCompile};
const char* const g_TimeHeads[] = {"bindings", "list",    "map",    "mu.Eval", "fp.Eval",
                                   "fp.Opt",   "Compile", "report", "mu.SetE", "fp.Parse"};

// The ratio is the time of `over` divided by that of `under`, so a value below 1 means `over` is
// the faster.
struct RatioColumn {
    const char* head;
    const char* over;
    const char* under;
};
// The fastest form is the bindings one.
const RatioColumn g_Ratios[] = {
    {"bind/fp.Opt", g_EvalBindings, g_FpOptimizedEval},
    {"bind/fp.Eval", g_EvalBindings, g_FpEval},
    {"bind/mu.Eval", g_EvalBindings, g_MuEval},
    {"list/bind", g_EvalList, g_EvalBindings},
    {"map/list", g_EvalMap, g_EvalList},
    {"Compile/fp.Parse", g_EvalCompile, g_FpCompile},
    {"Compile/mu.SetE", g_EvalCompile, g_MuCompile},
    {"report/fp.Parse", g_ReportCheck, g_FpCompile},
};

} // namespace

void EvalReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // Single runs of a repeated benchmark are kept off the console, where only their
        // aggregates appear, but they are still recorded below for the tables.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) {
            shown.push_back(run);
        }
        // Aggregates are left out here because the tables compute their own medians from the
        // single repetitions.
        if (run.error_occurred || run.run_type != Run::RT_Iteration) {
            continue;
        }
        std::string name = run.run_name.str();
        // Cuts the suffix that a set repetition count adds: "eval.Compile/short/repeats:5" becomes
        // "eval.Compile/short", the key that Find puts together.
        const std::size_t repeats = name.find("/repeats:");
        if (repeats != std::string::npos) {
            name.erase(repeats);
        }
        Measurement& m = m_Measurements[name];
        // The adjusted time is in the run's own unit. Dividing by the multiplier gives seconds,
        // then 1e9 gives ns: 2.5 us is 2.5 / 1e6 * 1e9 = 2500.
        m.ns[static_cast<long>(run.repetition_index)] =
            run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        const auto allocations = run.counters.find(g_AllocationsPerText);
        if (allocations != run.counters.end()) {
            m.allocations = allocations->second.value;
        }
    }
    if (!shown.empty()) {
        ConsoleReporter::ReportRuns(shown);
    }
}

const EvalReporter::Measurement* EvalReporter::Find(const std::string& mode,
                                                    const std::string& c) const {
    const auto it = m_Measurements.find(mode + "/" + c);
    // An entry without times counts as missing, so a non-null result has at least one value for
    // Median.
    return it == m_Measurements.end() || it->second.ns.empty() ? nullptr : &it->second;
}

void EvalReporter::PrintTimes(std::ostream& out) const {
    out << "\nCPU time per text in ns, median of the repetitions (allocations per text of ours in "
           "brackets)\n\n"
        << Cell("class", 11);
    for (const char* head : g_TimeHeads) {
        out << Cell(head, 12);
    }
    out << "\n";
    for (const std::string& c : m_Classes) {
        out << Cell(c, 11);
        for (const char* mode : g_TimeModes) {
            const Measurement* m = Find(mode, c);
            // The dash stays where the mode has no measurement for this class, for instance when a
            // peer was not built in.
            std::string cell = "-";
            if (m != nullptr) {
                std::vector<double> ns;
                for (const auto& entry : m->ns) {
                    ns.push_back(entry.second);
                }
                cell = Format("%.1f", Median(ns));
                // True only for modes that start with "eval.", so the report and the peers show a
                // time alone.
                if (std::string(mode).rfind("eval.", 0) == 0) {
                    cell += Format(" (%.2g)", m->allocations);
                }
            }
            out << Cell(cell, 12);
        }
        out << "\n";
    }
}

void EvalReporter::PrintRatios(std::ostream& out) const {
    out << "\nRatios of CPU times, the two modes of each repetition round paired: median "
           "[lowest, highest]\n\n"
        << Cell("class", 11);
    for (const RatioColumn& r : g_Ratios) {
        out << Cell(r.head, 18);
    }
    out << "\n";
    for (const std::string& c : m_Classes) {
        out << Cell(c, 11);
        for (const RatioColumn& r : g_Ratios) {
            const Measurement* over = Find(r.over, c);
            const Measurement* under = Find(r.under, c);
            std::string cell = "-";
            if (over != nullptr && under != nullptr) {
                std::vector<double> ratios;
                // With over times 100 and 120 and under times 200 and 150 in rounds 0 and 1, the
                // ratios are 0.5 and 0.8, and the cell reads "0.65 [0.50,0.80]".
                for (const auto& [repetition, ns] : over->ns) {
                    const auto paired = under->ns.find(repetition);
                    // A round that lacks its partner is skipped, and so is a zero time, which
                    // cannot be divided by.
                    if (paired != under->ns.end() && paired->second > 0) {
                        ratios.push_back(ns / paired->second);
                    }
                }
                if (!ratios.empty()) {
                    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
                    cell = Format("%.2f", Median(ratios)) + " [" + Format("%.2f", *low) + "," +
                           Format("%.2f", *high) + "]";
                }
            }
            out << Cell(cell, 18);
        }
        out << "\n";
    }
}

void EvalReporter::Finalize() {
    // The library calls this after the last ReportRuns, so the measurements are complete when the
    // tables are printed.
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    PrintTimes(out);
    PrintRatios(out);
    out.flush();
}

} // namespace cexpr_bench
