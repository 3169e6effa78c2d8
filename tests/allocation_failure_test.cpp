// Allocation failures inside the library: this binary replaces the global operator new with one
// that can be told to throw std::bad_alloc at the n-th allocation. For every n until a call
// completes, the exception must leave the call, the interpreter's record must keep the previous
// result, and the next run on the same interpreter must give the right answer. Leaks show under
// LeakSanitizer in the sanitizer build (the replacement allocates with malloc, which the sanitizer
// tracks) and under valgrind, which must then be told to leave this binary's operator new alone:
// valgrind --soname-synonyms=somalloc=nouserintercepts --leak-check=full.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/recording_semanter.h"
#include "support/replaced_new.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations left before the failing one; negative when failure injection is off.
long g_AllocationsUntilFailure = -1;
// Allocations made so far, failed ones not counted.
long g_Allocations = 0;

} // namespace

void* cexpr_test::Allocate(std::size_t size) {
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

namespace {

// Arms the failure at the n-th allocation from here on (n counted from 1), and disarms it when
// the scope ends.
class FailAt {
public:
    explicit FailAt(long n) { g_AllocationsUntilFailure = n - 1; }
    ~FailAt() { g_AllocationsUntilFailure = -1; }
    FailAt(const FailAt&) = delete;
    FailAt& operator=(const FailAt&) = delete;
};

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

// Runs the call with the n-th allocation from its start failing; true when std::bad_alloc left
// it.
template <typename Call>
bool FailsAt(long n, Call&& call) {
    FailAt fail(n);
    try {
        call();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

// Builds a Holder (an interpreter or a wrapper) around a fresh evaluator, failing the n-th
// allocation for every n until construction holds. Each failed construction must leave the
// evaluator with the caller, untouched; the one that holds owns it and deletes it once.
template <typename Holder>
void ConstructionKeepsTheEvaluatorWithTheCaller() {
    long n = 1;
    for (; n < g_MaxInjections; ++n) {
        int destroyed = 0;
        auto* semanter = new RecordingSemanter;
        semanter->destroyed = &destroyed;
        Holder* holder = nullptr;
        const bool failed = FailsAt(n, [&] { holder = new Holder(semanter); });
        if (failed) {
            EXPECT_EQ(destroyed, 0) << "n = " << n;
            delete semanter; // still the caller's
            continue;
        }
        EXPECT_EQ(holder->GetSemanter(), semanter);
        delete holder;
        EXPECT_EQ(destroyed, 1);
        break;
    }
    // The holder and its syntaxer (which holds its lexer) are allocated: at least two failures
    // before a construction holds.
    EXPECT_GT(n, 2);
    EXPECT_LT(n, g_MaxInjections);
}

TEST(AllocationFailure, InterpreterConstructorKeepsTheEvaluatorWithTheCaller) {
    ConstructionKeepsTheEvaluatorWithTheCaller<C_Expr_Interpreter>();
}

TEST(AllocationFailure, WrapperConstructorKeepsTheEvaluatorWithTheCaller) {
    ConstructionKeepsTheEvaluatorWithTheCaller<C_Expr_InterpreterWrapper>();
}

TEST(AllocationFailure, WrapperConstructorFailsCleanly) {
    long n = 1;
    for (; n < g_MaxInjections; ++n) {
        const bool failed = FailsAt(n, [&] { C_Expr_InterpreterWrapper wrapper(nullptr); });
        if (!failed) {
            break;
        }
    }
    // The syntaxer, which holds its lexer, failed once.
    EXPECT_GT(n, 1);
    EXPECT_LT(n, g_MaxInjections);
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
                const bool failed = FailsAt(n, [&] {
                    if (evaluate) {
                        interpreter.Evaluate(text);
                    } else {
                        interpreter.CheckSyntax(text);
                    }
                });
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
        const bool failed = FailsAt(
            n, [&] { interpreter.Evaluate("%%LVF_a%% %%ADD%% %%OBRA%% 2 %%MULT%% 3 %%CBRA%%"); });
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
        long n = 1;
        for (; n < g_MaxInjections; ++n) {
            C_Expr_ErrorDescription d{};
            const bool failed = FailsAt(n, [&] { d = C_Expr_ExpressionCheck(text.c_str()); });
            if (!failed) {
                EXPECT_EQ(d.ErrorType, expected.ErrorType);
                EXPECT_EQ(d.ErrorPos, expected.ErrorPos);
                break;
            }
        }
        // A text that fits the syntaxer's inline buffers is checked without any allocation, so
        // no injected failure reaches it; a longer or deeper one fails at least once.
        const bool fitsInline = text.size() <= 128;
        EXPECT_EQ(n > 1, !fitsInline) << text.substr(0, 40);
        EXPECT_LT(n, g_MaxInjections);
    }
}

// An evaluator that keeps an order-sensitive digest of its calls and allocates nothing, so that
// every injected failure lands in the library itself.
class DigestSemanter : public C_Expr_Semanter {
public:
    std::uint64_t digest = 0;
    long calls = 0;

    void Initialise() override { Mix('I'); }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        Mix('A');
        for (const char c : text) {
            Mix(static_cast<unsigned char>(c));
        }
        Mix(0x100u + static_cast<unsigned>(token));
        Mix(0x200u + static_cast<unsigned>(varType));
    }
    const C_Expr_Error& Evaluate() override {
        Mix('E');
        return m_Error;
    }
    void Clear() {
        digest = 0;
        calls = 0;
    }

private:
    void Mix(unsigned v) {
        digest = (digest ^ v) * 1099511628211ull;
        ++calls;
    }
};

// The ways a run can be started; each one is injected separately.
enum class Entry {
    InterpreterEvaluate,
    InterpreterCheck,
    BareEvaluate,
    WrapperEvaluate,
    WrapperCheck
};

const char* Name(Entry entry) {
    switch (entry) {
    case Entry::InterpreterEvaluate:
        return "interpreter Evaluate";
    case Entry::InterpreterCheck:
        return "interpreter CheckSyntax";
    case Entry::BareEvaluate:
        return "Evaluate without evaluator";
    case Entry::WrapperEvaluate:
        return "wrapper Evaluate";
    case Entry::WrapperCheck:
        return "wrapper CheckSyntax";
    }
    return "";
}

// A fresh interpreter or wrapper, as the entry needs it, with a digesting evaluator or none.
class Host {
public:
    explicit Host(Entry entry) : m_Entry(entry) {
        const bool withEvaluator = entry != Entry::BareEvaluate;
        if (entry == Entry::WrapperEvaluate || entry == Entry::WrapperCheck) {
            m_Wrapper.reset(
                new C_Expr_InterpreterWrapper(withEvaluator ? new DigestSemanter : nullptr));
        } else {
            m_Interpreter.reset(
                new C_Expr_Interpreter(withEvaluator ? new DigestSemanter : nullptr));
        }
    }
    const C_Expr_Error& Run(const std::string& text) {
        switch (m_Entry) {
        case Entry::InterpreterEvaluate:
        case Entry::BareEvaluate:
            return m_Interpreter->Evaluate(text);
        case Entry::InterpreterCheck:
            return m_Interpreter->CheckSyntax(text);
        case Entry::WrapperEvaluate:
            return m_Wrapper->Evaluate(text);
        case Entry::WrapperCheck:
            break;
        }
        return m_Wrapper->CheckSyntax(text);
    }
    const C_Expr_Error& Check(const std::string& text) {
        return m_Wrapper ? m_Wrapper->CheckSyntax(text) : m_Interpreter->CheckSyntax(text);
    }
    DigestSemanter* Evaluator() const {
        return static_cast<DigestSemanter*>(m_Wrapper ? m_Wrapper->GetSemanter()
                                                      : m_Interpreter->GetSemanter());
    }

private:
    Entry m_Entry;
    std::unique_ptr<C_Expr_Interpreter> m_Interpreter;
    std::unique_ptr<C_Expr_InterpreterWrapper> m_Wrapper;
};

// Texts of growing size in every shape that allocates differently: deeper brackets and longer
// chains grow the parse stack step by step, longer words and numbers move token texts out of the
// string's inline buffer and, past 64 KiB, beyond the capacity a reused buffer keeps.
std::vector<std::string> GrowingTexts() {
    std::vector<std::string> texts;
    for (const int size : {1, 2, 8, 40, 200, 1000}) {
        std::string brackets;
        for (int i = 0; i < size; ++i) {
            brackets += "%%OBRA%% %%NOT%% ";
        }
        brackets += "%%LVF_" + std::string(static_cast<std::size_t>(size), 'v') + "%% %%GT%% 1";
        std::string open = brackets;
        for (int i = 0; i < size; ++i) {
            brackets += " %%CBRA%%";
        }
        texts.push_back(brackets);
        texts.push_back(open); // the same, unclosed: code 2 at the end of the text
        std::string chain = "%%" + std::string(static_cast<std::size_t>(size), 't') + "%%";
        for (int i = 0; i < size; ++i) {
            chain += " %%ADD%% %%OBRA%% 1 %%CBRA%%";
        }
        texts.push_back(chain);
    }
    for (const std::size_t length : {15u, 16u, 1000u, 70000u}) {
        texts.push_back("%%" + std::string(length, 'w') + "%% %%EQU%% %%GBT_x%%");
        texts.push_back(std::string(length, '7') + " %%MULT%% 2");
        texts.push_back("1 %%ADD%% %%" + std::string(length, 'w')); // no closing delimiter
    }
    return texts;
}

TEST(AllocationFailure, EveryEntryOnTextsOfGrowingSize) {
    // Short enough to leave every buffer in its inline storage.
    const std::string previous = "1.2.3";
    for (const std::string& text : GrowingTexts()) {
        for (const Entry entry :
             {Entry::InterpreterEvaluate, Entry::InterpreterCheck, Entry::BareEvaluate,
              Entry::WrapperEvaluate, Entry::WrapperCheck}) {
            SCOPED_TRACE(std::string(Name(entry)) + " on " + text.substr(0, 60) + " (" +
                         std::to_string(text.size()) + " bytes)");
            // The undisturbed run: its record, and what the evaluator heard.
            Host undisturbed(entry);
            const C_Expr_Error expected = undisturbed.Run(text);
            const DigestSemanter* heard = undisturbed.Evaluator();
            const std::uint64_t expectedDigest = heard ? heard->digest : 0;
            // Whether the run allocates at all: a short text fits the buffers held inside the
            // lexer and the syntaxer, and then there is nothing to fail.
            bool allocates = false;
            {
                Host probe(entry);
                probe.Check(previous);
                const long before = g_Allocations;
                probe.Run(text);
                allocates = g_Allocations != before;
            }

            long n = 1;
            for (; n < g_MaxInjections; ++n) {
                Host host(entry);
                const C_Expr_Error& record = host.Check(previous);
                if (DigestSemanter* e = host.Evaluator()) {
                    e->Clear();
                }
                const bool failed = FailsAt(n, [&] { host.Run(text); });
                if (!failed) {
                    EXPECT_EQ(record.GetErrorType(), expected.GetErrorType());
                    EXPECT_EQ(record.GetErrorPos(), expected.GetErrorPos());
                    break;
                }
                ASSERT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NUMBER_FORMAT) << "n = " << n;
                ASSERT_EQ(record.GetErrorPos(), 0) << "n = " << n;
                if (DigestSemanter* e = host.Evaluator()) {
                    e->Clear();
                }
                const C_Expr_Error& again = host.Run(text);
                ASSERT_EQ(again.GetErrorType(), expected.GetErrorType()) << "n = " << n;
                ASSERT_EQ(again.GetErrorPos(), expected.GetErrorPos()) << "n = " << n;
                if (const DigestSemanter* e = host.Evaluator()) {
                    ASSERT_EQ(e->digest, expectedDigest) << "n = " << n;
                }
            }
            EXPECT_EQ(n > 1, allocates);
            EXPECT_LT(n, g_MaxInjections);
        }
    }
}

// An interpreter whose buffers grew on a huge text and were given back: the runs that follow must
// survive failures while the buffers grow again.
TEST(AllocationFailure, InterpreterThatHeldAHugeTextRecovers) {
    const std::string huge = "%%" + std::string(100000, 'h') + "%% %%ADD%% 1";
    const std::string text = "%%" + std::string(5000, 'w') + "%% %%EQU%% %%LBT_x%%";
    long n = 1;
    for (; n < g_MaxInjections; ++n) {
        C_Expr_Interpreter interpreter(new DigestSemanter);
        const C_Expr_Error& record = interpreter.Evaluate(huge);
        ASSERT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NONE);
        const bool failed = FailsAt(n, [&] { interpreter.Evaluate(text); });
        if (!failed) {
            break;
        }
        EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NONE) << "n = " << n;
        EXPECT_EQ(record.GetErrorPos(), -1) << "n = " << n;
        EXPECT_EQ(interpreter.Evaluate("%%OBRA%% 1").GetErrorPos(), 10) << "n = " << n;
    }
    EXPECT_LT(n, g_MaxInjections);
}

} // namespace
