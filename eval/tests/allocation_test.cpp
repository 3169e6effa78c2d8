// Evaluating a program whose operands and result are numbers or truth values allocates nothing
// (text comparisons included: texts are views, and a join of constants is made when compiling),
// whichever way the variables come; joins of variables do. Compiling, evaluating and explaining
// joins of any shape need memory linear in the text, and what a thread keeps for its next compile
// is freed when it ends. A binary of its own, since it replaces the global operator new to count
// calls and bytes.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <optional>
#include <string>
#include <thread>

namespace {
std::size_t g_Allocations = 0;
// Bytes as the allocator counts a block (its usable size), read again when it is freed. Signed: on
// Windows the C++ runtime's own DLL may free here a block it allocated with its own operator new.
long long g_LiveBytes = 0;
long long g_PeakBytes = 0;

long long BlockSize(void* p) {
#if defined(_WIN32)
    return static_cast<long long>(_msize(p));
#else
    return static_cast<long long>(malloc_usable_size(p));
#endif
}
} // namespace

void* operator new(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        g_LiveBytes += BlockSize(p);
        g_PeakBytes = g_LiveBytes > g_PeakBytes ? g_LiveBytes : g_PeakBytes;
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p != nullptr) {
        g_LiveBytes -= BlockSize(p);
        std::free(p);
    }
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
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

TEST(Allocations, ALongJoinAllocatesItsText) {
    // The counter does see the allocations of an evaluation: a join of a bound text longer than
    // the run's frame holds (256 bytes) makes a heap text each time, and a joined result, in the
    // value, one more. The counts are read into locals before the comparison, whose message would
    // allocate too.
    const auto program = cexpr_eval::Compile("%%LBT_t%% %%ADD%% 1 %%EQU%% %%x%%");
    ASSERT_TRUE(program.has_value());
    const cexpr_eval::Variables variables{{"LBT_t", std::string(300, 'x')}};
    const std::size_t before = g_Allocations;
    const bool evaluated = program->Evaluate(variables).has_value();
    const std::size_t after = g_Allocations;
    EXPECT_TRUE(evaluated);
    EXPECT_GT(after, before);
}

// The most bytes live at once while the function runs, beyond those live before it.
std::size_t PeakOf(const std::function<void()>& run) {
    const long long before = g_LiveBytes;
    g_PeakBytes = before;
    run();
    return static_cast<std::size_t>(g_PeakBytes - before);
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A join of `units` pieces (a text and a number each) nested to the right, to the left, or as a
// balanced tree, from texts and numbers that are constants or variables.
std::string Join(const std::string& shape, std::size_t units, bool variables) {
    const std::string text = variables ? "%%LBT_s%%" : "%%ab%%";
    const std::string number = variables ? "%%LVF_n%%" : "7";
    const std::string unit = text + " %%ADD%% " + number;
    if (shape == "right") {
        return Repeat(unit + " %%ADD%% %%OBRA%% ", units) + text + Repeat(" %%CBRA%%", units);
    }
    if (shape == "left") {
        return Repeat("%%OBRA%% ", units) + unit + Repeat(" %%CBRA%% %%ADD%% " + unit, units);
    }
    std::string tree = unit;
    for (std::size_t leaves = 1; leaves < units; leaves *= 2) {
        tree = "%%OBRA%% " + tree + " %%CBRA%% %%ADD%% %%OBRA%% " + tree + " %%CBRA%%";
    }
    return tree;
}

TEST(Memory, StaysLinearInTheTextForEveryShapeOfJoin) {
    const cexpr_eval::Variables values = {{"LBT_s", "ab"}, {"LVF_n", 7}};
    for (const char* shape : {"right", "left", "balanced"}) {
        for (const bool variables : {false, true}) {
            SCOPED_TRACE(std::string(shape) + (variables ? ", variables" : ", constants"));
            std::size_t compiled[2] = {};
            std::size_t evaluated[2] = {};
            std::size_t explained[2] = {};
            std::size_t length[2] = {};
            const std::size_t units[2] = {2048, 8192};
            for (int i = 0; i < 2; ++i) {
                const std::string text = Join(shape, units[i], variables);
                length[i] = text.size();
                std::optional<cexpr_eval::Result<cexpr_eval::Program>> program;
                compiled[i] = PeakOf([&] { program.emplace(cexpr_eval::Compile(text)); });
                ASSERT_TRUE(program->has_value()) << (*program).error().message;
                bool ok = false;
                evaluated[i] = PeakOf([&] { ok = (**program).Evaluate(values).has_value(); });
                ASSERT_TRUE(ok);
                // Every ADD of the join has a text of its own, as a slice of one copy of the
                // joined bytes; the first call also makes the program's plan.
                explained[i] =
                    PeakOf([&] { ok = (**program).Explain(values).result().has_value(); });
                ASSERT_TRUE(ok);
            }
            // Four times the text needs about four times the memory, and never much more than
            // the text's own size times a constant.
            const double textRatio =
                static_cast<double>(length[1]) / static_cast<double>(length[0]);
            EXPECT_LT(static_cast<double>(compiled[1]),
                      1.5 * textRatio * static_cast<double>(compiled[0]));
            EXPECT_LT(static_cast<double>(evaluated[1]),
                      1.5 * textRatio * static_cast<double>(evaluated[0]) + 4096);
            EXPECT_LT(static_cast<double>(explained[1]),
                      1.5 * textRatio * static_cast<double>(explained[0]));
            EXPECT_LT(compiled[1], 64 * length[1]);
            EXPECT_LT(evaluated[1], 64 * length[1]);
            EXPECT_LT(explained[1], 128 * length[1]);
        }
    }
}

TEST(Memory, AnExplanationKeepsAVariablesTextOnceHoweverOftenItIsCompared) {
    const std::string value(1 << 16, 'v');
    const cexpr_eval::Variables values = {{"LBT_s", value}};
    const std::string text =
        "%%LBT_s%% %%EQU%% %%a%%" + Repeat(" %%OR%% %%LBT_s%% %%EQU%% %%a%%", 1000);
    const auto program = cexpr_eval::Compile(text);
    ASSERT_TRUE(program.has_value());
    (void)program->Explain(values);
    bool ok = false;
    const std::size_t peak = PeakOf([&] { ok = program->Explain(values).result().has_value(); });
    EXPECT_TRUE(ok);
    EXPECT_LT(peak, 128 * text.size() + 2 * value.size());
}

// The bytes live after a thread that compiled and checked are those after a thread that did
// nothing: the thread's own bookkeeping, which on Windows the C++ runtime's DLL frees on its side,
// is the same in both. Under MinGW a thread's kept workspace once stayed behind, its owner's
// destructor running after the thread's thread_local storage was gone.
TEST(Memory, AThreadsKeptStorageIsFreedWhenItEnds) {
    const auto liveAfter = [](void (*work)()) {
        const long long before = g_LiveBytes;
        std::thread thread(work);
        thread.join();
        return g_LiveBytes - before;
    };
    const long long idle = liveAfter([] {});
    const long long worked = liveAfter([] {
        const auto program = cexpr_eval::Compile(
            "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%LBT_mode%% %%EQU%% %%on%%");
        if (!program || !program->Evaluate({{"LVF_speed", 4}, {"LBT_mode", "on"}})->truth()) {
            std::abort();
        }
    });
    EXPECT_EQ(worked, idle);
}

} // namespace
