// Evaluating a program whose operands and result are numbers or truth values allocates nothing
// (text comparisons included: texts are views, and a join of constants is made when compiling),
// whichever way the variables come; joins of variables do. A
// binary of its own, since it replaces the global operator new to count.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {
std::size_t g_Allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(Allocations, NoneForNumbersAndTruthValues) {
    const char* const texts[] = {
        "%%LVF_speed%% %%GT%% 3",
        "%%OBRA%% %%LVF_speed%% %%MULT%% 2 %%SUB%% 1 %%CBRA%% %%IDIV%% 2 %%MOD%% 5",
        "%%NOT%% %%OBRA%% %%LBT_mode%% %%EQU%% %%a long text literal past the small buffer%% "
        "%%CBRA%% %%OR%% %%OBRA%% 1 %%GT%% 2 %%CBRA%%",
        "%%LBT_mode%% %%LT%% %%GBT_name%%",
        "%%OBRA%% %%a constant text long enough for the heap%% %%ADD%% 2.5 %%CBRA%% %%EQU%% "
        "%%LBT_mode%%",
        "1 %%ADD%% %%OBRA%% 2 %%SUB%% %%OBRA%% 3 %%MULT%% %%OBRA%% 4 %%DIV%% %%OBRA%% 5 %%CBRA%% "
        "%%CBRA%% %%CBRA%% %%CBRA%%",
    };
    const cexpr_eval::Variables variables = {
        {"LVF_speed", 3.5},
        {"LBT_mode", "a text long enough to be on the heap"},
        {"GBT_name", "another text long enough to be on the heap"}};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto program = cexpr_eval::Compile(text);
        ASSERT_TRUE(program.has_value());
        std::vector<cexpr_eval::Value> list;
        for (const cexpr_eval::Variable& v : program->Variables()) {
            list.push_back(variables.at(v.name));
        }
        const cexpr_eval::Resolver resolver =
            [&](std::string_view name) -> std::optional<cexpr_eval::Value> {
            if (name == "LVF_speed") {
                return 3.5;
            }
            return std::nullopt;
        };
        const std::size_t before = g_Allocations;
        const bool byMap = program->Evaluate(variables).has_value();
        const bool byList = program->Evaluate(list).has_value();
        EXPECT_EQ(g_Allocations, before);
        EXPECT_TRUE(byMap && byList);
        if (program->Variables().size() == 1 && program->Variables()[0].name == "LVF_speed") {
            const std::size_t start = g_Allocations;
            EXPECT_TRUE(program->Evaluate(resolver).has_value());
            EXPECT_EQ(g_Allocations, start);
        }
    }
}

TEST(Allocations, AJoinAllocatesItsText) {
    // The counter does see the allocations of an evaluation: a join of a bound text longer than a
    // string's inline buffer makes a new text each time. The counts are read into locals before
    // the comparison, whose message would allocate too.
    const auto program = cexpr_eval::Compile("%%LBT_t%% %%ADD%% 1");
    ASSERT_TRUE(program.has_value());
    const cexpr_eval::Variables variables{{"LBT_t", std::string(40, 'x')}};
    const std::size_t before = g_Allocations;
    const bool evaluated = program->Evaluate(variables).has_value();
    const std::size_t after = g_Allocations;
    EXPECT_TRUE(evaluated);
    EXPECT_GT(after, before);
}

} // namespace
