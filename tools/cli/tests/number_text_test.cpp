// How the tool reads a numeric --var value: the whole text as a number, the out-of-range cases
// as IEEE rounding decides them, and the same under a locale whose decimal separator is a comma.
//
// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <optional>
#include <string>

namespace {

using cexpr_tool::ParseNumber;

TEST(ParseNumber, ReadsTheWholeTextOrNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        std::optional<double> number;
    } cases[] = {
        {"1.5", 1.5},
        {"-2.5", -2.5},
        {"007", 7},
        {"1.", 1},
        {"3e4", 3e4},
        {"-2E+3", -2000},
        // Too small for a double: 0, with or without an exponent.
        {"1e-400", 0},
        {"-1e-400", 0},
        {"0." + std::string(400, '0') + "1", 0},
        // Digits too large read as infinity; an exponent too large reads as nothing.
        {std::string(400, '9'), inf},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1", std::nullopt},
        {"1.5.2", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNumber(c.text), c.number);
    }
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ParseNumber, ReadsTheSameUnderAnyLocale) {
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            break;
        }
    }
    const std::optional<double> read = ParseNumber("1.5");
    const std::optional<double> comma = ParseNumber("1,5");
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(read, 1.5);
    EXPECT_EQ(comma, std::nullopt);
}

} // namespace
