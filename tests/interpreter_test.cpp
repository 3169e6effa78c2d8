// Tests of the interpreter, the wrapper and the one-call check as a host uses them: the order of
// the evaluator's calls, ownership, the record's life, and the behaviour decided for misuse and
// failures (null text, assignment, over-long texts, re-entrant runs, exceptions).
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/recording_semanter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace {

using cexpr_test::RecordingSemanter;
using cexpr_test::Token;

// Hosts compile these sizes in: the classes hold exactly their listed fields.
static_assert(sizeof(C_Expr_Error) == 2 * sizeof(int), "code and position only");
// With 4-byte int and 8-byte pointers this is 8 + 8 = 16 bytes. One more data member, or a second
// base with virtual functions, would change the sum and stop the build here.
static_assert(sizeof(C_Expr_Semanter) == sizeof(void*) + sizeof(C_Expr_Error),
              "table pointer and record only");
// The single pair of pointers leaves no room for a virtual table pointer, so giving this class a
// virtual function breaks the assertion. A flag for a run in progress, which the re-entrancy tests
// below depend on, cannot be a further field here either.
static_assert(sizeof(C_Expr_Interpreter) == 2 * sizeof(void*) + sizeof(C_Expr_Error),
              "syntaxer, evaluator and record only");
static_assert(sizeof(C_Expr_InterpreterWrapper) == sizeof(C_Expr_Interpreter),
              "one interpreter only");
// The dynamic_cast and typeid tests below, and deletion of a derived evaluator through a base
// pointer, depend on this.
static_assert(std::is_polymorphic<C_Expr_Semanter>::value, "hosts derive evaluators from it");
static_assert(std::is_copy_constructible<C_Expr_Error>::value, "records are plain values");
// A copy of an interpreter or a wrapper would own the same syntaxer and evaluator twice.
static_assert(!std::is_copy_constructible<C_Expr_Interpreter>::value, "interpreters are unique");
static_assert(!std::is_copy_constructible<C_Expr_InterpreterWrapper>::value, "wrappers too");

// A copy of a result as plain ints. Evaluate and CheckSyntax return a reference that the next run
// overwrites, so a result that has to outlast that run is kept in one of these.
struct Record {
    int code;
    int pos;
};

// The error type converts to int implicitly, so out-of-range codes such as 1234 can be compared as
// well as the named ones.
Record Of(const C_Expr_Error& e) {
    return {e.GetErrorType(), e.GetErrorPos()};
}

// The first argument is expanded once, so a call such as interpreter.Evaluate(...) written there
// runs exactly once. Being a macro, it reports a failure at the line of the test using it, and the
// do-while makes it one statement. Codes are compared as bare numbers: 0 no error, 2 an unclosed
// bracket, 4 a type mismatch, 5 an unexpected token or end, 6 a bad word, 7 a malformed number.
// Position -1 goes with code 0.
#define EXPECT_RECORD(record, c, p)                                                                \
    do {                                                                                           \
        const Record r_ = Of(record);                                                              \
        EXPECT_EQ(r_.code, (c));                                                                   \
        EXPECT_EQ(r_.pos, (p));                                                                    \
    } while (0)

TEST(Interpreter, NewInterpreterHasEmptyRecordAndItsPointers) {
    // The interpreter takes ownership, so the raw pointer kept here may be used while the
    // interpreter lives and must not be deleted by the test.
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter with(semanter);
    C_Expr_Interpreter without(nullptr);
    EXPECT_EQ(with.GetSemanter(), semanter);
    EXPECT_EQ(without.GetSemanter(), nullptr);
    EXPECT_NE(with.GetSyntaxer(), nullptr);
    EXPECT_NE(with.GetSyntaxer(), without.GetSyntaxer());
    EXPECT_RECORD(with.CheckSyntax("3"), 0, -1);
}

TEST(Interpreter, HostEvaluatorsAreReachedThroughRuntimeTypes) {
    // The base class's type information comes from the shared library; a host's derived type
    // must still be recognised through it.
    C_Expr_Interpreter interpreter(new RecordingSemanter);
    C_Expr_Semanter* semanter = interpreter.GetSemanter();
    EXPECT_NE(dynamic_cast<RecordingSemanter*>(semanter), nullptr);
    // typeid on a dereferenced polymorphic pointer gives the dynamic type, so this compares the
    // object's real class and not the pointer's declared one.
    EXPECT_EQ(typeid(*semanter), typeid(RecordingSemanter));
    C_Expr_Interpreter plain(new C_Expr_Semanter);
    C_Expr_Semanter* base = plain.GetSemanter();
    // The counterpart of the cast above: a plain base object must not pass for the host's type.
    EXPECT_EQ(dynamic_cast<RecordingSemanter*>(base), nullptr);
    EXPECT_EQ(typeid(*base), typeid(C_Expr_Semanter));
}

TEST(Interpreter, EvaluateCallsInitialiseTokensThenEvaluate) {
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter interpreter(semanter);
    EXPECT_RECORD(interpreter.Evaluate("3 %%ADD%% 4"), 0, -1);
    EXPECT_EQ(semanter->Order(), "IAAAE");
    const std::vector<Token> expected = {{"3", TOKEN_NUMBER, VARTYPE_NONE},
                                         {"ADD", TOKEN_ADD, VARTYPE_NONE},
                                         {"4", TOKEN_NUMBER, VARTYPE_NONE}};
    EXPECT_EQ(semanter->Tokens(), expected);
}

TEST(Interpreter, MalformedTextGetsInitialiseAndTokensButNoEvaluate) {
    struct Case {
        const char* text;
        const char* order;
        int code;
        int pos;
    };
    // Tokens are handed over while the text is being parsed, so those before an error have already
    // arrived. In the first row the missing operand is noticed at the end, byte 9. In the second
    // the offending text literal is itself delivered, and the position 17 is the one just behind
    // it. The malformed number fails in the lexer at its own start, 0, before a token exists.
    const Case cases[] = {
        {"3 %%ADD%%", "IAA", 5, 9},
        {"3 %%ADD%% %%abc%%", "IAAA", 4, 17},
        {"1.2.3", "I", 7, 0},
        {"", "I", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* semanter = new RecordingSemanter;
        C_Expr_Interpreter interpreter(semanter);
        EXPECT_RECORD(interpreter.Evaluate(c.text), c.code, c.pos);
        EXPECT_EQ(semanter->Order(), c.order);
    }
}

TEST(Interpreter, EvaluatorVerdictIsTheResultOfAWellFormedText) {
    auto* semanter = new RecordingSemanter;
    // The verdict names an error although the syntax of the text is fine, so a result of 4 at
    // position 2 can have come from the evaluator alone.
    semanter->verdict.SetErrorType(C_Expr_Error::ERR_TYPE_MISMATCH);
    semanter->verdict.SetErrorPos(2);
    C_Expr_Interpreter interpreter(semanter);
    EXPECT_RECORD(interpreter.Evaluate("3 %%ADD%% 4"), 4, 2);
    // The check of the same text asks the evaluator nothing and reports the syntax alone.
    semanter->calls.clear();
    EXPECT_RECORD(interpreter.CheckSyntax("3 %%ADD%% 4"), 0, -1);
    EXPECT_TRUE(semanter->calls.empty());
    // A verdict is passed on unchanged, even one that a syntax error could never produce.
    semanter->verdict.SetErrorType(static_cast<C_Expr_Error::C_Expr_ErrorType>(1234));
    semanter->verdict.SetErrorPos(INT_MIN);
    EXPECT_RECORD(interpreter.Evaluate("1"), 1234, INT_MIN);
}

TEST(Interpreter, BaseSemanterAcceptsEverything) {
    C_Expr_Interpreter interpreter(new C_Expr_Semanter);
    EXPECT_RECORD(interpreter.Evaluate("3 %%ADD%% 4"), 0, -1);
    // Accepting everything does not extend to syntax: the text is 10 bytes long and the missing
    // closing bracket is noticed at its end.
    EXPECT_RECORD(interpreter.Evaluate("%%OBRA%% 1"), 2, 10);
}

TEST(Interpreter, CheckSyntaxNeverCallsTheEvaluator) {
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter interpreter(semanter);
    // The list mixes well-formed texts with lexical and syntax errors, since a call to the
    // evaluator could slip in on a path that ends in failure as well as on one that succeeds.
    for (const char* text : {"3 %%ADD%% 4", "1.2.3", "", "%%OBRA%% 1", "1 2"}) {
        interpreter.CheckSyntax(text);
    }
    EXPECT_TRUE(semanter->calls.empty());
}

TEST(Interpreter, WithoutEvaluatorEvaluateEqualsCheckSyntax) {
    // Two interpreters, so that the second result cannot simply be the first one left standing in
    // a shared record.
    C_Expr_Interpreter a(nullptr);
    C_Expr_Interpreter b(nullptr);
    for (const char* text : {"3 %%ADD%%", "3 %%ADD%% 4", "1 abc", "%%OBRA%% 1 2", "   "}) {
        SCOPED_TRACE(text);
        const Record evaluated = Of(a.Evaluate(text));
        EXPECT_RECORD(b.CheckSyntax(text), evaluated.code, evaluated.pos);
    }
}

TEST(Interpreter, ReturnedReferenceShowsTheLatestRun) {
    C_Expr_Interpreter interpreter(nullptr);
    // The reference points at the interpreter's own record, so it stays valid as long as the
    // interpreter does, but its contents change from 7 at 0 to 0 at -1 with the second run.
    const C_Expr_Error& first = interpreter.CheckSyntax("1.2.3");
    EXPECT_RECORD(first, 7, 0);
    const C_Expr_Error& second = interpreter.CheckSyntax("3 %%ADD%% 4");
    EXPECT_EQ(&first, &second);
    EXPECT_RECORD(first, 0, -1);
}

TEST(Interpreter, RunsDoNotCarryStateOver) {
    // The variable kind of operators and numbers restarts with each text.
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter interpreter(semanter);
    // Here the operator and the number take over the LVF kind of the variable before them. If that
    // kind leaked into the next text, its three tokens would show VARTYPE_LVF instead of
    // VARTYPE_NONE.
    interpreter.Evaluate("%%LVF_x%% %%ADD%% 1");
    // Without this, Tokens() would still hold the first run's three tokens and the comparison
    // would fail.
    semanter->calls.clear();
    interpreter.Evaluate("2 %%ADD%% 1");
    const std::vector<Token> expected = {{"2", TOKEN_NUMBER, VARTYPE_NONE},
                                         {"ADD", TOKEN_ADD, VARTYPE_NONE},
                                         {"1", TOKEN_NUMBER, VARTYPE_NONE}};
    EXPECT_EQ(semanter->Tokens(), expected);
    // An error of one run does not show in the next.
    EXPECT_RECORD(interpreter.Evaluate("1 abc"), 6, 2);
    EXPECT_RECORD(interpreter.Evaluate("1"), 0, -1);
}

TEST(Interpreter, AddTokenForwardsToTheEvaluator) {
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter interpreter(semanter);
    // Called outside a run: the token reaches the evaluator directly, with no Initialise before
    // it.
    interpreter.AddToken("x", TOKEN_TEXTVAR, VARTYPE_GBT);
    // ASSERT and not EXPECT, because the next line indexes the first call and must not run on an
    // empty list.
    ASSERT_EQ(semanter->calls.size(), 1u);
    // The extra parentheses keep the preprocessor from splitting the braced token at its commas.
    EXPECT_EQ(semanter->calls[0].token, (Token{"x", TOKEN_TEXTVAR, VARTYPE_GBT}));
    C_Expr_Interpreter without(nullptr);
    without.AddToken("x", TOKEN_NUMBER, VARTYPE_NONE); // goes nowhere
}

TEST(Interpreter, DestroysItsEvaluatorOnceThroughTheVirtualDestructor) {
    // Declared outside the blocks because the evaluator counts its own destruction here, which
    // happens as the interpreter goes out of scope.
    int destroyed = 0;
    {
        auto* semanter = new RecordingSemanter;
        semanter->destroyed = &destroyed;
        C_Expr_Interpreter interpreter(semanter);
        interpreter.Evaluate("1");
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    {
        // The same through the wrapper, with no run in between: ownership passes at construction
        // and does not wait for an evaluation.
        auto* semanter = new RecordingSemanter;
        semanter->destroyed = &destroyed;
        C_Expr_InterpreterWrapper wrapper(semanter);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(Interpreter, AssignmentCopiesNothing) {
    int destroyed = 0;
    {
        auto* a = new RecordingSemanter;
        auto* b = new RecordingSemanter;
        a->destroyed = &destroyed;
        b->destroyed = &destroyed;
        C_Expr_Interpreter left(a);
        C_Expr_Interpreter right(b);
        left.CheckSyntax("1.2.3");
        right.CheckSyntax("1");
        C_Expr_Syntaxer* const leftSyntaxer = left.GetSyntaxer();
        // If this copied the pointers, a would leak and b would be deleted twice at the end of the
        // block. Both sides must keep what they were built with.
        left = right;
        EXPECT_EQ(left.GetSemanter(), a);
        EXPECT_EQ(left.GetSyntaxer(), leftSyntaxer);
        EXPECT_RECORD(left.CheckSyntax("%%OBRA%% 1"), 2, 10);

        auto* c = new RecordingSemanter;
        c->destroyed = &destroyed;
        C_Expr_InterpreterWrapper wLeft(c);
        // An empty right side makes a copied pointer visible: wLeft would then answer null instead
        // of c.
        C_Expr_InterpreterWrapper wRight(nullptr);
        wLeft = wRight;
        EXPECT_EQ(wLeft.GetSemanter(), c);
    }
    // Each evaluator deleted exactly once: nothing was shared by the assignments.
    EXPECT_EQ(destroyed, 3);
}

TEST(Wrapper, ForwardsEveryOperation) {
    auto* semanter = new RecordingSemanter;
    C_Expr_InterpreterWrapper wrapper(semanter);
    EXPECT_EQ(wrapper.GetSemanter(), semanter);
    EXPECT_NE(wrapper.GetSyntaxer(), nullptr);
    const C_Expr_Error& evaluated = wrapper.Evaluate("%%LVF_speed%% %%GT%% 3");
    EXPECT_RECORD(evaluated, 0, -1);
    EXPECT_EQ(semanter->Order(), "IAAAE");
    const C_Expr_Error& checked = wrapper.CheckSyntax("%%OBRA%% 1");
    // Both operations write the same record, so the reference taken from the evaluation shows the
    // check's result afterwards.
    EXPECT_EQ(&evaluated, &checked);
    EXPECT_RECORD(evaluated, 2, 10);
    // The unchanged order shows that the wrapper's check, like the interpreter's, leaves the
    // evaluator alone.
    EXPECT_EQ(semanter->Order(), "IAAAE");
}

TEST(ExpressionCheck, ReturnsTheRecordByValue) {
    struct Case {
        const char* text;
        int code;
        int pos;
    };
    // The end of the text is where the missing operand is noticed, after any blanks: position 0
    // for the empty text, but 3 for three blanks.
    const Case cases[] = {
        {"3 %%ADD%% 4", 0, -1}, {"%%OBRA%% 1", 2, 10}, {"", 5, 0}, {"1.2.3", 7, 0}, {"   ", 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(c.text);
        EXPECT_EQ(d.ErrorType, c.code);
        EXPECT_EQ(d.ErrorPos, c.pos);
    }
}

TEST(ExpressionCheck, NullTextIsTheEmptyText) {
    const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(nullptr);
    EXPECT_EQ(d.ErrorType, C_Expr_Error::ERR_UNEXPECTED_TOKEN);
    EXPECT_EQ(d.ErrorPos, 0);
}

TEST(Interpreter, TextLongerThanIntMaxIsRefusedBeforeAnything) {
    // Positions of such a text could not be represented; the run is refused up front.
    std::string huge;
    try {
        // The cast comes before the addition, since INT_MAX + 1 computed in int would overflow.
        huge.assign(static_cast<std::size_t>(INT_MAX) + 1, ' ');
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "not enough memory for a text of INT_MAX + 1 bytes";
    } catch (const std::length_error&) {
        // Where size_t has 32 bits, a std::string holds at most INT_MAX bytes.
        GTEST_SKIP() << "a std::string cannot hold INT_MAX + 1 bytes here";
    }
    auto* semanter = new RecordingSemanter;
    C_Expr_Interpreter interpreter(semanter);
    // Leaves an earlier error in the record, so that the two refused runs start from a used
    // interpreter and not a fresh one.
    interpreter.CheckSyntax("1.2.3");
    EXPECT_THROW(interpreter.Evaluate(huge), std::length_error);
    EXPECT_THROW(interpreter.CheckSyntax(huge), std::length_error);
    EXPECT_TRUE(semanter->calls.empty());
    // The refusals must not leave the interpreter marked as running. Two numbers side by side
    // count as well formed, hence code 0.
    EXPECT_RECORD(interpreter.Evaluate("1 2"), 0, -1);
    // clear() alone keeps the capacity; the second call asks for the memory, over 2 GB with a
    // 32-bit int, to be given back.
    huge.clear();
    huge.shrink_to_fit();
}

// An evaluator that throws from one chosen call: Initialise, the n-th AddToken, or Evaluate.
class ThrowingSemanter : public RecordingSemanter {
public:
    char throwAt = 0; // 'I', 'A' or 'E'
    int throwAtToken = 1;

    void Initialise() override {
        // Recording comes first in all three overrides, so the call that throws still appears in
        // the order.
        RecordingSemanter::Initialise();
        if (throwAt == 'I') {
            throw std::runtime_error("Initialise");
        }
    }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        RecordingSemanter::AddToken(text, token, varType);
        // The token has just been recorded, so the count starts at 1 for the first one. It runs
        // from the last time calls was cleared, not from the start of the run.
        if (throwAt == 'A' && static_cast<int>(Tokens().size()) == throwAtToken) {
            throw std::runtime_error("AddToken");
        }
    }
    const C_Expr_Error& Evaluate() override {
        RecordingSemanter::Evaluate();
        if (throwAt == 'E') {
            throw std::runtime_error("Evaluate");
        }
        return verdict;
    }
};

TEST(Interpreter, EvaluatorExceptionPassesThroughAndKeepsThePreviousRecord) {
    struct Case {
        char at;
        int token;
    };
    // The token number matters for 'A' alone. The text gives five tokens, and the third is ADD, so
    // that row abandons the parse in the middle of an open bracket.
    const Case cases[] = {{'I', 0}, {'A', 1}, {'A', 3}, {'E', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.at) + std::to_string(c.token));
        int destroyed = 0;
        {
            auto* semanter = new ThrowingSemanter;
            semanter->destroyed = &destroyed;
            C_Expr_Interpreter interpreter(semanter);
            const C_Expr_Error& record = interpreter.CheckSyntax("1.2.3");
            semanter->throwAt = c.at;
            semanter->throwAtToken = c.token;
            EXPECT_THROW(interpreter.Evaluate("%%OBRA%% 1 %%ADD%% 2 %%CBRA%%"), std::runtime_error);
            // The record still shows the check made before the failed run: an abandoned run leaves
            // no result of its own behind.
            EXPECT_RECORD(record, 7, 0);
            EXPECT_EQ(interpreter.GetSemanter(), semanter);
            EXPECT_EQ(destroyed, 0);

            // The next runs start afresh, checks and evaluations alike.
            semanter->throwAt = 0;
            semanter->calls.clear();
            EXPECT_RECORD(interpreter.CheckSyntax("%%OBRA%% 1"), 2, 10);
            EXPECT_TRUE(semanter->calls.empty());
            EXPECT_RECORD(interpreter.Evaluate("%%LVF_a%% %%GT%% 1"), 0, -1);
            EXPECT_EQ(semanter->Order(), "IAAAE");
            // GT carries LVF from the variable before it, which shows that the token stream is
            // built normally again after the exception.
            EXPECT_EQ(semanter->Tokens()[1], (Token{"GT", TOKEN_GT, VARTYPE_LVF}));
        }
        EXPECT_EQ(destroyed, 1);
    }
}

// An evaluator that starts a run on its own interpreter from inside one of its calls.
class ReentrantSemanter : public RecordingSemanter {
public:
    // Not owned: the interpreter owns this evaluator. It is set after construction because the
    // evaluator has to exist before its interpreter does.
    C_Expr_Interpreter* owner = nullptr;
    char reenterAt = 0;
    bool useCheck = false;
    int refused = 0;

    // Counts refusals and swallows them, so that the outer run can go on. Another kind of
    // exception would escape through the outer run and fail the test. If nested runs were let
    // through, an Evaluate started from Initialise would call Initialise again without end.
    void Reenter() {
        try {
            if (useCheck) {
                owner->CheckSyntax("1");
            } else {
                owner->Evaluate("1");
            }
        } catch (const std::logic_error&) {
            ++refused;
        }
    }
    void Initialise() override {
        RecordingSemanter::Initialise();
        if (reenterAt == 'I') {
            Reenter();
        }
    }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        RecordingSemanter::AddToken(text, token, varType);
        if (reenterAt == 'A') {
            Reenter();
        }
    }
    const C_Expr_Error& Evaluate() override {
        RecordingSemanter::Evaluate();
        if (reenterAt == 'E') {
            Reenter();
        }
        return verdict;
    }
};

TEST(Interpreter, RunStartedFromInsideItsEvaluatorIsRefused) {
    for (const char at : {'I', 'A', 'E'}) {
        for (const bool useCheck : {false, true}) {
            SCOPED_TRACE(std::string(1, at) + (useCheck ? " check" : " evaluate"));
            auto* semanter = new ReentrantSemanter;
            C_Expr_Interpreter interpreter(semanter);
            semanter->owner = &interpreter;
            semanter->reenterAt = at;
            semanter->useCheck = useCheck;
            // The outer run goes on as if nothing had happened.
            EXPECT_RECORD(interpreter.Evaluate("%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%%"), 5,
                          45);
            // The text is 45 bytes long and ends in an open bracket that lacks its operand, so its
            // seven tokens arrive but Evaluate is not reached. The nested runs must add no calls
            // of their own to this order.
            EXPECT_EQ(semanter->Order(), "IAAAAAAA");
            // One refusal for each time the chosen call happens: seven tokens, one Initialise, and
            // no Evaluate because the text is malformed.
            const int expectedRefusals = at == 'A' ? 7 : (at == 'I' ? 1 : 0);
            EXPECT_EQ(semanter->refused, expectedRefusals);

            semanter->calls.clear();
            semanter->refused = 0;
            // A well-formed text, so that re-entry from Evaluate gets its turn: three refusals for
            // the three tokens, otherwise one.
            EXPECT_RECORD(interpreter.Evaluate("%%LBT_a%% %%EQU%% %%b%%"), 0, -1);
            EXPECT_EQ(semanter->Order(), "IAAAE");
            EXPECT_EQ(semanter->refused, at == 'A' ? 3 : 1);
            // Outside a run the interpreter is free again.
            semanter->reenterAt = 0;
            EXPECT_RECORD(interpreter.CheckSyntax("1"), 0, -1);
        }
    }
}

TEST(Interpreter, ReentrantRunOnAnotherInterpreterIsAllowed) {
    // Only the interpreter that is running is busy; the evaluator may use others freely.
    C_Expr_Interpreter other(nullptr);
    class Nested : public C_Expr_Semanter {
    public:
        C_Expr_Interpreter* other = nullptr;
        // Starts at a value that the check below would reject, so a nested run that did not happen
        // cannot pass unnoticed.
        int nestedCode = -2;
        void AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType) override {
            // The nested text fails with 2 while the outer one succeeds with 0, so a mix-up of the
            // two interpreters' records would show in either expectation.
            nestedCode = other->CheckSyntax("%%OBRA%% 1").GetErrorType();
        }
    };
    auto* semanter = new Nested;
    semanter->other = &other;
    C_Expr_Interpreter interpreter(semanter);
    EXPECT_RECORD(interpreter.Evaluate("1"), 0, -1);
    EXPECT_EQ(semanter->nestedCode, 2);
}

} // namespace
