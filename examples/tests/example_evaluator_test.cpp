// Tests of the example evaluator through an interpreter, as a host runs it: a table of texts with
// their values, a table of its own failures with code, message and token, and the conversions of
// numbers under a locale whose decimal separator is a comma.
#include "example_evaluator.h"
#include "example_value.h"

#include <cexpr.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace {

using cexpr_example::ExampleEvaluator;
using cexpr_example::Failure;
using cexpr_example::Kind;

// GoogleTest builds a new fixture object for each TEST_F, so a variable that one test overwrites
// has its starting value back in the next. Within a single test the same evaluator and interpreter
// serve every run, which is how the table tests also show that no row depends on what an earlier
// row left behind.
class ExampleEvaluatorTest : public ::testing::Test {
protected:
    // One variable for each of the six prefixes: the two with T hold texts, the other four
    // numbers. The tables depend on what is absent as much as on what is set: LVF_speed exists,
    // while GVF_speed and LBT_speed must stay unset for their rows to fail as unknown.
    ExampleEvaluatorTest() : evaluator(new ExampleEvaluator), interpreter(evaluator) {
        evaluator->SetNumber("LVF_speed", 3);
        evaluator->SetNumber("GVF_limit", 2.5);
        evaluator->SetNumber("LBB_flag", 1);
        evaluator->SetNumber("GBB_zero", 0);
        evaluator->SetText("LBT_mode", "auto");
        evaluator->SetText("GBT_name", "pump");
    }
    // Must stay declared before the interpreter: members are initialised in declaration order, and
    // the interpreter's constructor is given this pointer.
    ExampleEvaluator* evaluator; // owned by the interpreter
    C_Expr_Interpreter interpreter;
};

struct ValueCase {
    const char* text;
    // Checked apart from the written value, because a number 5 and a text "5" are both written
    // "5".
    Kind kind;
    const char* value; // as FormatValue writes it
};

// Many rows are chosen so that a wrong grouping gives another result: 10 - 2 - 3 is 5 from the
// left but 11 from the right, and 12 / 4 / 3 is 1 rather than 9. IMULT drops the fractions of its
// operands first, so 2.9 and 3.9 give 2 * 3 = 6. The product of -1 and 0 is minus zero, which is
// written "0". Had NOT bound tighter than GT, its row would fail with WrongKind instead of giving
// true.
const ValueCase kValues[] = {
    {"5", Kind::Number, "5"},
    {"007", Kind::Number, "7"},
    {"1.", Kind::Number, "1"},
    {"2.50", Kind::Number, "2.5"},
    {"0.1 %%ADD%% 0.2", Kind::Number, "0.30000000000000004"},
    {"10 %%SUB%% 2 %%SUB%% 3", Kind::Number, "5"},
    {"2 %%ADD%% 3 %%MULT%% 4", Kind::Number, "14"},
    {"%%OBRA%% 2 %%ADD%% 3 %%CBRA%% %%MULT%% 4", Kind::Number, "20"},
    {"12 %%DIV%% 4 %%DIV%% 3", Kind::Number, "1"},
    {"7 %%DIV%% 2", Kind::Number, "3.5"},
    {"7.9 %%IDIV%% 2", Kind::Number, "3"},
    {"2.9 %%IMULT%% 3.9", Kind::Number, "6"},
    {"7 %%MOD%% 3", Kind::Number, "1"},
    {"7.5 %%MOD%% 2", Kind::Number, "1.5"},
    {"%%LVF_speed%% %%MULT%% %%GVF_limit%%", Kind::Number, "7.5"},
    {"%%OBRA%% 0 %%SUB%% 1 %%CBRA%% %%MULT%% 0", Kind::Number, "0"},
    {"100000000000000000000", Kind::Number, "100000000000000000000"},
    {"1 %%GT%% 2 %%AND%% 3 %%LT%% 4", Kind::Truth, "false"},
    {"%%NOT%% 1 %%GT%% 2", Kind::Truth, "true"},
    {"%%NOT%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 3 %%GT%% 4 %%CBRA%%", Kind::Truth,
     "false"},
    {"1 %%ADD%% 2 %%GT%% 3", Kind::Truth, "false"},
    {"1 %%GT%% 2 %%ADD%% 3", Kind::Truth, "false"},
    {"3 %%GE%% 3", Kind::Truth, "true"},
    {"3 %%LE%% 2", Kind::Truth, "false"},
    {"3 %%EQU%% 3.0", Kind::Truth, "true"},
    {"3 %%DIFF%% 3", Kind::Truth, "false"},
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%OR%% %%OBRA%% 2 %%GT%% 1 %%CBRA%%", Kind::Truth, "true"},
    {"%%OBRA%% 2 %%GT%% 1 %%CBRA%% %%XOR%% %%OBRA%% 3 %%GT%% 1 %%CBRA%%", Kind::Truth, "false"},
    // OR binds loosest, then XOR, then AND: true OR (false AND false) is true; (true XOR true)
    // OR true is true; true XOR (true AND false) is true.
    {"%%OBRA%% 2 %%GT%% 1 %%CBRA%% %%OR%% %%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% %%OBRA%% 1 "
     "%%GT%% 2 %%CBRA%%",
     Kind::Truth, "true"},
    {"%%OBRA%% 2 %%GT%% 1 %%CBRA%% %%XOR%% %%OBRA%% 2 %%GT%% 1 %%CBRA%% %%AND%% %%OBRA%% 1 "
     "%%GT%% 2 %%CBRA%%",
     Kind::Truth, "true"},
    {"%%LVF_speed%% %%GT%% 2 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%", Kind::Truth, "true"},
    {"%%abc%% %%LT%% %%abd%%", Kind::Truth, "true"},
    {"%%\xC3\xA9%% %%GT%% %%z%%", Kind::Truth, "true"}, // bytes compare unsigned
    {"%%abc%%", Kind::Text, "abc"},
    {"%%hello world%%", Kind::Text, "hello world"},
    {"%%%%", Kind::Text, ""},
    {"%%abc%% %%ADD%% %%def%%", Kind::Text, "abcdef"},
    {"%%abc%% %%ADD%% 1 %%ADD%% %%LBT_mode%%", Kind::Text, "abc1auto"},
    {"%%GBT_name%% %%ADD%% 2.50", Kind::Text, "pump2.5"},
    {"%%OBRA%% 1 %%CBRA%% %%ADD%% %%x%%", Kind::Text, "1x"},
    {"%%LBB_flag%% %%ADD%% %%GBB_zero%%", Kind::Number, "1"},
};

TEST_F(ExampleEvaluatorTest, ComputesTheValueOfEachExpression) {
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(c.text);
        const C_Expr_Error record = interpreter.Evaluate(c.text);
        // The evaluator's message is printed only if this check fails, and says why a row that
        // should compute did not.
        EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NONE) << evaluator->GetMessage();
        EXPECT_EQ(record.GetErrorPos(), -1);
        EXPECT_EQ(evaluator->GetFailure(), Failure::None);
        EXPECT_EQ(cexpr_example::KindOf(evaluator->GetValue()), c.kind);
        EXPECT_EQ(cexpr_example::FormatValue(evaluator->GetValue()), c.value);
    }
}

struct FailureCase {
    const char* text;
    Failure failure;
    C_Expr_Error::C_Expr_ErrorType code;
    // Counted from 0 over operands, operators and brackets alike: in "2 %%ADD%% 1 %%DIV%% 0" the
    // tokens are 2, ADD, 1, DIV, 0, so the division is token 3.
    int token; // index of the failed token, in delivery order
    const char* message;
};

// In the table below, failures met while computing (unknown variable, division by zero, wrong
// kind) carry the mismatch code, and tokens left after a complete expression carry the
// unexpected-token code.
constexpr auto kMismatch = C_Expr_Error::ERR_TYPE_MISMATCH;
constexpr auto kUnexpected = C_Expr_Error::ERR_UNEXPECTED_TOKEN;

// An unknown variable is blamed on its own token, a division by zero or a wrong operand kind on
// the operator. Leftover tokens are blamed on the first one not evaluated, and that token is not
// looked up: "%%LVF_speed%% %%LVF_missing%%" reports leftovers, not an unknown variable.
const FailureCase kFailures[] = {
    {"%%LVF_missing%% %%GT%% 1", Failure::UnknownVariable, kMismatch, 0,
     "unknown variable LVF_missing"},
    {"1 %%ADD%% %%GVF_speed%%", Failure::UnknownVariable, kMismatch, 2,
     "unknown variable GVF_speed"},
    {"%%LBT_speed%% %%EQU%% %%x%%", Failure::UnknownVariable, kMismatch, 0,
     "unknown variable LBT_speed"},
    {"1 %%DIV%% 0", Failure::DivisionByZero, kMismatch, 1, "division by zero in %%DIV%%"},
    {"1 %%DIV%% %%GBB_zero%%", Failure::DivisionByZero, kMismatch, 1,
     "division by zero in %%DIV%%"},
    {"1 %%MOD%% 0", Failure::DivisionByZero, kMismatch, 1, "division by zero in %%MOD%%"},
    {"1 %%IDIV%% 0.5", Failure::DivisionByZero, kMismatch, 1,
     "division by zero in %%IDIV%% (the divisor 0.5 is 0 as an integer)"},
    {"2 %%ADD%% 1 %%DIV%% 0", Failure::DivisionByZero, kMismatch, 3, "division by zero in %%DIV%%"},
    {"%%NOT%% %%abc%%", Failure::WrongKind, kMismatch, 0,
     "%%NOT%% needs a truth value, not a text"},
    {"%%NOT%% 1", Failure::WrongKind, kMismatch, 0, "%%NOT%% needs a truth value, not a number"},
    {"1 %%GT%% %%NOT%% 2", Failure::WrongKind, kMismatch, 2,
     "%%NOT%% needs a truth value, not a number"},
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3", Failure::WrongKind, kMismatch, 5,
     "%%AND%% needs two truth values, not a truth value and a number"},
    {"%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%", Failure::WrongKind, kMismatch, 3,
     "%%MULT%% needs two numbers, not a number and a text"},
    {"%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2", Failure::WrongKind, kMismatch, 5,
     "%%GT%% needs two numbers or two texts, not a text and a number"},
    {"1 %%GT%% 2 %%AND%% 3", Failure::WrongKind, kMismatch, 3,
     "%%AND%% needs two truth values, not a truth value and a number"},
    // Left to right: the first comparison gives a truth value, which the second cannot take.
    {"%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%", Failure::WrongKind, kMismatch, 3,
     "%%EQU%% needs two numbers or two texts, not a truth value and a text"},
    {"1 2", Failure::LeftoverTokens, kUnexpected, 1,
     "the expression is complete before 2; the tokens from there on were not evaluated"},
    {"1 2 %%bad", Failure::LeftoverTokens, kUnexpected, 1,
     "the expression is complete before 2; the tokens from there on were not evaluated"},
    {"%%LVF_speed%% %%LVF_missing%%", Failure::LeftoverTokens, kUnexpected, 1,
     "the expression is complete before %%LVF_missing%%; the tokens from there on were not "
     "evaluated"},
    {"1 %%NOT%%", Failure::LeftoverTokens, kUnexpected, 1,
     "the expression is complete before %%NOT%%; the tokens from there on were not evaluated"},
    {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", Failure::LeftoverTokens, kUnexpected, 3,
     "the expression is complete before %%CBRA%%, which closes no bracket; the tokens from "
     "there on were not evaluated"},
};

TEST_F(ExampleEvaluatorTest, ReportsItsOwnFailuresWithoutAPosition) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.text);
        // The library accepts every one of these texts.
        ASSERT_EQ(C_Expr_ExpressionCheck(c.text).ErrorType, C_Expr_Error::ERR_NONE);
        const C_Expr_Error record = interpreter.Evaluate(c.text);
        EXPECT_EQ(record.GetErrorType(), c.code);
        // The position is -1 even though the record holds an error, so a host finds the place
        // through GetFailedToken instead.
        EXPECT_EQ(record.GetErrorPos(), -1);
        EXPECT_EQ(evaluator->GetFailure(), c.failure);
        EXPECT_EQ(evaluator->GetFailedToken(), c.token);
        EXPECT_EQ(evaluator->GetMessage(), c.message);
    }
}

TEST_F(ExampleEvaluatorTest, ASyntaxErrorIsTheLibrarysRecord) {
    const C_Expr_Error record = interpreter.Evaluate("1 %%ADD%%");
    EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_UNEXPECTED_TOKEN);
    // The text is 9 bytes long (one digit, one space, seven for the operator), so position 9 is
    // its end, where the right operand is missing.
    EXPECT_EQ(record.GetErrorPos(), 9);
}

// The first run leaves a failure, a message and a token index behind; the second must clear all
// three as well as produce its own value.
TEST_F(ExampleEvaluatorTest, ARunAfterAFailureStartsAfresh) {
    EXPECT_EQ(interpreter.Evaluate("1 %%DIV%% 0").GetErrorType(), kMismatch);
    const C_Expr_Error record = interpreter.Evaluate("1 %%ADD%% 1");
    EXPECT_EQ(record.GetErrorType(), C_Expr_Error::ERR_NONE);
    EXPECT_EQ(evaluator->GetFailure(), Failure::None);
    EXPECT_EQ(evaluator->GetMessage(), "");
    EXPECT_EQ(evaluator->GetFailedToken(), -1);
    EXPECT_EQ(cexpr_example::FormatValue(evaluator->GetValue()), "2");
}

TEST_F(ExampleEvaluatorTest, AVariableOfTheWrongKindForItsPrefixFailsWhereItIsUsed) {
    // Replaces the number 3 with a text under a numeric prefix. The setter takes it without
    // complaint, and the failure appears only in the run, at the variable (token 0) rather than at
    // the comparison.
    evaluator->SetText("LVF_speed", "fast");
    const C_Expr_Error record = interpreter.Evaluate("%%LVF_speed%% %%GT%% 1");
    EXPECT_EQ(record.GetErrorType(), kMismatch);
    EXPECT_EQ(evaluator->GetFailure(), Failure::WrongKind);
    EXPECT_EQ(evaluator->GetFailedToken(), 0);
}

TEST_F(ExampleEvaluatorTest, DeepBracketsNeedNoDeepCallStack) {
    // One nested call per bracket would need 200000 frames, enough to exhaust a usual stack. The
    // text comes to about 3.6 million bytes, at 9 bytes per bracket and its space.
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "%%OBRA%% ";
    }
    text += "1 %%ADD%% 1";
    for (int i = 0; i < depth; ++i) {
        text += " %%CBRA%%";
    }
    ASSERT_EQ(interpreter.Evaluate(text).GetErrorType(), C_Expr_Error::ERR_NONE);
    EXPECT_EQ(cexpr_example::FormatValue(evaluator->GetValue()), "2");
}

// Bypasses the interpreter, which reports the same unfinished text as a syntax error. The calls
// keep the interpreter's order, Initialise, AddToken, Evaluate, and the failure names the last
// token delivered, index 1.
TEST_F(ExampleEvaluatorTest, TokensFedByHandThatEndEarlyAreIncomplete) {
    evaluator->Initialise();
    evaluator->AddToken("1", TOKEN_NUMBER, VARTYPE_NONE);
    evaluator->AddToken("ADD", TOKEN_ADD, VARTYPE_NONE);
    EXPECT_EQ(evaluator->Evaluate().GetErrorType(), kUnexpected);
    EXPECT_EQ(evaluator->GetFailure(), Failure::Incomplete);
    EXPECT_EQ(evaluator->GetFailedToken(), 1);
}

// Decimal separators that the host's locale may set must not change how numbers read or print.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ExampleNumbers, ReadAndWriteTheSameUnderAnyLocale) {
    // The new locale owns the facet and deletes it. The C++ global locale and the C locale are
    // separate settings, so the test changes both.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    const char* const german[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : german) {
        // A null result means the system lacks a locale of that name. If none of the spellings
        // exists, the C locale keeps its separator and only the C++ locale has the comma.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            break;
        }
    }
    const std::optional<double> read = cexpr_example::ParseNumber("1.5");
    const std::string written = cexpr_example::FormatNumber(2.25);
    // Both locales are restored before any check, since a failing ASSERT returns at once and would
    // leave the comma in force for later tests.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, 1.5);
    EXPECT_EQ(written, "2.25");
}

TEST(ExampleNumbers, ConvertAtTheEdgesOfTheDoubleRange) {
    const std::string huge(400, '9');
    // 400 nines exceed the largest double, about 1.8e308. Being plain digits with a non-zero whole
    // part, they read as infinity.
    EXPECT_EQ(cexpr_example::FormatNumber(*cexpr_example::ParseNumber(huge)), "inf");
    // This is 1e-401, below the smallest positive double, and with nothing but a zero before the
    // dot it reads as 0.
    EXPECT_EQ(*cexpr_example::ParseNumber("0." + std::string(400, '0') + "1"), 0.0);
    // Also too large, but the exponent means it is not a plain decimal, so it gives nothing
    // instead of infinity.
    EXPECT_FALSE(cexpr_example::ParseNumber("1e999").has_value());
    EXPECT_FALSE(cexpr_example::ParseNumber("abc").has_value());
    EXPECT_FALSE(cexpr_example::ParseNumber("1.5x").has_value());
    EXPECT_FALSE(cexpr_example::ParseNumber("").has_value());
    EXPECT_EQ(*cexpr_example::ParseNumber("-2.5"), -2.5);
    EXPECT_EQ(cexpr_example::FormatNumber(-0.0), "0");
    EXPECT_EQ(cexpr_example::FormatNumber(0.1), "0.1");
    // The scientific form has exponent -1, so the point stands before all sixteen digits and the
    // "0." layout is used.
    EXPECT_EQ(cexpr_example::FormatNumber(1.0 / 3), "0.3333333333333333");
}

} // namespace
