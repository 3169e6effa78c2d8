// The model: the banded edit distance against the plain full table, suggestions against a plain
// scan of every declared name with the same rule, the closest value, and what a copy shares.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/model.h"

#include "edit_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace cexpr_declarations;

// Fills the whole table of edit distances but keeps just two rows: prev for the first i - 1 bytes
// of a, cur for the first i. "ab" against "ba" goes from the row 0 1 2 to 1 1 1 and then 2 1 2, so
// the distance is 2.
std::size_t PlainDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> prev(b.size() + 1);
    std::vector<std::size_t> cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        prev[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three candidates are keeping or replacing a byte, dropping one of a, and
            // inserting one of b.
            cur[j] = std::min(
                {prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), prev[j] + 1, cur[j - 1] + 1});
        }
        // After the swap the finished row is prev, so the return reads prev. With an empty a the
        // loop never runs and the first row gives b.size().
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// A xorshift generator with a fixed seed, so a failing round comes back on the next run. The seed
// must not be 0, because shifts and xors keep a zero state at zero.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    // Gives 0 to n - 1; n must not be 0, since it is the divisor.
    unsigned Below(unsigned n) {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return static_cast<unsigned>(m_State % n);
    }
    // Over a small alphabet, so that close strings are common.
    std::string Word(unsigned maxLength) {
        // The + 1 makes maxLength itself possible, and length 0 too, so empty strings are tested
        // as well.
        std::string s(Below(maxLength + 1), 'a');
        for (char& c : s) {
            c = static_cast<char>('a' + Below(3));
        }
        return s;
    }

private:
    std::uint64_t m_State;
};

TEST(EditDistance, AgreesWithThePlainTableWithinItsLimit) {
    Random random(7);
    // One buffer serves every round, so a result that depended on what an earlier call left in it
    // would show up here.
    std::vector<std::size_t> rows;
    for (int round = 0; round < 20000; ++round) {
        const std::string a = random.Word(9);
        const std::string b = random.Word(9);
        const std::size_t limit = random.Below(6);
        const std::size_t plain = PlainDistance(a, b);
        const std::size_t banded = detail::BoundedDistance(a, b, limit, rows);
        // Past the limit the banded form reports just limit + 1: a plain distance of 4 under limit
        // 2 must come back as 3.
        ASSERT_EQ(banded, std::min(plain, limit + 1))
            << "a=" << a << " b=" << b << " limit=" << limit;
    }
}

TEST(EditDistance, ByteCountsNeverExceedIt) {
    Random random(5);
    for (int round = 0; round < 20000; ++round) {
        std::string a = random.Word(12);
        std::string b = random.Word(12);
        // Bytes of one class (the same low four bits) and runs past what a count holds.
        if (round % 3 == 0) {
            // 'q' is 0x71 and 'a' is 0x61, so they share a class although replacing one by the
            // other costs an edit. Such a pair may lower the bound but must not raise it.
            a += 'q';
            b += 'a';
        }
        if (round % 97 == 0) {
            // The two run lengths are drawn separately from 300 to 319, so they differ by at most
            // 19. Counts that went wrong on long runs could then exceed the small true distance.
            a += std::string(300 + random.Below(20), 'a');
            b += std::string(300 + random.Below(20), 'a');
        }
        const std::size_t bound =
            detail::CountDistance(detail::CountBytes(a), detail::CountBytes(b));
        ASSERT_LE(bound, PlainDistance(a, b)) << "a=" << a << " b=" << b;
    }
    // No low four bits are shared here (1 to 4 against 7 to 10), so the bound must reach the full
    // four replacements. A bound stuck at 0 would pass the loop above but fail this.
    EXPECT_EQ(detail::CountDistance(detail::CountBytes("abcd"), detail::CountBytes("wxyz")), 4u);
}

TEST(EditDistance, LongStringsCostTheBandOnly) {
    std::vector<std::size_t> rows;
    const std::string a(5000000, 'x');
    std::string b = a;
    // One replaced byte and one inserted byte, neither found in a, make the distance exactly 2. A
    // full table for these lengths would need about 25 million million cells.
    b[2500000] = 'y';
    b.insert(100, "z");
    EXPECT_EQ(detail::BoundedDistance(a, b, 2, rows), 2u);
    // Here 2 means "more than 1", that is limit + 1, while the call before gives 2 as the exact
    // distance.
    EXPECT_EQ(detail::BoundedDistance(a, b, 1, rows), 2u);
    // For limit 2 this allows 14 cells in all, whatever the length of the strings.
    EXPECT_LE(rows.size(), 2 * (2 * 2 + 3u));
}

// The rule of Declarations::Suggest, by a scan of every name.
std::optional<Suggestion> PlainSuggest(const std::vector<std::string>& names,
                                       const std::string& unknown) {
    const C_Expr_TokensVarType own = PrefixOf(unknown);
    std::optional<Suggestion> best;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const C_Expr_TokensVarType prefix = PrefixOf(names[i]);
        // A name of another kind is no candidate, and neither is the unknown name itself.
        if (KindOf(prefix) != KindOf(own) || names[i] == unknown) {
            continue;
        }
        // Prefix and rest are measured apart, so no edit crosses from one into the other. LVF_sped
        // against GVF_speed costs 1 + 1 = 2.
        const std::size_t prefixEdits = PlainDistance(unknown.substr(0, 4), names[i].substr(0, 4));
        const std::size_t edits =
            prefixEdits + PlainDistance(unknown.substr(4), names[i].substr(4));
        // More than two edits rule a name out unless the part after the prefix is identical; then
        // the prefix alone may differ by 3, as LVF_ and GBB_ do.
        if (edits > 2 && unknown.substr(4) != names[i].substr(4)) {
            continue;
        }
        // The strict comparison keeps the earliest declared name among equally close ones.
        if (!best || static_cast<int>(edits) < best->distance) {
            best = Suggestion{i, static_cast<int>(edits)};
        }
    }
    return best;
}

TEST(Suggest, FindsWhatAScanOfEveryNameFinds) {
    const char* const prefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};
    Random random(11);
    for (int round = 0; round < 50; ++round) {
        DeclarationsBuilder builder;
        std::vector<std::string> names;
        for (int i = 0; i < 60; ++i) {
            const std::string name = prefixes[random.Below(6)] + random.Word(6);
            // Random words repeat, so only accepted names go into the list. It then holds each
            // name once, in the order of declaration, which decides ties.
            if (builder.BeginVariable(name, PrefixOf(name))) {
                names.push_back(name);
            }
        }
        const Declarations d = builder.Finish();
        for (int q = 0; q < 100; ++q) {
            const std::string unknown = prefixes[random.Below(6)] + random.Word(7);
            SCOPED_TRACE(unknown);
            // A declared name gets no suggestion, but the plain scan would merely skip it and
            // offer a neighbour, so that case is settled first.
            const auto want = d.IsDeclared(unknown) ? std::nullopt : PlainSuggest(names, unknown);
            const auto got = d.Suggest(unknown);
            // Must stop the test on a mismatch, because want is dereferenced below whenever got
            // holds a value.
            ASSERT_EQ(got.has_value(), want.has_value());
            if (got) {
                EXPECT_EQ(d.At(got->index).Name(), names[want->index]);
                EXPECT_EQ(got->distance, want->distance);
            }
        }
    }
}

TEST(Suggest, NothingForNamesWithoutAPrefixOrDeclared) {
    DeclarationsBuilder builder;
    builder.BeginVariable("LVF_speed", VARTYPE_LVF);
    const Declarations d = builder.Finish();
    EXPECT_FALSE(d.Suggest("speed"));
    EXPECT_FALSE(d.Suggest("LVF_speed"));
    EXPECT_FALSE(d.Suggest(""));
    EXPECT_TRUE(d.Suggest("LVF_sped"));
    // The part after the prefix is identical, which would be accepted at any prefix distance, so
    // only the difference in kind can refuse it.
    EXPECT_FALSE(d.Suggest("LBT_speed")) << "text variables take no numeric name";
}

TEST(Model, ClosestValueIsTheFirstOfTheClosestWithinItsBound) {
    DeclarationsBuilder builder;
    builder.BeginVariable("LBT_m", VARTYPE_LBT);
    // The order matters: "ab" comes before "ba" and must win each tie below.
    for (const char* v : {"ab", "ba", "abcd"}) {
        builder.AddValue(v);
    }
    builder.BeginVariable("LBT_long", VARTYPE_LBT);
    builder.AddValue(std::string(40, 'x'));
    builder.BeginVariable("LBT_none", VARTYPE_LBT);
    const Declarations d = builder.Finish();
    const Variable m = *d.Find("LBT_m");
    EXPECT_EQ(d.ClosestValue(m, "aa"), "ab");
    EXPECT_EQ(d.ClosestValue(m, "bb"), "ab");
    EXPECT_EQ(d.ClosestValue(m, "bba"), "ba");
    EXPECT_EQ(d.ClosestValue(m, "abcdx"), "abcd");
    // Against an empty text the distance is the value's length: 2, 2 and 4, so the first of the
    // two short values wins.
    EXPECT_EQ(d.ClosestValue(m, ""), "ab");
    const Variable longOne = *d.Find("LBT_long");
    // Ten edits are accepted here, so values are not held to the two edits that limit names.
    EXPECT_EQ(d.ClosestValue(longOne, std::string(30, 'x')), std::string(40, 'x'));
    EXPECT_FALSE(d.ClosestValue(longOne, std::string(40, 'y')));
    EXPECT_FALSE(d.ClosestValue(*d.Find("LBT_none"), "x"));
}

TEST(Model, BuilderRefusesDuplicatesAndCopiesShareTheData) {
    DeclarationsBuilder builder;
    EXPECT_TRUE(builder.BeginVariable("LBT_a", VARTYPE_LBT));
    EXPECT_TRUE(builder.AddValue("x"));
    EXPECT_FALSE(builder.AddValue("x"));
    EXPECT_TRUE(builder.AddValue("y"));
    builder.SetDoc("first");
    // The refusal also closes LBT_a, which was open until now.
    EXPECT_FALSE(builder.BeginVariable("LBT_a", VARTYPE_LBT));
    // After a refused name, nothing is open: these go nowhere.
    builder.SetDoc("lost");
    EXPECT_FALSE(builder.AddValue("z"));
    EXPECT_TRUE(builder.BeginVariable("LBT_b", VARTYPE_LBT));
    EXPECT_TRUE(builder.AddValue("x")) << "values are per variable";
    EXPECT_TRUE(builder.IsDeclared("LBT_b"));
    builder.SetStrict(true);
    const Declarations built = builder.Finish();
    EXPECT_FALSE(builder.IsDeclared("LBT_a")) << "the builder starts over";

    Declarations copy;
    EXPECT_TRUE(copy.Empty());
    EXPECT_FALSE(copy.Strict());
    copy = built;
    // The view is taken from copy, which is moved from below; built still holds the same data, so
    // the view's name stays readable.
    const Variable a = *copy.Find("LBT_a");
    EXPECT_EQ(a.Doc(), "first");
    EXPECT_EQ(a.ValueCount(), 2u);
    EXPECT_FALSE(a.HasValue("z"));
    EXPECT_TRUE(copy.Strict());
    Declarations moved = std::move(copy);
    EXPECT_EQ(moved.Size(), 2u);
    EXPECT_EQ(a.Name(), "LBT_a") << "a view stays valid while a model holds the data";
}

TEST(Model, ManyNamesAndValuesAreFoundThroughTheirTables) {
    DeclarationsBuilder builder;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(builder.BeginVariable("LBT_v" + std::to_string(i), VARTYPE_LBT));
        // Variable i gets i % 5 values, value0 upwards, so every fifth variable has none.
        for (int k = 0; k < (i % 5); ++k) {
            ASSERT_TRUE(builder.AddValue("value" + std::to_string(k)));
        }
    }
    const Declarations d = builder.Finish();
    for (int i = 0; i < 5000; ++i) {
        const auto v = d.Find("LBT_v" + std::to_string(i));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Index(), static_cast<std::size_t>(i));
        EXPECT_EQ(v->HasValues(), i % 5 != 0);
        EXPECT_EQ(v->HasValue("value3"), i % 5 == 4);
        // Asks for the first value left out: variable 7 holds value0 and value1, so value2 must be
        // missing although other variables have it.
        EXPECT_FALSE(v->HasValue("value" + std::to_string(i % 5)));
    }
    EXPECT_FALSE(d.IsDeclared("LBT_v5000"));
}

} // namespace
