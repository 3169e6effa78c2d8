// Very long and very deeply nested texts, run every way (tests/support/every_way.h) on a thread
// with a 256 KiB stack: the library's call-stack depth must not grow with the text. Each text is
// built from pieces whose tokens are known, so the delivered stream is compared with the expected
// one through a running digest instead of millions of stored strings.
//
// SPDX-License-Identifier: MIT
#include "cexpr.h"
#include "support/every_way.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using cexpr_test::Digest;

constexpr int g_Depth = 1000000;
constexpr std::size_t g_SmallStack = 256 * 1024;

// A text and the tokens that an evaluation of it delivers.
struct DeepText {
    std::string text;
    Digest expected;
    C_Expr_TokensVarType varType = VARTYPE_NONE; // carried over from the last variable or text

    void Operator(C_Expr_Tokens token, const char* keyword) {
        text += "%%";
        text += keyword;
        text += "%% ";
        expected.Add(keyword, token, varType);
    }
    void Number(const char* digits) {
        text += digits;
        text += ' ';
        expected.Add(digits, TOKEN_NUMBER, varType);
    }
    void Text(const char* word) {
        text += "%%";
        text += word;
        text += "%% ";
        varType = VARTYPE_LBB;
        expected.Add(word, TOKEN_TEXT, varType);
    }
};

// Runs the work on a thread whose stack is small; an overflow would crash the test binary.
void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, g_SmallStack), 0);
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&work)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

cexpr_test::Outcome RunAll(const std::string& text) {
    cexpr_test::Outcome out;
    RunOnSmallStack([&] {
        // The runner's interpreters are made on the small stack too.
        cexpr_test::EveryWay runner(false);
        out = runner.Run(text);
    });
    return out;
}

void ExpectOutcome(const DeepText& deep, int code, int pos) {
    EXPECT_EQ(cexpr_test::Disagreements(RunAll(deep.text),
                                        cexpr_test::Expected::WithDigest(code, pos, deep.expected)),
              "");
}

int Length(const DeepText& deep) {
    return static_cast<int>(deep.text.size());
}

TEST(DeepText, NestedBrackets) {
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_OBRA, "OBRA");
    }
    deep.Number("1");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_CBRA, "CBRA");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, UnclosedBracketsReportTheEnd) {
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_OBRA, "OBRA");
    }
    deep.Number("1");
    for (int i = 0; i + 1 < g_Depth; ++i) {
        deep.Operator(TOKEN_CBRA, "CBRA");
    }
    ExpectOutcome(deep, C_Expr_Error::ERR_CBRA_EXPECTED, Length(deep));
}

TEST(DeepText, AdditionChain) {
    DeepText deep;
    deep.Number("1");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_ADD, "ADD");
        deep.Number("1");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, NegationChain) {
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_NOT, "NOT");
    }
    deep.Number("1");
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, ComparisonsJoinedByAnd) {
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        if (i > 0) {
            deep.Operator(TOKEN_AND, "AND");
        }
        deep.Number("1");
        deep.Operator(TOKEN_GT, "GT");
        deep.Number("2");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, BracketsInsideANumericChain) {
    // Brackets opened after an operator of a chain are parsed by the numeric rule.
    DeepText deep;
    deep.Number("1");
    deep.Operator(TOKEN_MULT, "MULT");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_OBRA, "OBRA");
        deep.Number("2");
        deep.Operator(TOKEN_SUB, "SUB");
    }
    deep.Number("3");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_CBRA, "CBRA");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, BracketsInsideATextChain) {
    DeepText deep;
    deep.Text("a");
    deep.Operator(TOKEN_ADD, "ADD");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_OBRA, "OBRA");
    }
    deep.Text("b");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_CBRA, "CBRA");
    }
    deep.Operator(TOKEN_EQU, "EQU");
    deep.Text("c");
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, TextChainWithNumbersAndBrackets) {
    // Each bracket of a text chain closes back into the chain, which goes on with ADD.
    DeepText deep;
    deep.Text("a");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_ADD, "ADD");
        if (i % 3 == 0) {
            deep.Number("1");
        } else if (i % 3 == 1) {
            deep.Operator(TOKEN_OBRA, "OBRA");
            deep.Text("b");
            deep.Operator(TOKEN_CBRA, "CBRA");
        } else {
            deep.Text("c");
        }
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, TextComparisonsInARow) {
    // Every comparison waits for the one on its right to stamp its kind.
    DeepText deep;
    deep.Text("a");
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_EQU, "EQU");
        deep.Text("b");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, BracketsOnTheRightOfComparisonsAndLogicalOperators) {
    // Each bracket is closed in the context of the operator it stands after.
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        deep.Number("1");
        deep.Operator(TOKEN_GT, "GT");
        deep.Operator(TOKEN_OBRA, "OBRA");
        deep.Number("2");
        deep.Operator(TOKEN_AND, "AND");
        deep.Operator(TOKEN_OBRA, "OBRA");
    }
    deep.Number("3");
    for (int i = 0; i < 2 * g_Depth; ++i) {
        deep.Operator(TOKEN_CBRA, "CBRA");
    }
    ExpectOutcome(deep, 0, -1);
}

TEST(DeepText, ErrorAtTheBottomOfDeepBrackets) {
    // The error is found at the innermost level; its position is just past the offending token.
    DeepText deep;
    for (int i = 0; i < g_Depth; ++i) {
        deep.Operator(TOKEN_OBRA, "OBRA");
    }
    deep.Number("1");
    deep.Operator(TOKEN_GT, "GT");
    deep.Text("x");
    ExpectOutcome(deep, C_Expr_Error::ERR_TYPE_MISMATCH, Length(deep) - 1);
}

TEST(DeepText, OneLongWordAndNoClosingDelimiter) {
    std::string text = "1 %%ADD%% %%";
    text.append(4 * 1000 * 1000, 'x');
    const std::vector<cexpr_test::Token> delivered = {{"1", TOKEN_NUMBER, VARTYPE_NONE},
                                                      {"ADD", TOKEN_ADD, VARTYPE_NONE}};
    EXPECT_EQ(cexpr_test::Disagreements(
                  RunAll(text), cexpr_test::Expected::WithTokens(C_Expr_Error::ERR_WORD_DELIMITER,
                                                                 10, delivered)),
              "");
}

} // namespace
