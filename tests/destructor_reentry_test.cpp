// An evaluator whose destructor starts a last run on the interpreter that is deleting it, directly
// or through the wrapper: the run is refused with std::logic_error, the syntaxer already deleted
// is not touched (AddressSanitizer sees every access), and the destructor still completes.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// What the evaluator's destructor saw of its last run.
struct LastRun {
    bool destroyed = false;
    bool refused = false;
    bool returned = false;
};

using Run = std::function<void()>;

class RunsFromDestructor : public C_Expr_Semanter {
public:
    explicit RunsFromDestructor(LastRun& seen) : m_Seen(seen) {}
    ~RunsFromDestructor() override {
        try {
            m_Run();
            m_Seen.returned = true;
        } catch (const std::logic_error&) {
            m_Seen.refused = true;
        }
        m_Seen.destroyed = true;
    }
    Run m_Run;

private:
    LastRun& m_Seen;
};

enum class Owner { Interpreter, Wrapper };
enum class Call { CheckSyntax, Evaluate };

struct ReentryCase {
    Owner owner;
    Call call;
};

class DestructorReentry : public ::testing::TestWithParam<ReentryCase> {};

template <class Host>
Run MakeRun(Host& host, Call call) {
    const std::string text =
        "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%LBT_m%% %%EQU%% %%a%%";
    if (call == Call::CheckSyntax) {
        return [&host, text] { host.CheckSyntax(text); };
    }
    return [&host, text] { host.Evaluate(text); };
}

TEST_P(DestructorReentry, LastRunIsRefusedAndTouchesNothingDeleted) {
    const ReentryCase c = GetParam();
    LastRun seen;
    {
        auto* evaluator = new RunsFromDestructor(seen);
        if (c.owner == Owner::Interpreter) {
            C_Expr_Interpreter interpreter(evaluator);
            // A run before the end works as usual.
            EXPECT_EQ(interpreter.Evaluate("1 %%ADD%% 2").GetErrorType(), C_Expr_Error::ERR_NONE);
            evaluator->m_Run = MakeRun(interpreter, c.call);
        } else {
            C_Expr_InterpreterWrapper wrapper(evaluator);
            EXPECT_EQ(wrapper.Evaluate("1 %%ADD%% 2").GetErrorType(), C_Expr_Error::ERR_NONE);
            evaluator->m_Run = MakeRun(wrapper, c.call);
        }
    }
    EXPECT_TRUE(seen.destroyed);
    EXPECT_TRUE(seen.refused);
    EXPECT_FALSE(seen.returned);
}

std::string CaseName(const ::testing::TestParamInfo<ReentryCase>& info) {
    return std::string(info.param.owner == Owner::Interpreter ? "Interpreter" : "Wrapper") +
           (info.param.call == Call::CheckSyntax ? "CheckSyntax" : "Evaluate");
}

INSTANTIATE_TEST_SUITE_P(Owners, DestructorReentry,
                         ::testing::Values(ReentryCase{Owner::Interpreter, Call::CheckSyntax},
                                           ReentryCase{Owner::Interpreter, Call::Evaluate},
                                           ReentryCase{Owner::Wrapper, Call::CheckSyntax},
                                           ReentryCase{Owner::Wrapper, Call::Evaluate}),
                         CaseName);

} // namespace
