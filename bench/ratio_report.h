// The report: Google Benchmark's console output, followed by the tables that put every mode in
// relation to the floor measured in the same run, and the growth of each shape at 10x length.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_BENCH_RATIO_REPORT_H
#define CEXPR_BENCH_RATIO_REPORT_H

#include "corpus.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace cexpr_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<TextClass> corpus) : m_Corpus(std::move(corpus)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measurement {
        double ns;
        std::map<std::string, double> counters;
    };
    const Measurement* Find(const std::string& name) const;
    void PrintClasses(std::ostream& out) const;
    void PrintGrowth(std::ostream& out) const;

    std::vector<TextClass> m_Corpus;
    std::map<std::string, Measurement> m_Measurements;
};

} // namespace cexpr_bench

#endif
