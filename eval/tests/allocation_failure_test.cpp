// Allocation failures in the parts of a program made on their first use, its list of variables and
// the plan of its explanations: this binary replaces the global operator new with one that throws
// std::bad_alloc at the n-th allocation. For every n until the first call succeeds, the call
// throws, and the next call on the same program, and the first on a new program of the same text
// (most often in the block just freed), gives the right answer. A part made with std::call_once
// hung here under MinGW: the flag stayed locked once its callable had thrown. Linked with the
// static form, so that the replacement reaches the library's allocations on every platform.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include "support/replaced_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>

namespace {

long g_AllocationsUntilFailure = -1;

class FailAt {
public:
    explicit FailAt(long n) { g_AllocationsUntilFailure = n - 1; }
    ~FailAt() { g_AllocationsUntilFailure = -1; }
    FailAt(const FailAt&) = delete;
    FailAt& operator=(const FailAt&) = delete;
};

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
    if (g_AllocationsUntilFailure == 0) {
        throw std::bad_alloc();
    }
    if (g_AllocationsUntilFailure > 0) {
        --g_AllocationsUntilFailure;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

namespace {

// Names long enough that the list's strings need the heap.
const char* const kText = "%%OBRA%% %%LVF_speed_of_the_front_axle%% %%GT%% 3 %%CBRA%% %%AND%% "
                          "%%LBT_mode_of_the_gear_box%% %%EQU%% %%automatic mode on%%";

bool ListIsRight(const cexpr_eval::Program& program) {
    const std::vector<cexpr_eval::Variable>& list = program.Variables();
    return list.size() == 2 && list[0].name == "LVF_speed_of_the_front_axle" &&
           list[0].kind == cexpr_eval::Kind::Number && list[1].name == "LBT_mode_of_the_gear_box" &&
           list[1].kind == cexpr_eval::Kind::Text;
}

struct FirstUse {
    const char* name;
    std::function<bool(const cexpr_eval::Program&)> use;
};

TEST(AllocationFailures, APartMadeOnFirstUseIsMadeAgainAfterAFailure) {
    const cexpr_eval::Variables values = {{"LVF_speed_of_the_front_axle", 3.5},
                                          {"LBT_mode_of_the_gear_box", "automatic mode on"}};
    const auto explanationIsRight = [&values](const cexpr_eval::Program& program) {
        const cexpr_eval::Explanation explanation = program.Explain(values);
        return explanation.result().has_value() && explanation.result()->truth() &&
               explanation.size() > 0 && explanation.root() >= 0;
    };
    const FirstUse uses[] = {{"Variables", ListIsRight}, {"Explain", explanationIsRight}};
    for (const FirstUse& first : uses) {
        SCOPED_TRACE(first.name);
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            std::optional<cexpr_eval::Result<cexpr_eval::Program>> program;
            program.emplace(cexpr_eval::Compile(kText));
            ASSERT_TRUE(program->has_value());
            bool failed = false;
            bool right = false;
            {
                FailAt failAt(n);
                try {
                    right = first.use(**program);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            if (!failed) {
                EXPECT_TRUE(right);
                break;
            }
            EXPECT_TRUE(first.use(**program));
            program.reset();
            const auto again = cexpr_eval::Compile(kText);
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(first.use(*again));
            ASSERT_LT(n, 10000) << "no end";
        }
        EXPECT_GT(n, 1);
    }
}

} // namespace
