// Evaluation through the public interface: a table of texts with their values, a table of
// evaluation failures with message, token and span, syntax errors with the core's record, the
// three ways of supplying variables, and what a program keeps and lists.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_eval::Compile;
using cexpr_eval::Failure;
using cexpr_eval::Kind;
using cexpr_eval::Value;

// Most tests below read this table, and their expected values rest on it: %%LVF_speed%% %%MULT%%
// %%GVF_limit%% is 3 * 2.5 = 7.5. The absences matter as well. LVF_missing, GVF_speed, LBT_speed
// and LVF_mode must stay out, because the failure rows expect them to be unknown. Names are
// matched whole, prefix included, so LVF_speed does not answer for GVF_speed.
const cexpr_eval::Variables kVariables = {
    {"LVF_speed", 3}, {"GVF_limit", 2.5},   {"LBB_flag", 1},
    {"GBB_zero", 0},  {"LBT_mode", "auto"}, {"GBT_name", "pump"},
};

// The kind is held beside the written form because the writing alone does not tell kinds apart: a
// text is written without quotes, so the text "5" and the number 5 would look the same.
struct ValueCase {
    const char* text;
    Kind kind;
    const char* value; // as to_string writes it
};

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
    {"1000000000000000000000", Kind::Number, "1e+21"},
    {"100000", Kind::Number, "100000"},
    {"0.00000015", Kind::Number, "1.5e-7"},
    {"1 %%DIV%% 3", Kind::Number, "0.3333333333333333"},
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
    {"%%abc%% %%LT%% %%abcd%%", Kind::Truth, "true"},
    {"%%\xC3\xA9%% %%GT%% %%z%%", Kind::Truth, "true"}, // bytes compare unsigned
    {"%%LBT_mode%% %%ADD%% 1 %%EQU%% %%auto1%%", Kind::Truth, "true"},
    {"%%abc%%", Kind::Text, "abc"},
    {"%%hello world%%", Kind::Text, "hello world"},
    {"%%%%", Kind::Text, ""},
    {"%%abc%% %%ADD%% %%def%%", Kind::Text, "abcdef"},
    {"%%abc%% %%ADD%% 1 %%ADD%% %%LBT_mode%%", Kind::Text, "abc1auto"},
    {"%%GBT_name%% %%ADD%% 2.50", Kind::Text, "pump2.5"},
    {"%%OBRA%% 1 %%CBRA%% %%ADD%% %%x%%", Kind::Text, "1x"},
    {"%%a%% %%ADD%% 100000 %%ADD%% 0.0000001", Kind::Text, "a1000001e-7"},
    // The number joins after its own chain: 2 * 3 first, then the join.
    {"%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 2 %%MULT%% 3", Kind::Text, "abc6"},
    {"%%LBB_flag%% %%ADD%% %%GBB_zero%%", Kind::Number, "1"},
};

TEST(Evaluate, ComputesTheValueOfEachExpression) {
    for (const ValueCase& c : kValues) {
        // The rows have no names, so the expression itself is attached to each assertion that
        // fails during this pass of the loop.
        SCOPED_TRACE(c.text);
        const cexpr_eval::Result<Value> result = cexpr_eval::Evaluate(c.text, kVariables);
        // This has to be an ASSERT, because the lines below dereference the result. It leaves the
        // whole test, so later rows do not run after such a failure. The streamed message is
        // evaluated only when the assertion fails, which is when there is an error to read.
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->kind(), c.kind);
        // Comparing the written form checks the number formatting along with the value, down to
        // the last digit: 0.1 + 0.2 must come out as 0.30000000000000004, not 0.3.
        EXPECT_EQ(cexpr_eval::to_string(*result), c.value);
    }
}

// The place of a failure is given twice, as a token index and as the bytes the span must cover.
// Storing the bytes rather than offsets keeps the rows readable and still pins both ends of the
// span.
struct FailureCase {
    const char* text;
    Failure failure;
    int token;           // index of the failed token, in text order
    const char* written; // the bytes of its span
    const char* message;
};

// Each text must compile; one refused at compile time belongs in kSyntax. The token blamed depends
// on the failure: the variable itself when it is unknown, the operator for a zero divisor or a
// wrong kind, and the first extra token for left-over ones. In 2 + 1 / 0 that is token 3, the
// division. The row "1 2 %%bad" compiles although its last word is unfinished, because reading
// stops at the 2, one token past the complete expression.
const FailureCase kFailures[] = {
    {"%%LVF_missing%% %%GT%% 1", Failure::UnknownVariable, 0, "%%LVF_missing%%",
     "unknown variable LVF_missing"},
    {"1 %%ADD%% %%GVF_speed%%", Failure::UnknownVariable, 2, "%%GVF_speed%%",
     "unknown variable GVF_speed"},
    {"%%LBT_speed%% %%EQU%% %%x%%", Failure::UnknownVariable, 0, "%%LBT_speed%%",
     "unknown variable LBT_speed"},
    {"%%LVF_mode%% %%GT%% 1", Failure::UnknownVariable, 0, "%%LVF_mode%%",
     "unknown variable LVF_mode"},
    {"1 %%DIV%% 0", Failure::DivisionByZero, 1, "%%DIV%%", "division by zero in %%DIV%%"},
    {"1 %%DIV%% %%GBB_zero%%", Failure::DivisionByZero, 1, "%%DIV%%",
     "division by zero in %%DIV%%"},
    {"1 %%MOD%% 0", Failure::DivisionByZero, 1, "%%MOD%%", "division by zero in %%MOD%%"},
    {"1 %%IDIV%% 0.5", Failure::DivisionByZero, 1, "%%IDIV%%",
     "division by zero in %%IDIV%% (the divisor 0.5 is 0 as an integer)"},
    {"2 %%ADD%% 1 %%DIV%% 0", Failure::DivisionByZero, 3, "%%DIV%%", "division by zero in %%DIV%%"},
    {"%%NOT%% %%abc%%", Failure::WrongKind, 0, "%%NOT%%",
     "%%NOT%% needs a truth value, not a text"},
    {"%%NOT%% 1", Failure::WrongKind, 0, "%%NOT%%", "%%NOT%% needs a truth value, not a number"},
    {"1 %%GT%% %%NOT%% 2", Failure::WrongKind, 2, "%%NOT%%",
     "%%NOT%% needs a truth value, not a number"},
    {"%%OBRA%% 1 %%GT%% 2 %%CBRA%% %%AND%% 3", Failure::WrongKind, 5, "%%AND%%",
     "%%AND%% needs two truth values, not a truth value and a number"},
    {"%%OBRA%% 1 %%CBRA%% %%MULT%% %%abc%%", Failure::WrongKind, 3, "%%MULT%%",
     "%%MULT%% needs two numbers, not a number and a text"},
    {"%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%GT%% 2", Failure::WrongKind, 5, "%%GT%%",
     "%%GT%% needs two numbers or two texts, not a text and a number"},
    {"1 %%GT%% 2 %%AND%% 3", Failure::WrongKind, 3, "%%AND%%",
     "%%AND%% needs two truth values, not a truth value and a number"},
    // Left to right: the first comparison gives a truth value, which the second cannot take.
    {"%%abc%% %%EQU%% %%def%% %%EQU%% %%ghi%%", Failure::WrongKind, 3, "%%EQU%%",
     "%%EQU%% needs two numbers or two texts, not a truth value and a text"},
    // A failure known from the kinds still comes after the steps computed before it.
    {"%%LVF_missing%% %%ADD%% 1 %%GT%% 2 %%AND%% 3", Failure::UnknownVariable, 0, "%%LVF_missing%%",
     "unknown variable LVF_missing"},
    {"%%LVF_speed%% %%GT%% 2 %%AND%% %%LVF_missing%%", Failure::UnknownVariable, 4,
     "%%LVF_missing%%", "unknown variable LVF_missing"},
    {"%%LVF_speed%% %%GT%% 2 %%AND%% %%LVF_speed%%", Failure::WrongKind, 3, "%%AND%%",
     "%%AND%% needs two truth values, not a truth value and a number"},
    {"1 2", Failure::LeftoverTokens, 1, "2",
     "the expression is complete before 2; the tokens from there on were not evaluated"},
    {"1 2 %%bad", Failure::LeftoverTokens, 1, "2",
     "the expression is complete before 2; the tokens from there on were not evaluated"},
    {"%%LVF_speed%% %%LVF_missing%%", Failure::LeftoverTokens, 1, "%%LVF_missing%%",
     "the expression is complete before %%LVF_missing%%; the tokens from there on were not "
     "evaluated"},
    {"1 %%NOT%%", Failure::LeftoverTokens, 1, "%%NOT%%",
     "the expression is complete before %%NOT%%; the tokens from there on were not evaluated"},
    {"%%OBRA%% 1 %%CBRA%% %%CBRA%%", Failure::LeftoverTokens, 3, "%%CBRA%%",
     "the expression is complete before %%CBRA%%, which closes no bracket; the tokens from "
     "there on were not evaluated"},
    // The pending division applies only when the next operator of its level or looser comes.
    {"1 %%DIV%% 0 2", Failure::LeftoverTokens, 3, "2",
     "the expression is complete before 2; the tokens from there on were not evaluated"},
    {"1 %%DIV%% 0 %%ADD%% 1 2", Failure::DivisionByZero, 1, "%%DIV%%",
     "division by zero in %%DIV%%"},
    {"%%LVF_missing%% 2", Failure::UnknownVariable, 0, "%%LVF_missing%%",
     "unknown variable LVF_missing"},
    // ADD and SUB group from the left: the text joined with 1 is then an operand of SUB.
    {"%%OBRA%% %%abc%% %%CBRA%% %%ADD%% 1 %%SUB%% 1", Failure::WrongKind, 5, "%%SUB%%",
     "%%SUB%% needs two numbers, not a text and a number"},
    {"%%LBT_mode%% %%EQU%% %%LBT_mode%% %%GT%% %%x%%", Failure::WrongKind, 3, "%%GT%%",
     "%%GT%% needs two numbers or two texts, not a truth value and a text"},
};

TEST(Evaluate, ReportsEachFailureWithItsTokenAndSpan) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        // Compiling and evaluating are separate steps here, so that a row refused by the compiler
        // is told apart from one that fails in evaluation. Left-over tokens count as the second
        // sort: the program exists, and its evaluation reports them.
        const cexpr_eval::Result<cexpr_eval::Program> program = Compile(text);
        ASSERT_TRUE(program.has_value()) << program.error().message;
        const cexpr_eval::Result<Value> result = program->Evaluate(kVariables);
        ASSERT_FALSE(result.has_value()) << cexpr_eval::to_string(*result);
        const cexpr_eval::Error& e = result.error();
        EXPECT_EQ(e.failure, c.failure);
        EXPECT_EQ(e.token, c.token);
        EXPECT_EQ(e.message, c.message);
        // Evaluation failures reuse the core's error codes, and only two of them: left-over tokens
        // give the unexpected-token code, and the other failures in the table share the
        // type-mismatch code. A caller who needs to tell those apart has to look at the failure
        // field.
        EXPECT_EQ(e.code, c.failure == Failure::LeftoverTokens ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                                               : C_Expr_Error::ERR_TYPE_MISMATCH);
        // Position is filled in for syntax errors alone, as kSyntax shows. For a failure in
        // evaluation it stays -1, and the place is found through token and span.
        EXPECT_EQ(e.position, -1);
        // A negative start would turn into a huge unsigned offset in substr below, which would
        // then throw, so the test stops here instead.
        ASSERT_GE(e.span.start, 0);
        // The end of a span is exclusive, so the difference is its length. In "1 %%DIV%% 0" the
        // failed token covers bytes 2 to 9, and the 7 bytes from 2 are %%DIV%%.
        EXPECT_EQ(text.substr(e.span.start, e.span.end - e.span.start), c.written);
    }
}

// One rule for every token after a complete expression: the operators still pending when it comes
// are not applied, whatever the token; steps taken before it (an operator applied when a looser
// one came, or by a closing bracket, and every variable read) still fail first.
TEST(Evaluate, ALeftoverTokenAppliesNoPendingOperator) {
    // Pairs of rows differ only in what forces the division. In "1 %%DIV%% 0 %%CBRA%%" nothing
    // has, so the stray bracket at token 3 is reported. With an opening bracket in front, the
    // first closing bracket applies the division, and token 2 fails before the second closing
    // bracket matters. %%NOT%% waits in the same way: "%%NOT%% 1 2" reports the 2, not the wrong
    // kind of operand.
    const struct {
        const char* text;
        Failure failure;
        int token;
    } cases[] = {
        {"1 %%DIV%% 0 2", Failure::LeftoverTokens, 3},
        {"1 %%DIV%% 0 %%CBRA%%", Failure::LeftoverTokens, 3},
        {"1 %%DIV%% 0 %%OBRA%%", Failure::LeftoverTokens, 3},
        {"1 %%DIV%% 0 %%NOT%%", Failure::LeftoverTokens, 3},
        {"1 %%DIV%% 0 %%LVF_speed%%", Failure::LeftoverTokens, 3},
        {"1 %%DIV%% 0 %%abc%%", Failure::LeftoverTokens, 3},
        {"%%NOT%% 1 %%CBRA%%", Failure::LeftoverTokens, 2},
        {"%%NOT%% 1 2", Failure::LeftoverTokens, 2},
        {"%%NOT%% %%abc%% %%CBRA%%", Failure::LeftoverTokens, 2},
        {"1 %%GT%% 0 %%AND%% %%NOT%% 1 %%CBRA%%", Failure::LeftoverTokens, 6},
        // The bracket's own subtraction is taken when it closes; the division waits, and stays.
        {"2 %%DIV%% %%OBRA%% 1 %%SUB%% 1 %%CBRA%% %%CBRA%%", Failure::LeftoverTokens, 7},
        // Taken before the left-over token.
        {"1 %%DIV%% 0 %%ADD%% 1 %%CBRA%%", Failure::DivisionByZero, 1},
        {"%%OBRA%% 1 %%DIV%% 0 %%CBRA%% %%CBRA%%", Failure::DivisionByZero, 2},
        {"2 %%ADD%% %%OBRA%% 1 %%DIV%% 0 %%CBRA%% 3", Failure::DivisionByZero, 4},
        {"%%LVF_missing%% %%ADD%% 1 %%CBRA%%", Failure::UnknownVariable, 0},
        {"1 %%ADD%% %%LVF_missing%% %%MULT%% 2 3", Failure::UnknownVariable, 2},
        {"%%OBRA%% %%NOT%% 1 %%CBRA%% %%CBRA%%", Failure::WrongKind, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const cexpr_eval::Result<Value> result = cexpr_eval::Evaluate(c.text, kVariables);
        ASSERT_FALSE(result.has_value());
        // Only the failure and its token are compared here; the wording of the messages is covered
        // by kFailures.
        EXPECT_EQ(result.error().failure, c.failure);
        EXPECT_EQ(result.error().token, c.token);
    }
}

// Start and end are byte offsets with the end exclusive. Where the text ends too early there are
// no bytes to point at, so the span is empty and both ends equal the text's length.
struct SyntaxCase {
    const char* text;
    C_Expr_Error::C_Expr_ErrorType code;
    // What this offset marks depends on the error. If a whole token is refused, it is the end of
    // that token: 17 for the %%abc%% at bytes 10 to 17. If a word or number is malformed, it is
    // the start: 2 for the abc in "1 abc".
    int position;
    // This is -1 when no complete token is to blame, either because the text ended or because the
    // word or number could not be read as a token.
    int token;
    int spanStart;
    int spanEnd;
    const char* message;
};

// "2 1.2.3" is a syntax error although 2 alone is complete: the token right after a complete
// expression is still read, and this one is malformed. "1 %%ADD%% %%abc%%" is refused because a
// sum begun with a bare number takes no text, while kValues shows that the same join works once
// the number stands in brackets.
const SyntaxCase kSyntax[] = {
    {"%%OBRA%% 1", C_Expr_Error::ERR_CBRA_EXPECTED, 10, -1, 10, 10,
     "a closing bracket %%CBRA%% was expected before the end of the text"},
    {"%%OBRA%% 1 2", C_Expr_Error::ERR_CBRA_EXPECTED, 12, 2, 11, 12,
     "a closing bracket %%CBRA%% was expected"},
    {"1 %%ADD%% %%abc%%", C_Expr_Error::ERR_TYPE_MISMATCH, 17, 2, 10, 17,
     "an operand or operator of the wrong kind for its place (such as a text where a number is "
     "needed)"},
    {"", C_Expr_Error::ERR_UNEXPECTED_TOKEN, 0, -1, 0, 0,
     "the text ends where an operand was expected"},
    {"%%OBRA%% %%CBRA%%", C_Expr_Error::ERR_UNEXPECTED_TOKEN, 17, 1, 9, 17,
     "this token can neither start nor continue an operand here"},
    {"1 abc", C_Expr_Error::ERR_WORD_DELIMITER, 2, -1, 2, 5,
     "a word must begin with the %% delimiter"},
    {" %%ADD", C_Expr_Error::ERR_WORD_DELIMITER, 1, -1, 1, 6,
     "this word lacks its closing %% delimiter"},
    {"2 1.2.3", C_Expr_Error::ERR_NUMBER_FORMAT, 2, -1, 2, 7, "a number may hold only one dot"},
};

// A refused text gives no program at all, so these errors are read from Compile and need no
// variables.
TEST(Compile, ASyntaxErrorCarriesTheCoresRecordMessageAndSpan) {
    for (const SyntaxCase& c : kSyntax) {
        SCOPED_TRACE(c.text);
        const cexpr_eval::Result<cexpr_eval::Program> program = Compile(c.text);
        ASSERT_FALSE(program.has_value());
        const cexpr_eval::Error& e = program.error();
        EXPECT_EQ(e.failure, Failure::Syntax);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.position, c.position);
        EXPECT_EQ(e.token, c.token);
        EXPECT_EQ(e.span.start, c.spanStart);
        EXPECT_EQ(e.span.end, c.spanEnd);
        EXPECT_EQ(e.message, c.message);
        // The one-call form gives the same failure.
        const cexpr_eval::Result<Value> value = cexpr_eval::Evaluate(c.text);
        // The call above passes no variables, which is enough because the syntax error comes
        // before any evaluation.
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().code, c.code);
        EXPECT_EQ(value.error().message, c.message);
    }
}

TEST(Evaluate, AVariableMustHoldTheKindItsPrefixNames) {
    struct Case {
        const char* text;
        Value value;
        const char* message;
        // The variable is the first token in most rows, so the index defaults to 0. The last row,
        // where it follows 1 and %%LT%%, sets 2.
        int token = 0;
    };
    const Case cases[] = {
        {"%%LVF_x%% %%GT%% 1", Value("fast"),
         "LVF_x holds a text, but its prefix names a variable that holds a number"},
        {"%%GBB_x%% %%GT%% 1", Value(true),
         "GBB_x holds a truth value, but its prefix names a variable that holds a number"},
        {"%%LBT_x%% %%EQU%% %%a%%", Value(1),
         "LBT_x holds a number, but its prefix names a variable that holds a text"},
        {"%%LVF_x%% %%LT%% %%LVF_x%%", Value("slow"),
         "LVF_x holds a text, but its prefix names a variable that holds a number"},
        {"1 %%LT%% %%LVF_x%%", Value("slow"),
         "LVF_x holds a text, but its prefix names a variable that holds a number", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        // The variable's name is cut out of the expression so that the two cannot drift apart. In
        // "%%LVF_x%% ..." the search finds the underscore at 5; three back is 2, and five
        // characters from there are LVF_x. A new row must therefore use a three-letter prefix
        // followed by _x, or the search finds nothing and substr throws.
        const std::string name = text.substr(text.find("_x%%") - 3, 5);
        const cexpr_eval::Result<Value> result = cexpr_eval::Evaluate(c.text, {{name, c.value}});
        ASSERT_FALSE(result.has_value());
        // The name is found here but its value does not fit, so the failure is WrongKind.
        // UnknownVariable is kept for names with no value.
        EXPECT_EQ(result.error().failure, Failure::WrongKind);
        EXPECT_EQ(result.error().token, c.token);
        EXPECT_EQ(result.error().message, c.message);
    }
}

TEST(Evaluate, ANaNResultIsAFailure) {
    // A number of 400 nines is beyond the largest double, about 1.8e308, so it is read as
    // infinity. The last check of this test confirms that.
    const std::string inf = std::string(400, '9');
    // The rows own their texts, since these are joined at run time from the long number. Infinity
    // minus infinity and zero times infinity are both NaN, and each is blamed on its operator. In
    // the last row the bracketed NaN is not yet a failure; joining it to a text is, so the token
    // is 5, the %%ADD%%, and not 2, the %%SUB%%.
    const struct {
        std::string text;
        int token;
    } cases[] = {
        {inf + " %%SUB%% " + inf, 1},
        {"0 %%MULT%% " + inf, 1},
        {"%%LVF_nan%%", 0},
        {"%%a%% %%ADD%% %%LVF_nan%%", 1},
        {"%%OBRA%% " + inf + " %%SUB%% " + inf + " %%CBRA%% %%ADD%% %%a%%", 5},
    };
    const cexpr_eval::Variables nan = {{"LVF_nan", std::nan("")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const cexpr_eval::Result<Value> result = cexpr_eval::Evaluate(c.text, nan);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().failure, Failure::NotANumber);
        EXPECT_EQ(result.error().token, c.token);
    }
    // A NaN compared is an ordinary comparison, and the infinities are numbers.
    const cexpr_eval::Result<Value> compared =
        cexpr_eval::Evaluate(inf + " %%SUB%% " + inf + " %%DIFF%% 1");
    ASSERT_TRUE(compared.has_value());
    // NaN differs from every number, so %%DIFF%% is true. The final result is a truth value, and
    // the NaN inside it is no reason to fail.
    EXPECT_TRUE(compared->truth());
    EXPECT_EQ(cexpr_eval::to_string(*cexpr_eval::Evaluate(inf)), "inf");
}

TEST(Program, TheThreeWaysOfSupplyingVariablesAgree) {
    // With the shared variables this reads 3 * 2 > 2.5, auto equals auto, and 3 < 10, so all three
    // conditions hold and each variable is needed. LVF_speed is used twice on purpose: the listing
    // and the resolver treat the repeat differently.
    const auto program =
        Compile("%%LVF_speed%% %%MULT%% 2 %%GT%% %%GVF_limit%% %%AND%% %%LBT_mode%% %%EQU%% "
                "%%auto%% %%AND%% %%LVF_speed%% %%LT%% 10");
    ASSERT_TRUE(program.has_value());
    // Four uses make three entries, since a repeated name is listed once, at its first use. This
    // order also gives the positions for the list form of Evaluate below.
    ASSERT_EQ(program->Variables().size(), 3u);
    EXPECT_EQ(program->Variables()[0].name, "LVF_speed");
    EXPECT_EQ(program->Variables()[0].kind, Kind::Number);
    EXPECT_EQ(program->Variables()[1].name, "GVF_limit");
    EXPECT_EQ(program->Variables()[2].name, "LBT_mode");
    EXPECT_EQ(program->Variables()[2].kind, Kind::Text);

    const auto fromMap = program->Evaluate(kVariables);
    std::vector<std::string> asked;
    const auto fromResolver =
        program->Evaluate(cexpr_eval::Resolver([&](std::string_view name) -> std::optional<Value> {
            // The name arrives as a view, and the vector stores a string of its own, so the record
            // does not depend on how long that view stays valid.
            asked.emplace_back(name);
            const auto found = kVariables.find(name);
            if (found == kVariables.end()) {
                // An empty optional is how a resolver says that it does not know a name. The three
                // names asked for here are all in the table, so this branch is only a guard before
                // the dereference.
                return std::nullopt;
            }
            return found->second;
        }));
    // Values are matched by position, not by name: 3 for LVF_speed, 2.5 for GVF_limit, "auto" for
    // LBT_mode. The second use of LVF_speed takes no further entry.
    const auto fromList = program->Evaluate(std::vector<Value>{3, 2.5, "auto"});
    ASSERT_TRUE(fromMap && fromResolver && fromList);
    EXPECT_TRUE(fromMap->truth());
    EXPECT_EQ(*fromMap, *fromResolver);
    EXPECT_EQ(*fromMap, *fromList);
    // The resolver is asked at each use, in the order of evaluation.
    EXPECT_EQ(asked, (std::vector<std::string>{"LVF_speed", "GVF_limit", "LBT_mode", "LVF_speed"}));

    // A list that is too short is not refused up front. The first condition is computed from the
    // two values given, and the failure comes when LBT_mode, at position 2, is read.
    const auto shortList = program->Evaluate(std::vector<Value>{3, 2.5});
    ASSERT_FALSE(shortList.has_value());
    EXPECT_EQ(shortList.error().failure, Failure::UnknownVariable);
    EXPECT_EQ(shortList.error().message, "unknown variable LBT_mode");
}

TEST(Program, VariablesListsTheExpressionsOwnInOrderOfFirstUse) {
    // An empty list of names has two meanings here: the expression uses no variables, or the text
    // does not compile at all.
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"1 %%GT%% 2", {}},
        {"%%LVF_b%% %%ADD%% %%LVF_a%% %%ADD%% %%LVF_b%% %%GT%% 1", {"LVF_b", "LVF_a"}},
        // Past a failure known from the kinds, still the text's variables.
        {"%%NOT%% %%LVF_a%% %%GT%% %%LVF_b%%", {"LVF_a", "LVF_b"}},
        {"%%NOT%% 1 %%AND%% %%LVF_a%%", {}},
        // Not the token read past the end.
        {"%%LVF_a%% %%LVF_b%%", {"LVF_a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto program = Compile(c.text);
        // A refused text is accepted only for a row that expects no names; a row that lists some
        // fails at the check inside.
        if (!program) {
            // "%%NOT%% 1 %%AND%% ..." is refused by the core.
            EXPECT_TRUE(c.names.empty());
            continue;
        }
        // Comparing the whole list checks order and repeats together: b + a + b must give LVF_b,
        // LVF_a, with nothing after them.
        std::vector<std::string> names;
        for (const cexpr_eval::Variable& v : program->Variables()) {
            names.push_back(v.name);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(Program, AResolversExceptionPassesThroughAndLeavesTheProgramUsable) {
    const auto program = Compile("%%GBT_name%% %%ADD%% %%x%% %%ADD%% %%LVF_speed%%");
    ASSERT_TRUE(program.has_value());
    // The count runs on across both evaluations. The first asks for GBT_name and then LVF_speed,
    // and throws on that second call; the next evaluation makes calls 3 and 4, which succeed with
    // the same resolver.
    int calls = 0;
    const cexpr_eval::Resolver throwing = [&](std::string_view name) -> std::optional<Value> {
        if (++calls == 2) {
            throw std::runtime_error("store offline");
        }
        // The iterator is dereferenced without a check because the expression asks only for
        // GBT_name and LVF_speed, and both are in the table. A variable added to the expression
        // must be added there too.
        return kVariables.find(name)->second;
    };
    // The exception strikes in the middle of the work, after GBT_name has been read. The
    // evaluation that follows must start afresh and give "pumpx3", with nothing carried over from
    // the broken one.
    EXPECT_THROW(program->Evaluate(throwing), std::runtime_error);
    const auto again = program->Evaluate(throwing);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text(), "pumpx3");
}

TEST(Program, HoldsNoReferenceToItsTextAndCopiesShareIt) {
    std::string text = "%%LBT_mode%% %%ADD%% %%-%% %%ADD%% %%LVF_speed%%";
    auto program = Compile(text);
    ASSERT_TRUE(program.has_value());
    // The new contents have the same length, so the string has no need of a new buffer and the old
    // bytes are overwritten in place. A program that still pointed into them would read x
    // characters.
    text.assign(text.size(), 'x');
    const cexpr_eval::Program copy = *program;
    // Replacing the program the copy was made from shows that the copy does not depend on it: it
    // must still evaluate and list its variables.
    program = Compile("1");
    const auto result = copy.Evaluate(kVariables);
    ASSERT_TRUE(result.has_value());
    // The dash comes from a literal in the overwritten text and the other two pieces from
    // variables, so this result needs both the kept literal and the kept names.
    EXPECT_EQ(result->text(), "auto-3");
    EXPECT_EQ(copy.Variables()[0].name, "LBT_mode");
}

TEST(Program, AJoinedTextOutlivesTheStackOfTheEvaluation) {
    // Long enough to leave the small-string buffer, joined many times.
    const std::string word(40, 'w');
    std::string text = "%%" + word + "%%";
    // Each pass adds two joins, so the text grows 100 times, through lengths from 40 to 330
    // characters.
    for (int i = 0; i < 50; ++i) {
        text += " %%ADD%% %%LBT_mode%% %%ADD%% " + std::to_string(i);
    }
    text += " %%EQU%% %%LBT_long%%";
    // The expected text is built apart from the library, in the same order as the expression: 40
    // letters, then auto0, auto1 and so on up to auto49.
    std::string expected = word;
    for (int i = 0; i < 50; ++i) {
        expected += "auto" + std::to_string(i);
    }
    // The shared table is const and serves the other tests, so the long text goes into a copy.
    cexpr_eval::Variables variables = kVariables;
    variables["LBT_long"] = expected;
    const auto result = cexpr_eval::Evaluate(text, variables);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // %%ADD%% binds tighter than %%EQU%%, so the whole chain of joins is the left operand. One
    // wrong byte anywhere in it would make the comparison false.
    EXPECT_TRUE(result->truth());
}

} // namespace
