// Values and the written form of numbers: the shortest form that reads back exactly, plain
// decimal from 1e-6 up to (not including) 1e21, under any locale.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>
#include <variant>
#include <vector>

namespace {

using cexpr_eval::Kind;
using cexpr_eval::Value;

// Each row is checked in both directions: the number must be written as exactly this text, and
// strtod must turn the text back into the same number. Negative zero passes although it is written
// without its sign, because -0.0 == 0.0.
TEST(Numbers, AreWrittenInTheShortestFormThatReadsBack) {
    // Rows sit on both sides of each switch of notation: 1e20 is plain and 1e21 has an exponent,
    // 1e-6 is plain and 1e-7 has an exponent. 123456789012345680000 has 17 significant digits, so
    // the zeros after them only fill the places up to the point.
    const struct {
        double number;
        const char* written;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {100000, "100000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {-1e21, "-1e+21"},
        {1.5e300, "1.5e+300"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.25e-10, "-1.25e-10"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(cexpr_eval::to_string(c.number), c.written);
        // NaN compares unequal even to itself, so reading it back could not pass an equality
        // check; the infinities are left out along with it.
        if (std::isfinite(c.number)) {
            EXPECT_EQ(std::strtod(c.written, nullptr), c.number);
        }
    }
}

// C++ streams follow the global std::locale while strtod and printf follow the C library's
// LC_NUMERIC, so both are switched to a decimal comma before the expression is read.
TEST(Numbers, ReadAndWriteTheSameUnderAnyLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it with its last copy, so there is no delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // The name of the German locale differs between systems, so the first one installed is taken.
    // If none is, setlocale returns null and changes nothing, and only the C++ locale has the
    // comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            break;
        }
    }
    const auto read = cexpr_eval::Evaluate("1.5 %%ADD%% 0.75");
    // Both locales are put back before the first assertion: a failing ASSERT returns from the test
    // at once and would leave the comma in force for the tests that follow.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(cexpr_eval::to_string(*read), "2.25");
}

TEST(Numbers, ReadAtTheEdgesOfTheDoubleRange) {
    // 400 nines lie far above the largest double, about 1.8e308, and must read as infinity, not as
    // a failure.
    const auto huge = cexpr_eval::Evaluate(std::string(400, '9'));
    // The value is 1e-401, far below the smallest positive double, about 5e-324, so it must read
    // as zero.
    const auto tiny = cexpr_eval::Evaluate("0." + std::string(400, '0') + "1");
    ASSERT_TRUE(huge && tiny);
    EXPECT_EQ(huge->number(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(tiny->number(), 0.0);
}

// Numbers of up to sixteen characters are read by a path of their own: every one must read as
// strtod reads it, the nearest double.
TEST(Numbers, ReadAsTheNearestDouble) {
    // Hand-picked edges: 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to
    // the even one, 9007199254740992. 4503599627370497.5 is also a tie and goes up to
    // 4503599627370498. Both lengths up to sixteen characters and longer ones occur.
    std::vector<std::string> texts = {"9007199254740992",
                                      "9007199254740993",
                                      "0.1",
                                      "123456789012.345",
                                      "1.",
                                      "0.000000000000001",
                                      "99999999999999999",
                                      "4503599627370497.5"};
    // A fixed seed makes every run test the same texts. It must not be zero, since the shifts and
    // xors below would then yield zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::string text;
        const std::size_t length = 1 + state % 20;
        // Ranges from 0 to length + 1. The point goes in after digit number dot, so 0 and length +
        // 1 give a whole number, length gives a trailing point as in "123.", and a text never
        // starts with a point.
        const std::size_t dot = (state >> 8) % (length + 2);
        for (std::size_t j = 0; j < length; ++j) {
            // j % 16 keeps the shift between 12 and 57, below the 64 bits of state; from the
            // seventeenth digit on, the first digits repeat.
            text += static_cast<char>('0' + (state >> (12 + 3 * (j % 16))) % 10);
            if (j + 1 == dot) {
                text += '.';
            }
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto read = cexpr_eval::Evaluate(text);
        ASSERT_TRUE(read.has_value());
        // Exact equality on purpose: a result one step away from the nearest double is a failure.
        EXPECT_EQ(read->number(), std::strtod(text.c_str(), nullptr));
    }
}

TEST(Values, HoldOneKindEach) {
    EXPECT_EQ(Value().kind(), Kind::Number);
    EXPECT_EQ(Value(3).number(), 3.0);
    EXPECT_EQ(Value(2.5f).number(), 2.5);
    // A string literal converts to bool more readily than to std::string, so this guards against a
    // literal ending up as a truth value.
    EXPECT_EQ(Value("a").kind(), Kind::Text);
    EXPECT_EQ(Value(std::string("a")), Value("a"));
    EXPECT_EQ(Value(false).kind(), Kind::Truth);
    // Values of different kinds are unequal; 1 is not taken for true.
    EXPECT_NE(Value(1), Value(true));
    EXPECT_EQ(cexpr_eval::to_string(Value(true)), "true");
    EXPECT_EQ(cexpr_eval::to_string(Value("x y")), "x y");
    EXPECT_THROW(Value(1).text(), std::bad_variant_access);
    EXPECT_STREQ(cexpr_eval::describe(Kind::Truth), "a truth value");
}

} // namespace

// The names are an interface: the tool's JSON, cases files and the bindings write them.
TEST(Failures, HaveStableSnakeCaseNames) {
    // Listed in the numeric order of the enum, because the loop uses the same i as enum value and
    // as index.
    const char* const expected[] = {"syntax",     "unknown_variable", "division_by_zero",
                                    "wrong_kind", "leftover_tokens",  "not_a_number"};
    // Must stop the test on a mismatch, or the loop could read past the end of expected.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(cexpr_eval::FailureCount));
    for (int i = 0; i < cexpr_eval::FailureCount; ++i) {
        ASSERT_NE(cexpr_eval::FailureName(static_cast<cexpr_eval::Failure>(i)), nullptr);
        EXPECT_STREQ(cexpr_eval::FailureName(static_cast<cexpr_eval::Failure>(i)), expected[i]);
    }
    // One past the last failure must give null, which lets a caller detect the end of the names.
    EXPECT_EQ(cexpr_eval::FailureName(static_cast<cexpr_eval::Failure>(cexpr_eval::FailureCount)),
              nullptr);
}

// Both lists follow the numeric order of their enums, so a role or outcome added, removed or moved
// has to be matched here.
TEST(ExplanationParts, HaveStableSnakeCaseRoleAndOutcomeNames) {
    const char* const roles[] = {"number", "text",    "variable", "operator",
                                 "not",    "bracket", "leftover"};
    const char* const outcomes[] = {"computed", "failed", "not_evaluated"};
    ASSERT_EQ(std::size(roles), static_cast<std::size_t>(cexpr_eval::RoleCount));
    ASSERT_EQ(std::size(outcomes), static_cast<std::size_t>(cexpr_eval::OutcomeCount));
    for (int i = 0; i < cexpr_eval::RoleCount; ++i) {
        ASSERT_NE(cexpr_eval::RoleName(static_cast<cexpr_eval::Role>(i)), nullptr);
        EXPECT_STREQ(cexpr_eval::RoleName(static_cast<cexpr_eval::Role>(i)), roles[i]);
    }
    for (int i = 0; i < cexpr_eval::OutcomeCount; ++i) {
        ASSERT_NE(cexpr_eval::OutcomeName(static_cast<cexpr_eval::Outcome>(i)), nullptr);
        EXPECT_STREQ(cexpr_eval::OutcomeName(static_cast<cexpr_eval::Outcome>(i)), outcomes[i]);
    }
}
