// The map form's lookups against the table's own find: each program evaluated from a Variables
// table gives what a resolver that looks every name up with Variables::find gives, for names
// that share their first sixteen bytes (and one that shares its whole key), missing names and names
// of another kind anywhere in the program, an empty table, tables where probes pass other names'
// slots, and programs with more variables than the evaluation keeps in its frame.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using cexpr_eval::Failure;
using cexpr_eval::Value;
using cexpr_eval::Variables;

// The map form's result, checked against the resolver's.
cexpr_eval::Result<Value> Evaluated(const std::string& text, const Variables& variables) {
    const auto program = cexpr_eval::Compile(text);
    if (!program) {
        ADD_FAILURE() << text << ": " << program.error().message;
        return program.error();
    }
    const auto byMap = program->Evaluate(variables);
    const auto byFind = program->Evaluate([&](std::string_view name) -> std::optional<Value> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    });
    EXPECT_EQ(byMap.has_value(), byFind.has_value()) << text;
    if (byMap.has_value() && byFind.has_value()) {
        EXPECT_EQ(*byMap, *byFind) << text;
    } else if (!byMap.has_value() && !byFind.has_value()) {
        EXPECT_EQ(byMap.error().failure, byFind.error().failure) << text;
        EXPECT_EQ(byMap.error().message, byFind.error().message) << text;
        EXPECT_EQ(byMap.error().token, byFind.error().token) << text;
    }
    return byMap;
}

// The table's hash (Variables::Hash), step by step: each eight bytes mixed into it, then the
// rest and the length.
std::uint64_t Mix(std::uint64_t hash) {
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return hash;
}

std::uint64_t WordAt(const std::string& name, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, 8);
    return word;
}

// A name of 32 bytes with the same hash and the same first sixteen bytes as `name` (also of 32
// bytes), and other bytes after them: bytes 16 to 23 as given, and 24 to 31 made so that the
// hashes meet.
std::string Colliding(const std::string& name, const char (&other)[9]) {
    std::uint64_t hash = 0x9e3779b97f4a7c15ull;
    for (std::size_t at = 0; at < 16; at += 8) {
        hash = Mix(hash ^ WordAt(name, at));
    }
    std::string colliding = name.substr(0, 16) + std::string(other, 8) + std::string(8, '\0');
    const std::uint64_t word =
        WordAt(name, 24) ^ Mix(hash ^ WordAt(name, 16)) ^ Mix(hash ^ WordAt(colliding, 16));
    std::memcpy(&colliding[24], &word, 8);
    return colliding;
}

// "%%A%% %%ADD%% %%B%% ..." over the names.
std::string SumOf(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "%%" : " %%ADD%% %%") + name + "%%";
    }
    return text;
}

TEST(MapForm, FindsNamesByAllTheirBytes) {
    // The first sixteen bytes of the long names are the same: "LVF_abcdefghijkl".
    const Variables variables = {{"LVF_abcdefghijkl_one", 1},   {"LVF_abcdefghijkl_two", 2},
                                 {"LVF_abcdefghijklm", 4},      {"LVF_abcdefghijklmn", 8},
                                 {"LVF_abcdefghijkl", 16},      {"LVF_a", 32},
                                 {"LBT_abcdefghijkl_text", "t"}};
    struct Case {
        const char* text;
        std::optional<double> sum; // none: unknown variable
    };
    const Case cases[] = {
        {"%%LVF_abcdefghijkl_one%% %%ADD%% %%LVF_abcdefghijkl_two%%", 3},
        {"%%LVF_abcdefghijklm%% %%ADD%% %%LVF_abcdefghijklmn%%", 12},
        {"%%LVF_abcdefghijkl%% %%ADD%% %%LVF_a%%", 48},
        // Same head and length as a name in the table, another tail.
        {"%%LVF_abcdefghijkl_one%% %%ADD%% %%LVF_abcdefghijkl_six%%", std::nullopt},
        // Same first sixteen bytes as names in the table, other lengths.
        {"%%LVF_abcdefghijklmno%% %%ADD%% 1", std::nullopt},
        {"%%LVF_ab%% %%ADD%% 1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = Evaluated(c.text, variables);
        if (c.sum) {
            ASSERT_TRUE(result.has_value()) << c.text << ": " << result.error().message;
            EXPECT_EQ(result->number(), *c.sum) << c.text;
        } else {
            ASSERT_FALSE(result.has_value()) << c.text;
            EXPECT_EQ(result.error().failure, Failure::UnknownVariable) << c.text;
        }
    }
    const auto text = Evaluated("%%LBT_abcdefghijkl_text%% %%EQU%% %%t%%", variables);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->truth());
}

TEST(MapForm, ComparesTheBytesPastTheKeyOfANameWhoseKeyIsTheSame) {
    const std::string name = "LVF_abcdefghijklmnopqrstuvwxyz01";
    const std::string other = Colliding(name, "MNOPQRST");
    ASSERT_EQ(cexpr_eval::Variables::Hash(other), cexpr_eval::Variables::Hash(name));
    ASSERT_NE(other, name);
    const std::string text = "%%" + name + "%% %%ADD%% 1";
    const auto alone = Evaluated(text, Variables{{other, 1}});
    ASSERT_FALSE(alone.has_value());
    EXPECT_EQ(alone.error().failure, Failure::UnknownVariable);
    // Either first in the probe's order.
    EXPECT_EQ(Evaluated(text, Variables{{other, 1}, {name, 2}})->number(), 3);
    EXPECT_EQ(Evaluated(text, Variables{{name, 2}, {other, 1}})->number(), 3);
}

TEST(MapForm, FailsAtTheFirstVariableThatDoesNotFitWhereverItIs) {
    const Variables variables = {{"LVF_a", 1},   {"LVF_b", 2},   {"LVF_c", 4},
                                 {"LBT_s", "s"}, {"LVF_t", "t"}, {"LVF_u", true}};
    struct Case {
        const char* text;
        Failure failure;
    };
    const Case cases[] = {
        {"%%LVF_x%% %%ADD%% %%LVF_a%% %%ADD%% %%LVF_b%%", Failure::UnknownVariable},
        {"%%LVF_a%% %%ADD%% %%LVF_x%% %%ADD%% %%LVF_b%%", Failure::UnknownVariable},
        {"%%LVF_a%% %%ADD%% %%LVF_b%% %%ADD%% %%LVF_x%%", Failure::UnknownVariable},
        {"%%LVF_a%% %%ADD%% %%LVF_t%% %%ADD%% %%LVF_x%%", Failure::WrongKind},
        {"%%LVF_a%% %%ADD%% %%LVF_x%% %%ADD%% %%LVF_t%%", Failure::UnknownVariable},
        {"%%LVF_u%% %%ADD%% %%LVF_a%%", Failure::WrongKind},
        {"%%LBT_s%% %%EQU%% %%LBT_x%%", Failure::UnknownVariable},
        // A failure before the variable that does not fit comes first.
        {"1 %%DIV%% 0 %%ADD%% %%LVF_x%%", Failure::DivisionByZero},
    };
    for (const Case& c : cases) {
        const auto result = Evaluated(c.text, variables);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error().failure, c.failure) << c.text;
    }
    const auto none = Evaluated("%%LVF_a%% %%ADD%% 1", Variables{});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().failure, Failure::UnknownVariable);
    EXPECT_EQ(Evaluated("1 %%ADD%% 2", Variables{})->number(), 3);
}

TEST(MapForm, FindsEveryVariableOfLargeProgramsInACrowdedTable) {
    // Names erased and added again leave the table with probes that pass other names' slots.
    Variables variables;
    constexpr int kNames = 2000;
    for (int i = 0; i < kNames; ++i) {
        variables.emplace("LVF_v" + std::to_string(i), i);
    }
    for (int i = 0; i < kNames; i += 2) {
        variables.erase("LVF_v" + std::to_string(i));
    }
    for (int i = 0; i < kNames; i += 4) {
        variables.emplace("LVF_v" + std::to_string(i), i);
    }
    // Around the number of variables the evaluation keeps in its frame (64), and well past it.
    for (const int count : {1, 63, 64, 65, 300}) {
        std::vector<std::string> present;
        double sum = 0;
        for (int i = 1; static_cast<int>(present.size()) < count; ++i) {
            if (i % 2 == 1 || i % 4 == 0) {
                present.push_back("LVF_v" + std::to_string(i));
                sum += i;
            }
        }
        const auto all = Evaluated(SumOf(present), variables);
        ASSERT_TRUE(all.has_value()) << count << ": " << all.error().message;
        EXPECT_EQ(all->number(), sum) << count;
        // An erased name, first and last.
        std::vector<std::string> missing = present;
        missing.back() = "LVF_v2";
        const auto last = Evaluated(SumOf(missing), variables);
        ASSERT_FALSE(last.has_value()) << count;
        EXPECT_EQ(last.error().message, "unknown variable LVF_v2");
        missing.front() = "LVF_v6";
        const auto first = Evaluated(SumOf(missing), variables);
        ASSERT_FALSE(first.has_value()) << count;
        EXPECT_EQ(first.error().message, "unknown variable LVF_v6");
    }
}

} // namespace
