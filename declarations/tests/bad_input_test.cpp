// Declarations files that are hostile or merely huge: a million nested brackets (on a thread with
// a 256 KiB stack, so that any recursion on the nesting crashes the test), a million names,
// a hundred thousand problems on as many lines (placed in one pass), bytes that are not JSON.
// Each gives its one clear diagnostic, or loads, and nothing hangs.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace {

using namespace cexpr_declarations;

// Builds each input in memory, passes it to FromJsonText and checks the diagnostics together with
// what is still declared. The nesting tests go through LoadOnSmallStack, which has RunOnSmallStack
// do the load on a thread of its own and hands the result back once that thread is joined. The
// tests with a million names and with a huge name also run CheckText on the loaded declarations,
// so that lookup and suggestions meet the same sizes.
constexpr std::size_t kDepth = 1000000;
// Spread over 1,000,000 levels, 262,144 bytes leave about a quarter of a byte per level, so no
// stack frame per bracket could fit.
constexpr std::size_t kSmallStack = 256 * 1024;

// The ASSERT macros need a function returning void and return from this one alone, so a caller
// gets its result through a captured reference.
void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // POSIX refuses a size below PTHREAD_STACK_MIN; unchecked, the work would then run on a
    // default stack, where a recursion might go unnoticed.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // The thread argument is a plain void*, so the const is cast away here and put back in entry
    // before the call.
    ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&work)), 0);
    // The work and what it captured live on the callers' stacks, so the thread must end before
    // this function returns.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

LoadResult LoadOnSmallStack(const std::string& json) {
    LoadResult r;
    RunOnSmallStack([&] { r = FromJsonText(json, "deep.json"); });
    return r;
}

TEST(BadInput, DeepNestingInAnUnknownKeyIsSkipped) {
    const std::string json = "{\"variables\": {\"LVF_a\": {}}, \"x\": " + std::string(kDepth, '[') +
                             std::string(kDepth, ']') + "}";
    const LoadResult r = LoadOnSmallStack(json);
    // The brackets balance, so the unknown key is the one problem and LVF_a stays declared.
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].code, Code::UnknownKey);
    ASSERT_TRUE(r.declarations);
    EXPECT_TRUE(r.declarations->IsDeclared("LVF_a"));
}

TEST(BadInput, DeepObjectsWhereADocShouldBeAreOneError) {
    std::string json = "{\"variables\": {\"LVF_a\": {\"doc\": ";
    for (std::size_t i = 0; i < kDepth; ++i) {
        json += "{\"a\":";
    }
    json += "1" + std::string(kDepth, '}') + "}, \"LVF_b\": {}}}";
    const LoadResult r = LoadOnSmallStack(json);
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].code, Code::BadDoc);
    ASSERT_TRUE(r.declarations);
    // The bad doc costs LVF_a its doc but not its declaration, and reading goes on after the
    // nested value to LVF_b.
    EXPECT_EQ(r.declarations->Size(), 2u);
}

TEST(BadInput, DeepBracketsThatNeverCloseAreOneError) {
    // An array at the top level settles the answer, so the missing closing brackets add no
    // NotJson.
    const LoadResult top = LoadOnSmallStack(std::string(kDepth, '['));
    ASSERT_EQ(top.diagnostics.size(), 1u);
    EXPECT_EQ(top.diagnostics[0].code, Code::NotAnObject);
    EXPECT_FALSE(top.declarations);

    const LoadResult inner =
        LoadOnSmallStack("{\"variables\": {}, \"x\": " + std::string(kDepth, '['));
    ASSERT_EQ(inner.diagnostics.size(), 2u);
    EXPECT_EQ(inner.diagnostics[0].code, Code::UnknownKey);
    EXPECT_EQ(inner.diagnostics[1].code, Code::NotJson);
    // The text before the brackets takes 23 bytes, so the error stands at the end of the input.
    EXPECT_EQ(inner.diagnostics[1].start.offset, 23 + kDepth);
    EXPECT_FALSE(inner.declarations);
}

TEST(BadInput, AMillionNamesLoad) {
    constexpr std::size_t kNames = 1000000;
    std::string json = "{\"variables\": {";
    for (std::size_t i = 0; i < kNames; ++i) {
        json += (i > 0 ? ",\n\"" : "\"");
        // Even numbers get LVF_ and odd ones LBT_, so LVF_v0 and LBT_v999999 exist while LVF_v1
        // does not.
        json += i % 2 == 0 ? "LVF_v" : "LBT_v";
        json += std::to_string(i);
        json += i % 2 == 0 ? "\": {\"doc\": \"d\"}" : "\": {\"values\": [\"a\", \"b\"]}";
    }
    json += "}}";
    const LoadResult r = FromJsonText(json, "huge.json");
    EXPECT_TRUE(r.diagnostics.empty());
    ASSERT_TRUE(r.declarations);
    const Declarations& d = *r.declarations;
    EXPECT_EQ(d.Size(), kNames);
    EXPECT_TRUE(d.IsDeclared("LVF_v0"));
    EXPECT_TRUE(d.Find("LBT_v999999")->HasValue("b"));
    EXPECT_FALSE(d.IsDeclared("LVF_v1"));
    // The checker and the suggestions work over all of them.
    const std::vector<Diagnostic> found =
        CheckText("%%LVF_v1%% %%GT%% %%LVF_v123456%% %%AND%% %%LBT_v77%% %%EQU%% %%c%%", d);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].code, Code::UnknownVariable);
    // LVF_v0, LVF_v2 and LVF_v10 are each one edit away from LVF_v1; the first declared is
    // expected.
    EXPECT_EQ(found[0].replacement, "%%LVF_v0%%");
    EXPECT_EQ(found[1].code, Code::UnknownValue);
}

TEST(BadInput, ManyProblemsArePlacedInOnePass) {
    constexpr std::size_t kNames = 100000;
    std::string json = "{\"variables\": {";
    for (std::size_t i = 0; i < kNames; ++i) {
        json += "\n\"v" + std::to_string(i) + "\": {},";
    }
    json += "\n\"LVF_ok\": {}}}";
    const LoadResult r = FromJsonText(json, "many.json");
    ASSERT_EQ(r.diagnostics.size(), kNames);
    EXPECT_EQ(r.diagnostics.back().code, Code::BadName);
    EXPECT_EQ(r.diagnostics.back().start.line, static_cast<int>(kNames) + 1);
    EXPECT_EQ(r.diagnostics.back().start.column, 1);
    ASSERT_TRUE(r.declarations);
    EXPECT_EQ(r.declarations->Size(), 1u);
}

TEST(BadInput, BytesThatAreNotJsonAreOneError) {
    std::string everyByte;
    for (int b = 255; b >= 0; --b) {
        everyByte += static_cast<char>(b);
    }
    // The strings with a zero byte are given a length, since a plain literal would end there.
    // 1e99999999999 follows the JSON grammar but is too large for a double, and is expected as
    // NotJson too.
    const std::string cases[] = {
        everyByte,
        std::string("{\"variables\": {\"LVF_a\0\": {}}}", 28),
        std::string("\0", 1),
        "{\"variables\": {\"LVF_a\": {\"doc\": \"\xC0\xAF\"}}}",
        "{\"variables\": {\"LVF_a\": {\"doc\": \"\xED\xA0\x80\"}}}",
        "{\"variables\": {\"LVF_a\": {\"doc\": \"\\uD800\"}}}",
        "{\"variables\": {\"LVF_a\": {\"doc\": \"" + std::string(1000000, 'x') + "\xFF\"}}}",
        "{\"variables\": {\"LVF_a\": 1e99999999999}}",
        "{\"variables\": {\"LVF_a\": -}}",
    };
    for (const std::string& json : cases) {
        const LoadResult r = FromJsonText(json, "bytes.json");
        ASSERT_EQ(r.diagnostics.size(), 1u) << json.substr(0, 60);
        EXPECT_EQ(r.diagnostics[0].code, Code::NotJson) << json.substr(0, 60);
        EXPECT_FALSE(r.declarations);
        // The message stays short whatever the parser had read.
        EXPECT_LT(r.diagnostics[0].message.size(), 200u) << r.diagnostics[0].message;
    }
}

TEST(BadInput, AHugeNameLoadsAndIsFound) {
    const std::string name = "LVF_" + std::string(10000000, 'n');
    const LoadResult r = FromJsonText("{\"variables\": {\"" + name + "\": {}}}", "long.json");
    EXPECT_TRUE(r.diagnostics.empty());
    ASSERT_TRUE(r.declarations);
    EXPECT_TRUE(r.declarations->IsDeclared(name));
    EXPECT_TRUE(CheckText("%%" + name + "%% %%GT%% 1", *r.declarations).empty());
    // One more byte after a name of 10,000,004 bytes must still lead to that name as the
    // suggestion.
    const std::vector<Diagnostic> close = CheckText("%%" + name + "x%% %%GT%% 1", *r.declarations);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].replacement, "%%" + name + "%%");
}

} // namespace
