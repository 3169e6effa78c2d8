// The evaluator benchmark's report: Google Benchmark's aggregates, then per class the median time
// of every mode and the ratios that the goals name, each as the median over the repetitions with
// its range. Each ratio pairs the two modes' times of the same repetition round, which
// --benchmark_enable_random_interleaving runs close together, so that load on a shared machine
// moves both sides alike.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_EVAL_REPORT_H
#define CEXPR_BENCH_EVAL_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace cexpr_bench {

class EvalReporter : public benchmark::ConsoleReporter {
public:
    explicit EvalReporter(std::vector<std::string> classes) : m_Classes(std::move(classes)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measurement {
        std::map<long, double> ns; // by repetition
        double allocations = 0;
    };
    const Measurement* Find(const std::string& mode, const std::string& c) const;
    void PrintTimes(std::ostream& out) const;
    void PrintRatios(std::ostream& out) const;

    std::vector<std::string> m_Classes;
    std::map<std::string, Measurement> m_Measurements;
};

} // namespace cexpr_bench

#endif
