// A test evaluator that records every call it receives, and helpers to write expected token
// streams compactly. Shared by the tests of the exported interface.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TESTS_RECORDING_SEMANTER_H
#define CEXPR_TESTS_RECORDING_SEMANTER_H

#include "cexpr.h"

#include <ostream>
#include <string>
#include <vector>

namespace cexpr_test {

struct Token {
    std::string text;
    C_Expr_Tokens token;
    C_Expr_TokensVarType varType;

    bool operator==(const Token& o) const {
        return text == o.text && token == o.token && varType == o.varType;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "(" << '"' << t.text << '"' << ", " << static_cast<int>(t.token) << ", "
              << static_cast<int>(t.varType) << ")";
}

// One call the evaluator received, in order: 'I' Initialise, 'A' AddToken, 'E' Evaluate.
struct Call {
    char kind;
    Token token;
};

class RecordingSemanter : public C_Expr_Semanter {
public:
    // The record that Evaluate returns; code 0, position -1 unless a test sets it.
    C_Expr_Error verdict;
    std::vector<Call> calls;
    int* destroyed = nullptr; // counts destructor runs when set

    ~RecordingSemanter() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
    void Initialise() override { calls.push_back({'I', {}}); }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        calls.push_back({'A', {text, token, varType}});
    }
    const C_Expr_Error& Evaluate() override {
        calls.push_back({'E', {}});
        return verdict;
    }

    std::vector<Token> Tokens() const {
        std::vector<Token> out;
        for (const Call& c : calls) {
            if (c.kind == 'A') {
                out.push_back(c.token);
            }
        }
        return out;
    }
    // The sequence of call kinds, such as "IAAAE".
    std::string Order() const {
        std::string out;
        for (const Call& c : calls) {
            out += c.kind;
        }
        return out;
    }
};

} // namespace cexpr_test

#endif
