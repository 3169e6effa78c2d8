// The ways of supplying variables beyond the value table of evaluate_test.cpp: bindings set by
// index or by name, an empty resolver, the Variables table as a map, and the result's one variant.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cexpr_eval::Bindings;
using cexpr_eval::Failure;
using cexpr_eval::Value;

// Runs small marker expressions to check that each way of supplying variables agrees with the
// others and fails as expected. The Bindings tests compile a program, build the bindings from it,
// fill slots by index or name, and then evaluate; the rest go through the free Evaluate with a
// resolver or table, or exercise the table's own operations. MustCompile records a text that does
// not compile as a non-fatal failure and hands back the program of "1", so the calling test still
// has something to run.
cexpr_eval::Program MustCompile(const std::string& text) {
    auto program = cexpr_eval::Compile(text);
    if (!program) {
        ADD_FAILURE() << text << ": " << program.error().message;
        return *cexpr_eval::Compile("1");
    }
    return std::move(*program);
}

// LVF_speed occurs twice but takes one slot, hence a size of 2, with slots numbered by first
// appearance: speed 0, mode 1. With 3.5 and "auto", 3.5 > 3 holds and "auto" joined to 3.5 gives
// "auto3.5", so the whole is true.
TEST(Bindings, GiveWhatTheOtherFormsGive) {
    const cexpr_eval::Program program =
        MustCompile("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% "
                    "%%ADD%% %%LVF_speed%% %%EQU%% %%auto3.5%% %%CBRA%%");
    const std::string mode = "auto";
    Bindings byIndex(program);
    ASSERT_EQ(byIndex.size(), 2u);
    byIndex.SetNumber(0, 3.5);
    byIndex.SetText(1, mode);
    Bindings byName(program);
    EXPECT_TRUE(byName.SetNumber("LVF_speed", 3.5));
    EXPECT_TRUE(byName.SetText("LBT_mode", mode));
    // A name the program does not use is reported by the return value, whereas a bad index throws
    // (see MisuseThrows).
    EXPECT_FALSE(byName.SetNumber("LVF_other", 1));

    const auto fromMap = program.Evaluate({{"LVF_speed", 3.5}, {"LBT_mode", mode}});
    const auto fromIndex = program.Evaluate(byIndex);
    const auto fromName = program.Evaluate(byName);
    ASSERT_TRUE(fromMap && fromIndex && fromName);
    EXPECT_TRUE(fromMap->truth());
    EXPECT_EQ(*fromIndex, *fromMap);
    EXPECT_EQ(*fromName, *fromMap);
}

// Tokens count from 0: 1 is 0, DIV is 1, LVF_d is 2, AND is 5 and LBT_t is 6. An unset variable is
// blamed on its own token, a failed division on its operator.
TEST(Bindings, AVariableNotSetOrOfTheWrongKindFailsWhereItIsUsed) {
    const cexpr_eval::Program program =
        MustCompile("1 %%DIV%% %%LVF_d%% %%GT%% 0 %%AND%% %%LBT_t%% %%EQU%% %%x%%");
    const struct {
        std::optional<double> d;
        std::optional<const char*> t;
        // When set, d and t are ignored and each slot gets a value of the other kind.
        bool swapKinds;
        Failure failure;
        int token;
        const char* message;
    } cases[] = {
        {std::nullopt, "x", false, Failure::UnknownVariable, 2, "unknown variable LVF_d"},
        {2, std::nullopt, false, Failure::UnknownVariable, 6, "unknown variable LBT_t"},
        // The division is a step before the text's read: it fails first.
        {0, std::nullopt, false, Failure::DivisionByZero, 1, "division by zero in %%DIV%%"},
        {2, "x", true, Failure::WrongKind, 2,
         "LVF_d holds a text, but its prefix names a variable that holds a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Bindings b(program);
        if (c.swapKinds) {
            // Setting by index accepts a value of the wrong kind; the mismatch shows up only when
            // Evaluate reads the slot. Both slots are wrong here, and the error names the first
            // one read, token 2.
            b.SetText(0, "2");
            b.SetNumber(1, 1);
        } else {
            if (c.d) {
                b.SetNumber(0, *c.d);
            }
            if (c.t) {
                b.SetText(1, *c.t);
            }
        }
        const auto result = program.Evaluate(b);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().failure, c.failure);
        EXPECT_EQ(result.error().token, c.token);
        EXPECT_EQ(result.error().message, c.message);
    }
    // Set right, then unset: unknown again.
    Bindings b(program);
    b.SetNumber(0, 2);
    b.SetText(1, "x");
    EXPECT_TRUE(program.Evaluate(b).has_value());
    // Only the text slot is cleared. The number stays at 2, so setting the text again is enough
    // for 1 / 2 > 0 and "x" = "x" to hold.
    b.Unset(1);
    EXPECT_EQ(program.Evaluate(b).error().failure, Failure::UnknownVariable);
    b.SetText(1, "x");
    EXPECT_TRUE(program.Evaluate(b)->truth());
}

TEST(Bindings, HoldTextsAsViews) {
    const cexpr_eval::Program program = MustCompile("%%LBT_t%% %%ADD%% %%!%%");
    std::string text = "one";
    Bindings b(program);
    b.SetText(0, text);
    EXPECT_EQ(program.Evaluate(b)->text(), "one!");
    // The change is made in place, without another SetText, and the next evaluation sees it. The
    // string bound must therefore outlive the bindings' use, and must not reallocate while it is
    // bound.
    text[0] = 'a';
    EXPECT_EQ(program.Evaluate(b)->text(), "ane!");
}

TEST(Bindings, CopiesAndMovesKeepTheirValues) {
    // Few variables are held inside the bindings, many on the heap.
    for (const int count : {2, 40}) {
        SCOPED_TRACE(count);
        std::string text = "0";
        for (int i = 0; i < count; ++i) {
            // Builds "0 + v0 + v1 ...", so every slot contributes to the result and a value lost
            // in a copy or move changes the sum.
            text += " %%ADD%% %%LVF_v" + std::to_string(i) + "%%";
        }
        const cexpr_eval::Program program = MustCompile(text);
        Bindings original(program);
        for (int i = 0; i < count; ++i) {
            original.SetNumber(static_cast<std::size_t>(i), i + 1);
        }
        // Slot i holds i + 1, so the sum is 3 for 2 variables and 820 for 40.
        const double sum = count * (count + 1) / 2.0;
        // The copy has to come before the move, since original is not to be read afterwards.
        Bindings copy(original);
        Bindings moved(std::move(original));
        EXPECT_EQ(program.Evaluate(copy)->number(), sum);
        EXPECT_EQ(program.Evaluate(moved)->number(), sum);
        Bindings assigned(program);
        assigned = copy;
        // Slot 0 goes from 1 to 100, which raises the copy's sum by 99 (3 becomes 102). The
        // assigned bindings must keep the old sum, which shows that the two share no storage.
        copy.SetNumber(0, 100);
        EXPECT_EQ(program.Evaluate(assigned)->number(), sum);
        EXPECT_EQ(program.Evaluate(copy)->number(), sum + 99);
        assigned = std::move(copy);
        EXPECT_EQ(program.Evaluate(assigned)->number(), sum + 99);
    }
}

TEST(Bindings, MisuseThrows) {
    const cexpr_eval::Program program = MustCompile("%%LVF_a%% %%GT%% 1");
    // The same text compiled separately counts as another program: bindings belong to the program
    // they were made from, not to its text.
    const cexpr_eval::Program other = MustCompile("%%LVF_a%% %%GT%% 1");
    Bindings b(program);
    EXPECT_THROW(b.SetNumber(1, 1), std::out_of_range);
    EXPECT_THROW(b.SetText(5, "x"), std::out_of_range);
    EXPECT_THROW(b.Unset(1), std::out_of_range);
    b.SetNumber(0, 2);
    EXPECT_THROW(other.Evaluate(b), std::invalid_argument);
    // A copy of the program is the same program.
    const cexpr_eval::Program copy = program;
    EXPECT_TRUE(copy.Evaluate(b)->truth());
}

// An empty resolver is no error in itself. Evaluation fails only once a variable is looked up, so
// an expression of constants still gives its value.
TEST(Resolver, AnEmptyOneKnowsNoVariable) {
    const cexpr_eval::Resolver empty;
    const auto none = cexpr_eval::Evaluate("1 %%ADD%% 2", empty);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->number(), 3);
    const auto some = cexpr_eval::Evaluate("1 %%ADD%% %%LVF_x%%", empty);
    ASSERT_FALSE(some.has_value());
    EXPECT_EQ(some.error().failure, Failure::UnknownVariable);
    EXPECT_EQ(some.error().message, "unknown variable LVF_x (the resolver is empty)");
    // A lambda is a resolver too.
    const auto lambda = cexpr_eval::Evaluate(
        "1 %%ADD%% %%LVF_x%%", [](std::string_view) { return std::optional<Value>(2); });
    EXPECT_EQ(lambda->number(), 3);
}

TEST(Variables, BehaveAsAMapOfNames) {
    cexpr_eval::Variables v = {{"LVF_a", 1}, {"LBT_b", "x"}, {"LVF_a", 2}};
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.at("LVF_a"), Value(1)); // the first of a repeated name
    EXPECT_FALSE(v.emplace("LVF_a", 3).second);
    EXPECT_EQ(v.at("LVF_a"), Value(1));
    // The false here means that no new entry was made; the value is replaced all the same, unlike
    // with emplace.
    EXPECT_FALSE(v.insert_or_assign("LVF_a", 3).second);
    EXPECT_EQ(v.at("LVF_a"), Value(3));
    // Indexing with an absent name inserts it with the number 0, which is why the size becomes 3.
    EXPECT_EQ(v["LVF_new"], Value(0));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_THROW(v.at("LVF_none"), std::out_of_range);
    EXPECT_EQ(v.find("LVF_none"), v.end());
    EXPECT_EQ(v.find("LBT_b")->second, Value("x"));
    EXPECT_EQ(v.count("LBT_b"), 1u);
    EXPECT_EQ(v.erase("LBT_b"), 1u);
    EXPECT_EQ(v.erase("LBT_b"), 0u);
    EXPECT_FALSE(v.contains("LBT_b"));
    // Taken after LBT_b is erased and before the clear, so it holds LVF_a = 3 and LVF_new = 0.
    // Their sum of 3 below shows that clearing the source leaves the copy intact.
    const cexpr_eval::Variables copy = v;
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(cexpr_eval::Evaluate("%%LVF_a%% %%ADD%% %%LVF_new%%", copy)->number(), 3);
}

TEST(Variables, FindEveryNameAfterManyInsertionsAndErasures) {
    // Enough names for the table to grow several times and for probes to run into each other.
    cexpr_eval::Variables v;
    constexpr int kNames = 3000;
    for (int i = 0; i < kNames; ++i) {
        v.emplace("LVF_n" + std::to_string(i), i);
    }
    // Erases every third name, 1000 of 3000, so that later lookups must get past the places of
    // erased names.
    for (int i = 0; i < kNames; i += 3) {
        ASSERT_EQ(v.erase("LVF_n" + std::to_string(i)), 1u);
    }
    std::set<std::string> seen;
    for (const auto& [name, value] : v) {
        EXPECT_TRUE(seen.insert(name).second);
        // The five characters of "LVF_n" are cut off, leaving the number the name was stored with;
        // this catches a value that moved to another name.
        EXPECT_EQ(value.number(), std::stod(name.substr(5)));
    }
    // No name came up twice, so equal sizes mean that iteration reached every entry the table
    // counts.
    EXPECT_EQ(seen.size(), v.size());
    for (int i = 0; i < kNames; ++i) {
        const auto found = v.find("LVF_n" + std::to_string(i));
        if (i % 3 == 0) {
            EXPECT_EQ(found, v.end()) << i;
        } else {
            ASSERT_NE(found, v.end()) << i;
            EXPECT_EQ(found->second.number(), i);
        }
    }
}

TEST(Result, HoldsExactlyOneOfAValueAndAnError) {
    const cexpr_eval::Result<Value> value = cexpr_eval::Evaluate("1");
    const cexpr_eval::Result<Value> error = cexpr_eval::Evaluate("1 %%DIV%% 0");
    ASSERT_TRUE(value.has_value());
    ASSERT_FALSE(error.has_value());
    // Asking for the side that is not held throws the same exception type in both directions, for
    // error() as well as for value().
    EXPECT_THROW(value.error(), std::bad_optional_access);
    EXPECT_THROW(error.value(), std::bad_optional_access);
    EXPECT_EQ(value.value(), Value(1));
    EXPECT_EQ(error.error().failure, Failure::DivisionByZero);
}

} // namespace
