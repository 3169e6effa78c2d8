// Allocation failures inside the library: this binary replaces the global operator new with one
// that can be told to throw std::bad_alloc at the n-th allocation. For every n until a call
// completes, the exception must leave the call, the interpreter's record must keep the previous
// result, and the next run on the same interpreter must give the right answer. Leaks show under
// LeakSanitizer in the sanitizer build.
#include "cexpr.h"
#include "support/recording_semanter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// Allocations left before the failing one; negative when failure injection is off.
long g_AllocationsUntilFailure = -1;
// Allocations made so far, failed ones not counted.
long g_Allocations = 0;

void* Allocate(std::size_t size) {
    if (g_AllocationsUntilFailure == 0) {
        throw std::bad_alloc();
    }
    ++g_Allocations;
    if (g_AllocationsUntilFailure > 0) {
        --g_AllocationsUntilFailure;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// Arms the failure at the n-th allocation from here on (n counted from 1), and disarms it when
// the scope ends.
class FailAt {
public:
    explicit FailAt(long n) { g_AllocationsUntilFailure = n - 1; }
    ~FailAt() { g_AllocationsUntilFailure = -1; }
    FailAt(const FailAt&) = delete;
    FailAt& operator=(const FailAt&) = delete;
};

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using cexpr_test::RecordingSemanter;

// Texts whose runs reach the allocation sites: the lexer's copy of the text, long token texts,
// and the growth of the parse stack.
std::vector<std::string> Texts() {
    std::string deep;
    for (int i = 0; i < 3000; ++i) {
        deep += "%%OBRA%%";
    }
    deep += "%%LVF_" + std::string(100, 'v') + "%%";
    for (int i = 0; i < 3000; ++i) {
        deep += "%%CBRA%%";
    }
    std::string longWord = "%%" + std::string(5000, 'w') + "%% %%EQU%% %%LBT_x%%";
    return {"1", "%%LVF_speed%% %%GT%% 3", longWord, deep, "%%OBRA%% 1"};
}

constexpr long g_MaxInjections = 100000;

TEST(AllocationFailure, InterpreterConstructorKeepsTheEvaluatorWithTheCaller) {
    for (long n = 1; n < g_MaxInjections; ++n) {
        int destroyed = 0;
        auto* semanter = new RecordingSemanter;
        semanter->destroyed = &destroyed;
        C_Expr_Interpreter* interpreter = nullptr;
        bool failed = false;
        {
            FailAt fail(n);
            try {
                interpreter = new C_Expr_Interpreter(semanter);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (failed) {
            EXPECT_EQ(destroyed, 0);
            delete semanter; // still the caller's
            continue;
        }
        delete interpreter;
        EXPECT_EQ(destroyed, 1);
        break;
    }
}

TEST(AllocationFailure, WrapperConstructorFailsCleanly) {
    for (long n = 1; n < g_MaxInjections; ++n) {
        bool failed = false;
        {
            FailAt fail(n);
            try {
                C_Expr_InterpreterWrapper wrapper(nullptr);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            break;
        }
    }
}

TEST(AllocationFailure, RunsKeepThePreviousRecordAndRecover) {
    for (const std::string& text : Texts()) {
        SCOPED_TRACE(text.substr(0, 40));
        // The answer of an undisturbed run, to compare with.
        C_Expr_Interpreter reference(nullptr);
        const C_Expr_Error expected = reference.CheckSyntax(text);

        for (const bool evaluate : {false, true}) {
            // Whether an undisturbed run allocates at all: short texts fit in the buffers that
            // an interpreter holds from its construction, and then there is nothing to fail.
            bool allocates = false;
            {
                C_Expr_Interpreter fresh(new RecordingSemanter);
                fresh.CheckSyntax("1.2.3");
                const long before = g_Allocations;
                if (evaluate) {
                    fresh.Evaluate(text);
                } else {
                    fresh.CheckSyntax(text);
                }
                allocates = g_Allocations != before;
            }
            long n = 1;
            for (; n < g_MaxInjections; ++n) {
                // A fresh interpreter has no capacity kept from earlier runs, so that every
                // allocation site of the run is reached as n grows.
                C_Expr_Interpreter interpreter(new RecordingSemanter);
                const C_Expr_Error& record = interpreter.CheckSyntax("1.2.3");
                bool failed = false;
                {
                    FailAt fail(n);
                    try {
                        if (evaluate) {
                            interpreter.Evaluate(text);
                        } else {
                            interpreter.CheckSyntax(text);
                        }
                    } catch (const std::bad_alloc&) {
                        failed = true;
                    }
                }
                if (!failed) {
                    EXPECT_EQ(record.GetErrorType(), expected.GetErrorType());
                    EXPECT_EQ(record.GetErrorPos(), expected.GetErrorPos());
                    break;
                }
                // The failed run left the record alone; the next run is right.
                EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NUMBER_FORMAT) << "n = " << n;
                EXPECT_EQ(record.GetErrorPos(), 0) << "n = " << n;
                const C_Expr_Error& again =
                    evaluate ? interpreter.Evaluate(text) : interpreter.CheckSyntax(text);
                EXPECT_EQ(again.GetErrorType(), expected.GetErrorType()) << "n = " << n;
                EXPECT_EQ(again.GetErrorPos(), expected.GetErrorPos()) << "n = " << n;
            }
            // Where the run allocates, some allocation failed on the way (the injection works);
            // and a run completed.
            EXPECT_EQ(n > 1, allocates);
            EXPECT_LT(n, g_MaxInjections);
        }
    }
}

TEST(AllocationFailure, RecordIsUntouchedByAFailedRun) {
    C_Expr_Interpreter interpreter(new RecordingSemanter);
    const C_Expr_Error& record = interpreter.CheckSyntax("%%OBRA%% 1");
    for (long n = 1; n < g_MaxInjections; ++n) {
        bool failed = false;
        {
            FailAt fail(n);
            try {
                interpreter.Evaluate("%%LVF_a%% %%ADD%% %%OBRA%% 2 %%MULT%% 3 %%CBRA%%");
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            EXPECT_EQ(record.GetErrorType(), 0);
            break;
        }
        EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_CBRA_EXPECTED) << "n = " << n;
        EXPECT_EQ(record.GetErrorPos(), 10) << "n = " << n;
    }
}

TEST(AllocationFailure, ExpressionCheckFailsCleanly) {
    for (const std::string& text : Texts()) {
        const C_Expr_ErrorDescription expected = C_Expr_ExpressionCheck(text.c_str());
        for (long n = 1; n < g_MaxInjections; ++n) {
            bool failed = false;
            C_Expr_ErrorDescription d{};
            {
                FailAt fail(n);
                try {
                    d = C_Expr_ExpressionCheck(text.c_str());
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            if (!failed) {
                EXPECT_EQ(d.ErrorType, expected.ErrorType);
                EXPECT_EQ(d.ErrorPos, expected.ErrorPos);
                break;
            }
        }
    }
}

} // namespace
