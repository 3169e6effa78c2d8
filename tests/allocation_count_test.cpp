// Heap allocations of a run on a reused interpreter: after a first run has sized the buffers that
// the interpreter keeps, further runs allocate nothing, however many tokens the text holds (within
// the capacity that the interpreter keeps between runs). This binary replaces the global operator
// new with one that counts.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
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

// Counts tokens without keeping anything, so that the evaluator itself never allocates.
class CountingSemanter : public C_Expr_Semanter {
public:
    void AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType) override { ++tokens; }
    long tokens = 0;
};

std::string Repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += unit;
    }
    return out;
}

// Texts of each shape with n units: chains, nested brackets, logical chains that nest their right
// operands, text chains with long words, and a text that ends in a word left open.
std::vector<std::string> Shapes(int n) {
    return {
        Repeat("%%LVF_speed%% %%ADD%% ", n) + "1 %%GT%% 3",
        Repeat("%%OBRA%%", n) + "%%LBT_name%% %%EQU%% %%on%%" + Repeat("%%CBRA%%", n),
        Repeat("%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% ", n) + "%%OBRA%% 1 %%GT%% 2 %%CBRA%%",
        Repeat("%%a text word long enough not to fit in a small string%% %%ADD%% ", n) +
            "%%LBT_x%%",
        Repeat("1%%ADD%%", n) + "%%never closed",
    };
}

// Allocations of one run after a first run of the same text on the same interpreter.
long AllocationsOfRepeatedRun(C_Expr_Interpreter& interpreter, const std::string& text,
                              bool evaluate) {
    auto run = [&] {
        return evaluate ? interpreter.Evaluate(text) : interpreter.CheckSyntax(text);
    };
    run();
    const long before = g_Allocations;
    run();
    return g_Allocations - before;
}

TEST(AllocationCount, ReusedInterpreterRunsWithoutAllocatingAtAnyTokenCount) {
    for (const bool evaluate : {false, true}) {
        C_Expr_Interpreter interpreter(new CountingSemanter);
        // Up to texts of some 60 KiB, which the interpreter's kept capacity still holds.
        for (const int n : {1, 10, 100, 1000}) {
            for (const std::string& text : Shapes(n)) {
                SCOPED_TRACE((evaluate ? "Evaluate, " : "CheckSyntax, ") + std::to_string(n) +
                             " units: " + text.substr(0, 40));
                EXPECT_EQ(AllocationsOfRepeatedRun(interpreter, text, evaluate), 0);
            }
        }
    }
}

// Going from one text to another, shorter or longer within the kept capacity, allocates nothing
// once the longest has been run.
TEST(AllocationCount, AlternatingTextsReuseTheSameBuffers) {
    C_Expr_Interpreter interpreter(new CountingSemanter);
    const std::vector<std::string> large = Shapes(1000);
    const std::vector<std::string> small = Shapes(3);
    for (const std::string& text : large) {
        interpreter.Evaluate(text);
    }
    const long before = g_Allocations;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < large.size(); ++i) {
            interpreter.Evaluate(small[i]);
            interpreter.CheckSyntax(large[i]);
            interpreter.Evaluate(large[i]);
        }
    }
    EXPECT_EQ(g_Allocations - before, 0);
}

// The one-call check holds its syntaxer on the stack: a text within the inline buffers (128 bytes
// of text, 64 levels of brackets) is checked with no allocation at all, whatever its outcome.
TEST(AllocationCount, OneCallCheckOfAShortTextAllocatesNothing) {
    const char* const texts[] = {
        "",
        "1",
        "%%LVF_speed%% %%GT%% 3",
        "%%OBRA%% 1",
        "1 abc",
        "1 2 %%bad",
        "%%OBRA%%%%OBRA%%%%OBRA%%%%OBRA%%%%OBRA%%%%OBRA%% %%abc%% %%ADD%% 2 %%EQU%% %%x%%"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const long before = g_Allocations;
        C_Expr_ExpressionCheck(text);
        EXPECT_EQ(g_Allocations - before, 0);
    }
}

} // namespace
