// Condition coverage against hand-worked examples. Each expression is written with the
// conditions A, B, C (%%LVF_a%% %%GT%% 0 and so on), each case as the values of a, b and c ("TF":
// a true, b false; '-' leaves the variable out, so that the evaluation fails), and each condition
// occurrence, in text order, expects what a person works out by hand: t seen true, f seen false,
// m masking MC/DC, u unique-cause MC/DC ('-' where it does not hold).
//
// SPDX-License-Identifier: MIT
#include "condition_coverage.h"

#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using cexpr_tool::ConditionCoverage;

// The shape with each word A, B or C replaced by its condition.
std::string Expand(const std::string& shape) {
    std::string text;
    std::size_t start = 0;
    while (start <= shape.size()) {
        std::size_t end = shape.find(' ', start);
        if (end == std::string::npos) {
            end = shape.size();
        }
        const std::string word = shape.substr(start, end - start);
        text += start > 0 ? " " : "";
        if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'C') {
            text += std::string("%%LVF_") + static_cast<char>(word[0] - 'A' + 'a') + "%% %%GT%% 0";
        } else {
            text += word;
        }
        start = end + 1;
    }
    return text;
}

cexpr_eval::Variables Row(const std::string& values) {
    cexpr_eval::Variables variables;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != '-') {
            variables.emplace(std::string("LVF_") + static_cast<char>('a' + i),
                              values[i] == 'T' ? 1.0 : 0.0);
        }
    }
    return variables;
}

ConditionCoverage::Report Cover(const std::string& shape, const std::vector<std::string>& rows) {
    const auto program = cexpr_eval::Compile(Expand(shape));
    EXPECT_TRUE(program) << shape;
    ConditionCoverage coverage(program->Explain());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        coverage.Add(program->Explain(Row(rows[i])), i);
    }
    return coverage.Finish();
}

std::string Summary(const ConditionCoverage::Condition& c) {
    std::string s;
    s += c.seenTrue ? 't' : '-';
    s += c.seenFalse ? 'f' : '-';
    s += c.masking.found() ? 'm' : '-';
    s += c.uniqueCause.found() ? 'u' : '-';
    return s;
}

struct Worked {
    const char* shape;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
};

TEST(ConditionCoverage, HandWorkedExamples) {
    const Worked table[] = {
        // Each condition flipped alone from TT.
        {"A %%AND%% B", {"TT", "TF", "FT"}, {"tfmu", "tfmu"}},
        // Both change together: neither is shown, and in TT neither decides an OR that the
        // other makes true.
        {"A %%OR%% B", {"TT", "FF"}, {"tf--", "tf--"}},
        {"A %%OR%% B", {"TF", "FF", "FT"}, {"tfmu", "tfmu"}},
        // The textbook four cases, one pair for each condition.
        {"%%OBRA%% A %%AND%% B %%CBRA%% %%OR%% C",
         {"TTF", "FTF", "TFF", "TFT"},
         {"tfmu", "tfmu", "tfmu"}},
        // B never decides while it is false (A is false, or C is true); C decides in FTF and FFT
        // (the AND is false in both) though B changes between them.
        {"%%OBRA%% A %%AND%% B %%CBRA%% %%OR%% C", {"TTF", "FTF", "FFT"}, {"tfmu", "tf--", "tfm-"}},
        // Without brackets AND still binds first.
        {"A %%AND%% B %%OR%% C", {"TTF", "FTF", "FFT"}, {"tfmu", "tf--", "tfm-"}},
        // The other operand of the AND stays true while B and C trade places: masking only.
        {"A %%AND%% %%OBRA%% B %%OR%% C %%CBRA%%", {"TTF", "FFT"}, {"tfm-", "tf--", "tf--"}},
        // A written twice: its two occurrences always change together, so neither has a
        // unique-cause pair, while each decides where the other AND is false.
        {"A %%AND%% B %%OR%% A %%AND%% C",
         {"TTF", "FTF", "TFT", "FFT", "TFF"},
         {"tfm-", "tfmu", "tfm-", "tfmu"}},
        {"A %%AND%% B %%OR%% A %%AND%% C",
         {"TTF", "FTF", "TFT", "FFT"},
         {"tfm-", "tf--", "tfm-", "tf--"}},
        // XOR passes every change on; A is never false.
        {"A %%XOR%% B", {"TT", "TF"}, {"t---", "tfmu"}},
        // NOT binds looser than a comparison, tighter than AND.
        {"%%NOT%% A %%AND%% B", {"TT", "FT"}, {"tfmu", "t---"}},
        {"%%NOT%% %%OBRA%% A %%OR%% B %%CBRA%%", {"FF", "TF", "FT"}, {"tfmu", "tfmu"}},
        // A decision of one condition.
        {"A", {"T", "F"}, {"tfmu"}},
        {"A", {"T", "T"}, {"t---"}},
        // A case that fails (b unknown) has no decision and takes no part: A is never false.
        {"A %%AND%% B", {"TT", "F-", "TF"}, {"t---", "tfmu"}},
    };
    for (const Worked& w : table) {
        const ConditionCoverage::Report r = Cover(w.shape, w.rows);
        ASSERT_EQ(r.conditions.size(), w.expected.size()) << w.shape;
        for (std::size_t i = 0; i < w.expected.size(); ++i) {
            EXPECT_EQ(Summary(r.conditions[i]), w.expected[i])
                << w.shape << ", condition " << i << ", cases " << ::testing::PrintToString(w.rows);
        }
    }
}

TEST(ConditionCoverage, PairsNameTheCasesThatShowThem) {
    const ConditionCoverage::Report r = Cover("A %%AND%% B", {"TT", "TT", "TF", "FT"});
    ASSERT_EQ(r.conditions.size(), 2U);
    EXPECT_EQ(r.conditions[0].uniqueCause.first, 0U);
    EXPECT_EQ(r.conditions[0].uniqueCause.second, 3U);
    EXPECT_EQ(r.conditions[1].uniqueCause.first, 0U);
    EXPECT_EQ(r.conditions[1].uniqueCause.second, 2U);
    // Masking pairs: a true, deciding case and a false, deciding one, with other decisions.
    EXPECT_EQ(r.conditions[0].masking.first, 0U);
    EXPECT_EQ(r.conditions[0].masking.second, 3U);
    EXPECT_EQ(r.cases, 4U);
    EXPECT_EQ(r.counted, 4U);
    EXPECT_TRUE(r.decisionTrue);
    EXPECT_TRUE(r.decisionFalse);
}

TEST(ConditionCoverage, ConditionsAreTheComparisonsWithTheirBytes) {
    const std::string text = Expand("%%OBRA%% A %%CBRA%% %%OR%% %%LBT_m%% %%EQU%% %%auto%%");
    const auto program = cexpr_eval::Compile(text);
    ASSERT_TRUE(program);
    ConditionCoverage coverage(program->Explain());
    coverage.Add(program->Explain({{"LVF_a", 1.0}, {"LBT_m", "manual"}}), 0);
    coverage.Add(program->Explain({{"LVF_a", 0.0}, {"LBT_m", "manual"}}), 1);
    coverage.Add(program->Explain({{"LVF_a", 0.0}, {"LBT_m", "auto"}}), 2);
    const ConditionCoverage::Report r = coverage.Finish();
    ASSERT_EQ(r.conditions.size(), 2U);
    const auto extent = [&](const ConditionCoverage::Condition& c) {
        return text.substr(static_cast<std::size_t>(c.extent.start),
                           static_cast<std::size_t>(c.extent.end - c.extent.start));
    };
    EXPECT_EQ(extent(r.conditions[0]), "%%LVF_a%% %%GT%% 0");
    EXPECT_EQ(extent(r.conditions[1]), "%%LBT_m%% %%EQU%% %%auto%%");
    EXPECT_EQ(Summary(r.conditions[0]), "tfmu");
    EXPECT_EQ(Summary(r.conditions[1]), "tfmu");
}

TEST(ConditionCoverage, AValueThatIsNotATruthValueIsNoDecision) {
    const auto program = cexpr_eval::Compile("%%LVF_a%% %%ADD%% 1");
    ASSERT_TRUE(program);
    ConditionCoverage coverage(program->Explain());
    coverage.Add(program->Explain({{"LVF_a", 1.0}}), 0);
    const ConditionCoverage::Report r = coverage.Finish();
    EXPECT_FALSE(r.decision);
    EXPECT_EQ(r.counted, 0U);
    EXPECT_TRUE(r.conditions.empty());
}

// Many conditions (more than a machine word) and many cases: each condition flipped alone from
// all true shows every one of them; nothing is quadratic in the cases.
TEST(ConditionCoverage, ManyConditionsAndCases) {
    constexpr int kConditions = 100;
    std::string text;
    for (int i = 0; i < kConditions; ++i) {
        text +=
            (i > 0 ? " %%AND%% " : "") + std::string("%%LVF_v") + std::to_string(i) + "%% %%GT%% 0";
    }
    const auto program = cexpr_eval::Compile(text);
    ASSERT_TRUE(program);
    ConditionCoverage coverage(program->Explain());
    std::vector<cexpr_eval::Value> values(kConditions, cexpr_eval::Value(1.0));
    coverage.Add(program->Explain(values), 0);
    for (int i = 0; i < kConditions; ++i) {
        values[static_cast<std::size_t>(i)] = cexpr_eval::Value(0.0);
        coverage.Add(program->Explain(values), static_cast<std::size_t>(i) + 1);
        values[static_cast<std::size_t>(i)] = cexpr_eval::Value(1.0);
    }
    for (int repeat = 0; repeat < 20000; ++repeat) {
        coverage.Add(program->Explain(values), 1000);
    }
    const ConditionCoverage::Report r = coverage.Finish();
    ASSERT_EQ(r.conditions.size(), static_cast<std::size_t>(kConditions));
    for (int i = 0; i < kConditions; ++i) {
        const ConditionCoverage::Condition& c = r.conditions[static_cast<std::size_t>(i)];
        EXPECT_EQ(Summary(c), "tfmu") << i;
        EXPECT_EQ(c.uniqueCause.first, 0U);
        EXPECT_EQ(c.uniqueCause.second, static_cast<std::size_t>(i) + 1);
    }
}

// Random sets of cases against the definitions worked out by brute force, each condition on a
// variable of its own so that the evaluator itself says what flipping one condition does: a
// unique-cause pair is two cases that differ in that condition alone and in the decision, and a
// condition determines the decision in a case when flipping it alone changes the decision.
TEST(ConditionCoverage, AgreesWithTheDefinitionsOnRandomCases) {
    const char* const shapes[] = {
        "%%OBRA%% A %%AND%% B %%CBRA%% %%OR%% %%OBRA%% C %%XOR%% %%NOT%% D %%CBRA%% %%AND%% E",
        "%%NOT%% %%OBRA%% A %%OR%% B %%AND%% C %%CBRA%% %%XOR%% D %%OR%% E",
        "A %%AND%% %%OBRA%% B %%OR%% C %%AND%% %%OBRA%% D %%OR%% E %%CBRA%% %%CBRA%%",
    };
    constexpr int kConditions = 5;
    std::mt19937 random(11);
    for (const char* shape : shapes) {
        std::string text;
        std::string expanded = shape;
        // Conditions on a to e: A to C above, D and E added here.
        for (const char* name : {"D", "E"}) {
            const std::size_t at = expanded.find(std::string(" ") + name);
            expanded.replace(at + 1, 1,
                             std::string("%%LVF_") + static_cast<char>(name[0] - 'A' + 'a') +
                                 "%% %%GT%% 0");
        }
        text = Expand(expanded);
        const auto program = cexpr_eval::Compile(text);
        ASSERT_TRUE(program) << text;
        const auto decide = [&](unsigned row) {
            std::vector<cexpr_eval::Value> values;
            for (int c = 0; c < kConditions; ++c) {
                values.emplace_back((row >> c & 1U) != 0 ? 1.0 : 0.0);
            }
            return program->Evaluate(values).value().truth();
        };
        for (int round = 0; round < 300; ++round) {
            std::vector<unsigned> rows;
            const int count = 1 + static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i) {
                rows.push_back(static_cast<unsigned>(random() % 32));
            }
            ConditionCoverage coverage(program->Explain());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::vector<cexpr_eval::Value> values;
                for (int c = 0; c < kConditions; ++c) {
                    values.emplace_back((rows[i] >> c & 1U) != 0 ? 1.0 : 0.0);
                }
                coverage.Add(program->Explain(values), i);
            }
            const ConditionCoverage::Report r = coverage.Finish();
            ASSERT_EQ(r.conditions.size(), static_cast<std::size_t>(kConditions));
            for (int c = 0; c < kConditions; ++c) {
                // The program's variables come in order of first use, which is a to e here.
                const unsigned bit = 1U << c;
                bool seenTrue = false;
                bool seenFalse = false;
                bool unique = false;
                bool masking = false;
                for (const unsigned x : rows) {
                    seenTrue = seenTrue || (x & bit) != 0;
                    seenFalse = seenFalse || (x & bit) == 0;
                    for (const unsigned y : rows) {
                        if ((x & bit) == 0 || (y & bit) != 0 || decide(x) == decide(y)) {
                            continue;
                        }
                        unique = unique || (x ^ y) == bit;
                        masking = masking ||
                                  (decide(x ^ bit) != decide(x) && decide(y ^ bit) != decide(y));
                    }
                }
                const ConditionCoverage::Condition& got = r.conditions[static_cast<std::size_t>(c)];
                const std::string where = text + ", condition " + std::to_string(c) + ", cases " +
                                          ::testing::PrintToString(rows);
                EXPECT_EQ(got.seenTrue, seenTrue) << where;
                EXPECT_EQ(got.seenFalse, seenFalse) << where;
                EXPECT_EQ(got.uniqueCause.found(), unique) << where;
                EXPECT_EQ(got.masking.found(), masking) << where;
            }
        }
    }
}

} // namespace
