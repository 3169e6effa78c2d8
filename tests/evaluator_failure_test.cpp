// Exceptions thrown by the host's evaluator, at every call it receives: Initialise, each AddToken
// in turn, and Evaluate, on interpreters and wrappers, on short and deep texts. The exception must
// leave the run at once (the evaluator hears nothing more), the record must keep the previous
// run's result, the evaluator must stay owned, and the next run must give exactly what an
// undisturbed run gives. Under the sanitizer build nothing may leak on the way out of a deep parse.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/recording_semanter.h"
#include "support/show_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_test::RecordingSemanter;
using cexpr_test::Token;

struct HostFailure : std::runtime_error {
    HostFailure() : std::runtime_error("evaluator failed") {}
};

// Records every call and throws from the chosen one: the call with this index (0 is Initialise)
// in the order the evaluator receives them; -1 for none.
class FailingSemanter : public RecordingSemanter {
public:
    long failAtCall = -1;

    void Initialise() override {
        RecordingSemanter::Initialise();
        MaybeFail();
    }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        RecordingSemanter::AddToken(text, token, varType);
        MaybeFail();
    }
    const C_Expr_Error& Evaluate() override {
        RecordingSemanter::Evaluate();
        MaybeFail();
        return verdict;
    }

private:
    void MaybeFail() {
        if (static_cast<long>(calls.size()) - 1 == failAtCall) {
            throw HostFailure();
        }
    }
};

// An interpreter or a wrapper around one, run the same way.
class Host {
public:
    Host(bool wrapped, C_Expr_Semanter* semanter) {
        if (wrapped) {
            m_Wrapper.reset(new C_Expr_InterpreterWrapper(semanter));
        } else {
            m_Interpreter.reset(new C_Expr_Interpreter(semanter));
        }
    }
    const C_Expr_Error& Evaluate(const std::string& text) {
        return m_Wrapper ? m_Wrapper->Evaluate(text) : m_Interpreter->Evaluate(text);
    }
    const C_Expr_Error& CheckSyntax(const std::string& text) {
        return m_Wrapper ? m_Wrapper->CheckSyntax(text) : m_Interpreter->CheckSyntax(text);
    }
    C_Expr_Semanter* GetSemanter() const {
        return m_Wrapper ? m_Wrapper->GetSemanter() : m_Interpreter->GetSemanter();
    }

private:
    std::unique_ptr<C_Expr_Interpreter> m_Interpreter;
    std::unique_ptr<C_Expr_InterpreterWrapper> m_Wrapper;
};

std::vector<std::string> Texts() {
    std::string deep;
    for (int i = 0; i < 300; ++i) {
        deep += "%%OBRA%% %%NOT%% ";
    }
    deep += "%%LVF_" + std::string(40, 'n') + "%% %%GT%% 1";
    const std::string open = deep; // unclosed brackets: code 2 at the end
    for (int i = 0; i < 300; ++i) {
        deep += " %%CBRA%%";
    }
    return {
        "%%LVF_speed%% %%GT%% 3",
        "%%" + std::string(100, 'w') + "%% %%ADD%% 1 %%EQU%% %%LBT_x%%",
        "1 %%ADD%% %%abc%%", // type mismatch at the last token, which was delivered
        "%%OBRA%% 1 %%ADD%% 2.3.4",
        deep,
        open,
    };
}

TEST(EvaluatorFailure, ExceptionFromEveryCallLeavesTheRunCleanly) {
    const std::string previous = "%%OBRA%% 1"; // code 2 at 10
    for (const std::string& text : Texts()) {
        for (const bool wrapped : {false, true}) {
            // What an undisturbed run gives.
            auto* plain = new RecordingSemanter;
            Host undisturbed(wrapped, plain);
            const C_Expr_Error expected = undisturbed.Evaluate(text);
            const std::string order = plain->Order();
            const std::vector<Token> tokens = plain->Tokens();

            for (long failAt = 0; failAt < static_cast<long>(order.size()); ++failAt) {
                SCOPED_TRACE(std::string(wrapped ? "wrapper" : "interpreter") + ", call " +
                             std::to_string(failAt) + " of " + order + ", text " +
                             cexpr_test::Show(text.substr(0, 60)));
                int destroyed = 0;
                {
                    auto* semanter = new FailingSemanter;
                    semanter->destroyed = &destroyed;
                    Host host(wrapped, semanter);
                    const C_Expr_Error& record = host.Evaluate(previous);
                    semanter->calls.clear();
                    semanter->failAtCall = failAt;

                    EXPECT_THROW(host.Evaluate(text), HostFailure);
                    // The exception left at once: the evaluator heard nothing after it.
                    EXPECT_EQ(semanter->Order(), order.substr(0, static_cast<size_t>(failAt) + 1));
                    EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_CBRA_EXPECTED);
                    EXPECT_EQ(record.GetErrorPos(), 10);
                    EXPECT_EQ(host.GetSemanter(), semanter);
                    EXPECT_EQ(destroyed, 0);

                    // The next runs are those of an undisturbed interpreter.
                    semanter->failAtCall = -1;
                    semanter->calls.clear();
                    const C_Expr_Error& again = host.Evaluate(text);
                    EXPECT_EQ(again.GetErrorType(), expected.GetErrorType());
                    EXPECT_EQ(again.GetErrorPos(), expected.GetErrorPos());
                    EXPECT_EQ(semanter->Order(), order);
                    EXPECT_EQ(semanter->Tokens(), tokens);
                    semanter->calls.clear();
                    const C_Expr_Error& checked = host.CheckSyntax(text);
                    EXPECT_EQ(checked.GetErrorType(), expected.GetErrorType());
                    EXPECT_EQ(checked.GetErrorPos(), expected.GetErrorPos());
                    EXPECT_TRUE(semanter->calls.empty());
                }
                EXPECT_EQ(destroyed, 1);
            }
        }
    }
}

// A run started from inside the evaluator through the wrapper that holds its interpreter is the
// same re-entry as through the interpreter: refused with std::logic_error, the outer run intact.
// C_Expr_ExpressionCheck from inside uses an interpreter of its own and is allowed.
TEST(EvaluatorFailure, RunsStartedFromInsideAnEvaluatorOfAWrapper) {
    class Reentrant : public RecordingSemanter {
    public:
        C_Expr_InterpreterWrapper* wrapper = nullptr;
        int refused = 0;
        std::vector<int> nestedCodes;
        void AddToken(const std::string& text, C_Expr_Tokens token,
                      C_Expr_TokensVarType varType) override {
            RecordingSemanter::AddToken(text, token, varType);
            try {
                wrapper->Evaluate("1");
            } catch (const std::logic_error&) {
                ++refused;
            }
            try {
                wrapper->CheckSyntax("1");
            } catch (const std::logic_error&) {
                ++refused;
            }
            nestedCodes.push_back(C_Expr_ExpressionCheck("%%OBRA%% 1").ErrorType);
        }
    };
    auto* semanter = new Reentrant;
    C_Expr_InterpreterWrapper wrapper(semanter);
    semanter->wrapper = &wrapper;
    const C_Expr_Error& record = wrapper.Evaluate("%%LBT_a%% %%EQU%% %%b%% %%AND%% 1");
    EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NONE);
    EXPECT_EQ(record.GetErrorPos(), -1);
    EXPECT_EQ(semanter->Order(), "IAAAAAE");
    EXPECT_EQ(semanter->refused, 10);
    EXPECT_EQ(semanter->nestedCodes, std::vector<int>(5, C_Expr_Error::ERR_CBRA_EXPECTED));
}

} // namespace
