// Tests of the syntaxer on its own: a syntaxer without an owner, and runs that follow one another
// on the same syntaxer.
//
// SPDX-License-Identifier: MIT
#include "syntaxer/syntaxer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* text;
    int code;
    int pos;
};

const Case g_Cases[] = {
    {"", 5, 0},      {"1 %%ADD%% 2", 0, -1}, {"%%OBRA%% 1 2", 2, 12}, {"1 %%ADD%% %%abc%%", 4, 17},
    {"1 abc", 6, 2}, {"1.2.3", 7, 0},        {"1 2 %%bad", 0, -1},
};

TEST(Syntaxer, WithoutOwnerParsesAndDeliversNothing) {
    // A null owner is never called, so a crash or sanitizer report would show any delivery.
    C_Expr_Syntaxer syntaxer(nullptr);
    for (const Case& c : g_Cases) {
        SCOPED_TRACE(c.text);
        syntaxer.Reset();
        const C_Expr_Error evaluated = syntaxer.Evaluate(c.text);
        EXPECT_EQ(evaluated.GetErrorType(), c.code);
        EXPECT_EQ(evaluated.GetErrorPos(), c.pos);
        syntaxer.Reset();
        const C_Expr_Error checked = syntaxer.CheckSyntax(c.text);
        EXPECT_EQ(checked.GetErrorType(), c.code);
        EXPECT_EQ(checked.GetErrorPos(), c.pos);
    }
}

TEST(Syntaxer, EachRunReportsOnlyItsOwnFirstError) {
    C_Expr_Syntaxer syntaxer(nullptr);
    // Runs in every order: a run after an error, and after a deep text, starts clean.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "%%OBRA%%";
    }
    for (const Case& a : g_Cases) {
        for (const Case& b : g_Cases) {
            syntaxer.Reset();
            syntaxer.CheckSyntax(a.text);
            syntaxer.Reset();
            syntaxer.Evaluate(deep);
            syntaxer.Reset();
            const C_Expr_Error e = syntaxer.Evaluate(b.text);
            EXPECT_EQ(e.GetErrorType(), b.code) << a.text << " then " << b.text;
            EXPECT_EQ(e.GetErrorPos(), b.pos) << a.text << " then " << b.text;
        }
    }
}

TEST(Syntaxer, BusyFlagIsClearedByTheRunGuard) {
    C_Expr_Syntaxer syntaxer(nullptr);
    EXPECT_FALSE(syntaxer.IsBusy());
    try {
        C_Expr_RunGuard guard(syntaxer);
        EXPECT_TRUE(syntaxer.IsBusy());
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(syntaxer.IsBusy());
}

} // namespace
