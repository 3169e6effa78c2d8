// The tables after the console output. With repetitions, each measurement is the median of the
// repetitions; without, the single run.
//
// SPDX-License-Identifier: MIT
#include "ratio_report.h"

#include "benchmarks.h"

#include <cstdio>
#include <ostream>

namespace cexpr_bench {
namespace {

// Collects one CPU time and the counters of each benchmark as its runs are reported, then prints
// two tables after the normal console output. ReportRuns fills m_Measurements under the
// benchmark's name. Finalize then has PrintClasses and PrintGrowth rebuild those names from mode,
// class or shape and look them up through Find. A name that was not measured comes back as null
// and ends as a dash or a skipped row, so a filtered run still gives a report. The names built
// here must therefore match the registered ones exactly.
std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// "x.xx" of a ratio, or "-" when a side is missing.
std::string Ratio(const double* over, const double* under) {
    // The zero test keeps "inf" and "nan" out of the table.
    if (over == nullptr || under == nullptr || *under == 0.0) {
        return "-";
    }
    return Format("%.2f", *over / *under);
}

// Right-aligns s and adds one separating blank: a width of 9 turns "1.25" into five blanks, the
// text and a blank. Longer text is not cut, so it pushes the rest of its row to the right.
std::string Cell(std::string s, std::size_t width) {
    if (s.size() < width) {
        s.insert(0, width - s.size(), ' ');
    }
    return s + " ";
}

// These strings are part of the names looked up by PrintGrowth; a shape that matches no
// measurement loses its rows without a message.
const char* const g_GrowthShapes[] = {"unclosed-word", "huge-word",  "no-blanks",
                                      "deep-brackets", "long-chain", "logical-chain"};

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Repeated benchmarks also deliver their separate runs, mean and deviation. Keeping only
        // the median, or the lone run when there was no repetition, leaves one measurement per
        // name.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred || !(median || single)) {
            continue;
        }
        std::string name = run.run_name.str();
        // Cuts the name from the repetition suffix on, so that lookups work whether or not a count
        // was set: "a/b/repeats:5" is stored as "a/b".
        const std::size_t repeats = name.find("/repeats:");
        if (repeats != std::string::npos) {
            name.erase(repeats);
        }
        Measurement m;
        // The adjusted time is per iteration in the run's own unit, and the multiplier is that
        // unit's count per second. For 2 ms this gives 2 / 1e3 * 1e9 = 2e6 ns.
        m.ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        for (const auto& counter : run.counters) {
            m.counters[counter.first] = counter.second.value;
        }
        m_Measurements[name] = m;
    }
}

// The pointer leads into the map, whose nodes do not move when others are added; null means the
// name was not measured.
const RatioReporter::Measurement* RatioReporter::Find(const std::string& name) const {
    const auto it = m_Measurements.find(name);
    return it == m_Measurements.end() ? nullptr : &it->second;
}

void RatioReporter::PrintClasses(std::ostream& out) const {
    out << "\nCPU time per text as a ratio to the floor (copy the text, find every token "
           "boundary), measured in this run (medians when repeated); deliv is the delivery floor "
           "(the floor plus each token's text in a reused string and one virtual call), Eval/dlv "
           "Evaluate over it, Rep/Chk and Last/Chk the parse report (every token kept, only the "
           "last) over CheckSyntax\n\n";
    out << Cell("class", 11) << Cell("tok/text", 8) << Cell("floor ns", 10) << Cell("ExprCheck", 9)
        << Cell("CheckSyn", 9) << Cell("Evaluate", 9) << Cell("deliv", 9) << Cell("Eval/dlv", 9)
        << Cell("Rep/Chk", 9) << Cell("Last/Chk", 9) << Cell("muparser", 9) << Cell("mu/Check", 9)
        << Cell("alloc/text C,S,E", 17) << "\n";
    for (const TextClass& c : m_Corpus) {
        const Measurement* floor = Find(std::string(g_FloorMode) + "/" + c.name);
        // Nearly every column is relative to the floor, so a class without one gets no row.
        if (floor == nullptr) {
            continue;
        }
        // Hands out null for an unmeasured mode, which Ratio turns into a dash.
        auto ns = [&](const char* mode) -> const double* {
            const Measurement* m = Find(std::string(mode) + "/" + c.name);
            return m == nullptr ? nullptr : &m->ns;
        };
        auto allocations = [&](const char* mode) {
            const Measurement* m = Find(std::string(mode) + "/" + c.name);
            if (m == nullptr) {
                return std::string("-");
            }
            // The mode can be present without this counter, which also gives a dash. Averages are
            // rounded to whole numbers, so 0.4 allocations per text shows as 0.
            const auto it = m->counters.find(g_AllocationsPerText);
            return it == m->counters.end() ? std::string("-") : Format("%.0f", it->second);
        };
        out << Cell(c.name, 11)
            << Cell(Format("%.0f",
                           static_cast<double>(c.tokens) / static_cast<double>(c.texts.size())),
                    8)
            << Cell(Format("%.0f", floor->ns), 10) << Cell(Ratio(ns(g_CheckMode), &floor->ns), 9)
            << Cell(Ratio(ns(g_CheckSyntaxMode), &floor->ns), 9)
            << Cell(Ratio(ns(g_EvaluateMode), &floor->ns), 9)
            << Cell(Ratio(ns(g_DeliveryFloorMode), &floor->ns), 9)
            << Cell(Ratio(ns(g_EvaluateMode), ns(g_DeliveryFloorMode)), 9)
            << Cell(Ratio(ns(g_ReportMode), ns(g_CheckSyntaxMode)), 9)
            << Cell(Ratio(ns(g_ReportLastMode), ns(g_CheckSyntaxMode)), 9)
            << Cell(Ratio(ns(g_PeerMode), &floor->ns), 9)
            << Cell(Ratio(ns(g_PeerMode), ns(g_CheckSyntaxMode)), 9)
            << Cell(allocations(g_CheckMode) + "," + allocations(g_CheckSyntaxMode) + "," +
                        allocations(g_EvaluateMode),
                    17)
            << "\n";
    }
}

void RatioReporter::PrintGrowth(std::ostream& out) const {
    out << "\nGrowth from n to 10n units: time and peak heap bytes of a run, and their ratios\n\n";
    out << Cell("shape", 14) << Cell("mode", 11) << Cell("ms at n", 9) << Cell("ms at 10n", 9)
        << Cell("x time", 7) << Cell("peak B at n", 12) << Cell("at 10n", 12) << Cell("x mem", 7)
        << "\n";
    for (const char* shape : g_GrowthShapes) {
        for (const char* mode : {g_CheckSyntaxMode, g_EvaluateMode}) {
            const std::string base = std::string("growth/") + shape + "/" + mode + "/";
            const Measurement* small = Find(base + "100000");
            const Measurement* large = Find(base + "1000000");
            // Growth needs both lengths; one alone gives no row.
            if (small == nullptr || large == nullptr) {
                continue;
            }
            // at() throws std::out_of_range if a growth benchmark did not set this counter, unlike
            // the tolerant lookup in PrintClasses.
            const double smallPeak = small->counters.at(g_PeakBytes);
            const double largePeak = large->counters.at(g_PeakBytes);
            out << Cell(shape, 14) << Cell(mode, 11) << Cell(Format("%.2f", small->ns / 1e6), 9)
                << Cell(Format("%.2f", large->ns / 1e6), 9)
                << Cell(Ratio(&large->ns, &small->ns), 7) << Cell(Format("%.0f", smallPeak), 12)
                << Cell(Format("%.0f", largePeak), 12) << Cell(Ratio(&largePeak, &smallPeak), 7)
                << "\n";
        }
    }
}

void RatioReporter::Finalize() {
    // The base class finishes its own output first, so the tables follow it on the same stream.
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    PrintClasses(out);
    PrintGrowth(out);
    out.flush();
}

} // namespace cexpr_bench
