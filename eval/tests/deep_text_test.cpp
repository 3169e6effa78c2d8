// Texts a million levels deep or a million operators long, compiled, evaluated and explained on a
// thread with a 256 KiB stack: no step may recurse on the depth of the text.
//
// SPDX-License-Identifier: MIT
#include <cexpr_eval.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

namespace {

constexpr int kDepth = 1000000;
constexpr std::size_t kSmallStack = 256 * 1024;

// Runs the function on a new thread with a small stack and waits for it.
void OnSmallStack(const std::function<void()>& function) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&function)),
        0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct DeepCase {
    const char* name;
    std::string text;
    const char* value;
};

TEST(DeepTexts, CompileAndEvaluateOnASmallStack) {
    const DeepCase cases[] = {
        // Brackets around one comparison.
        {"brackets",
         Repeat("%%OBRA%% ", kDepth) + "%%LVF_x%% %%GT%% 1" + Repeat(" %%CBRA%%", kDepth), "true"},
        // Every operand waits for the bracket after it: a million values pending at once, and
        // 1 - (1 - (... (1 - 2))) alternates between -1 and 2.
        {"pending operands",
         Repeat("1 %%SUB%% %%OBRA%% ", kDepth) + "%%LVF_x%%" + Repeat(" %%CBRA%%", kDepth), "2"},
        // NOT a million times over a bracketed comparison.
        {"negations", Repeat("%%NOT%% ", kDepth) + "%%OBRA%% 1 %%GT%% 2 %%CBRA%%", "false"},
        // A chain of a million operators, left to right.
        {"chain", "%%LVF_x%%" + Repeat(" %%ADD%% 1", kDepth), "1000002"},
        // A chain of a million joins, which must not copy the growing text each time.
        {"joins", "%%a%%" + Repeat(" %%ADD%% %%LBT_b%%", kDepth), nullptr},
    };
    const cexpr_eval::Variables variables = {{"LVF_x", 2}, {"LBT_b", "b"}};
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        std::string failure;
        OnSmallStack([&] {
            const auto program = cexpr_eval::Compile(c.text);
            if (!program) {
                failure = program.error().message;
                return;
            }
            const auto result = program->Evaluate(variables);
            if (!result) {
                failure = result.error().message;
                return;
            }
            value = cexpr_eval::to_string(*result);
        });
        ASSERT_EQ(failure, "");
        if (c.value != nullptr) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, "a" + std::string(kDepth, 'b'));
        }
    }
}

// Joins nested a million brackets deep, each bracket's join a piece of the one around it: the
// one-pass writer keeps them as one list of pieces, as the tree does.
TEST(DeepTexts, NestedJoinsOnASmallStack) {
    const std::string text = Repeat("%%a%% %%ADD%% %%OBRA%% ", kDepth) + "%%a%% %%ADD%% %%LBT_b%%" +
                             Repeat(" %%CBRA%%", kDepth);
    const cexpr_eval::Variables variables = {{"LBT_b", "b"}};
    std::string value;
    std::string failure;
    OnSmallStack([&] {
        const auto program = cexpr_eval::Compile(text);
        if (!program) {
            failure = program.error().message;
            return;
        }
        const auto result = program->Evaluate(variables);
        failure = result ? "" : result.error().message;
        value = result ? cexpr_eval::to_string(*result) : "";
    });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(value, std::string(kDepth + 1, 'a') + "b");
}

TEST(DeepTexts, ExplainOnASmallStack) {
    const DeepCase cases[] = {
        {"brackets",
         Repeat("%%OBRA%% ", kDepth) + "%%LVF_x%% %%GT%% 1" + Repeat(" %%CBRA%%", kDepth), "true"},
        {"pending operands",
         Repeat("1 %%SUB%% %%OBRA%% ", kDepth) + "%%LVF_x%%" + Repeat(" %%CBRA%%", kDepth), "2"},
        {"negations", Repeat("%%NOT%% ", kDepth) + "%%OBRA%% 1 %%GT%% 2 %%CBRA%%", "false"},
        {"chain", "%%LVF_x%%" + Repeat(" %%ADD%% 1", kDepth), "1000002"},
        {"joins", "%%a%%" + Repeat(" %%ADD%% %%LBT_b%%", kDepth), nullptr},
        {"conditions", "%%LVF_x%% %%GT%% 1" + Repeat(" %%AND%% %%LVF_x%% %%GT%% 1", kDepth),
         "true"},
    };
    const cexpr_eval::Variables variables = {{"LVF_x", 2}, {"LBT_b", "b"}};
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        std::string failure;
        std::size_t parts = 0;
        std::string first;
        OnSmallStack([&] {
            const auto program = cexpr_eval::Compile(c.text);
            if (!program) {
                failure = program.error().message;
                return;
            }
            const cexpr_eval::Explanation e = program->Explain(variables);
            if (!e.result()) {
                failure = e.result().error().message;
                return;
            }
            value = cexpr_eval::to_string(*e.result());
            parts = e.size();
            // The innermost part first computed: its value is there too.
            first = cexpr_eval::to_string(e[e.size() - 1].value());
        });
        ASSERT_EQ(failure, "");
        EXPECT_GT(parts, static_cast<std::size_t>(kDepth));
        EXPECT_FALSE(first.empty());
        if (c.value != nullptr) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, "a" + std::string(kDepth, 'b'));
        }
    }
}

TEST(DeepTexts, AFailureDeepInsideIsFoundAtItsToken) {
    std::string failure;
    int token = 0;
    OnSmallStack([&] {
        const auto result = cexpr_eval::Evaluate(Repeat("%%OBRA%% ", kDepth) + "1 %%DIV%% 0" +
                                                 Repeat(" %%CBRA%%", kDepth));
        failure = result ? "" : result.error().message;
        token = result ? -1 : result.error().token;
    });
    EXPECT_EQ(failure, "division by zero in %%DIV%%");
    EXPECT_EQ(token, kDepth + 1);
}

} // namespace
