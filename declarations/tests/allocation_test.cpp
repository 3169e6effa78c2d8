// Heap allocations of the checker: a text whose variables are all declared and whose compared
// literals are all among their values is checked without any allocation, however long; a text
// with unknown names allocates for its findings only, not for its other tokens. This binary
// replaces the global operator new with one that counts.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include "support/replaced_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

long g_Allocations = 0;

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
    ++g_Allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

namespace {

using namespace cexpr_declarations;

Declarations Many() {
    std::string json = "{\"variables\": {\"LBT_mode\": {\"values\": [\"auto\", \"manual\"]}";
    for (int i = 0; i < 10000; ++i) {
        json += ", \"LVF_speed" + std::to_string(i) + "\": {}";
    }
    json += "}}";
    LoadResult r = FromJsonText(json, "many");
    EXPECT_TRUE(r.diagnostics.empty());
    return *r.declarations;
}

std::string Repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += unit;
    }
    return out;
}

long AllocationsOfCheck(const std::string& text, const Declarations& d, std::size_t findings) {
    C_Expr_ParseReport report;
    C_Expr_ReportCheck(text, report);
    EXPECT_TRUE(report.Ok()) << text.substr(0, 80);
    const long before = g_Allocations;
    const std::vector<Diagnostic> found = Check(report, text, d, true);
    const long allocations = g_Allocations - before;
    EXPECT_EQ(found.size(), findings) << text.substr(0, 80);
    return allocations;
}

TEST(CheckAllocations, NoneForADeclaredText) {
    const Declarations d = Many();
    const std::string unit = "%%OBRA%% %%LVF_speed17%% %%ADD%% %%LVF_speed9999%% %%GT%% 3 "
                             "%%CBRA%% %%AND%% %%LBT_mode%% %%EQU%% %%manual%% %%OR%% ";
    for (int n : {1, 100, 10000}) {
        EXPECT_EQ(AllocationsOfCheck(Repeat(unit, n) + "%%auto%% %%DIFF%% %%LBT_mode%%", d, 0), 0)
            << n << " units";
    }
}

TEST(CheckAllocations, UnknownNamesAllocateForTheirFindingsOnly) {
    const Declarations d = Many();
    const std::string declared = "%%LVF_speed17%% %%GT%% 3 %%AND%% ";
    const std::string text = Repeat(declared, 10000) + "%%LVF_sped17%% %%GT%% 3 %%AND%% " +
                             Repeat(declared, 10000) + "%%LBT_mode%% %%EQU%% %%atuo%%";
    // The findings, their strings, the table of names found unknown and the suggestion's work:
    // a few dozen at most, against 80,000 tokens.
    EXPECT_LT(AllocationsOfCheck(text, d, 2), 40);
}

} // namespace
