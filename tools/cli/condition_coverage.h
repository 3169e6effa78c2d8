// Condition coverage of one expression over the evaluations of its cases, read from their
// explanations (Program::Explain).
//
// The decision is the expression's value when it is a truth value. Its conditions are its
// comparisons, each occurrence in the text one condition (the evaluator's Part::condition): the
// language has no other truth-valued leaf, so every operand of AND, OR, XOR and NOT is a
// comparison or made of them. A case counts when its evaluation gave a truth value; one that
// failed has no decision value and takes no part. The evaluator computes every operand (no
// short-circuit), so in every case that counts each condition has a value: no condition is ever
// "not evaluated" in a counted case, and the definitions below need no rule for one.
//
//  - seen true, seen false: some counted case gave the condition that value;
//  - decision seen true, false: the same for the decision;
//  - unique-cause MC/DC: two counted cases in which that condition's value differs, the
//    decision's value differs, and every other condition has the same value. A condition that is
//    written twice is two conditions that always change together, so neither can show it;
//  - masking MC/DC: two counted cases in which that condition's value differs, the decision's
//    value differs, and in each of the two the condition determines the decision: with every
//    other condition of that case held, the other value of this one would give the other
//    decision. Going up from the condition to the whole expression, that is: each AND on the way
//    has its other operand true, each OR its other operand false (XOR, NOT and brackets always
//    pass a change on). Other conditions may differ between the two cases.
//
// Unique-cause implies masking (in a unique-cause pair the condition alone changed the decision),
// and masking implies seen true and seen false. Time and memory are linear in the cases times the
// conditions (unique-cause pairs are found by hashing, each candidate compared once); nothing
// recurses.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_CONDITION_COVERAGE_H
#define CEXPR_CLI_CONDITION_COVERAGE_H

#include <cexpr_eval.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cexpr_tool {

class ConditionCoverage {
public:
    static constexpr std::size_t kNoCase = static_cast<std::size_t>(-1);

    // Two cases, by the numbers Add was given; kNoCase for none.
    struct Pair {
        std::size_t first = kNoCase;
        std::size_t second = kNoCase;
        bool found() const { return first != kNoCase; }
    };

    struct Condition {
        // The comparison's part in the explanation, its token, the operator's bytes and the
        // whole comparison's.
        int part = -1;
        int token = -1;
        cexpr_eval::Span span;
        cexpr_eval::Span extent;
        bool seenTrue = false;
        bool seenFalse = false;
        Pair uniqueCause;
        Pair masking;
    };

    struct Report {
        // Whether the expression's value is a truth value: without one there is no decision.
        bool decision = false;
        bool decisionTrue = false;
        bool decisionFalse = false;
        std::size_t cases = 0;
        // The cases whose evaluation gave a truth value.
        std::size_t counted = 0;
        std::vector<Condition> conditions;
    };

    // The shape of the expression, from any explanation of its program (every explanation of a
    // program has the same parts, whatever their values).
    explicit ConditionCoverage(const cexpr_eval::Explanation& shape);

    // One case's evaluation, explained; `id` names the case in the pairs.
    void Add(const cexpr_eval::Explanation& explanation, std::size_t id);

    Report Finish() const;

private:
    using Bits = std::string;

    struct Node {
        int part;
        int left;
        int right;
        C_Expr_Tokens type;
        cexpr_eval::Role role;
    };
    // A distinct set of condition values, with the first case that gave it.
    struct Row {
        Bits values;
        Bits determining;
        bool decision;
        std::size_t id;
    };

    static bool Bit(const Bits& bits, std::size_t i) {
        return (static_cast<unsigned char>(bits[i / 8]) >> (i % 8) & 1U) != 0;
    }
    static void SetBit(Bits& bits, std::size_t i) {
        bits[i / 8] = static_cast<char>(static_cast<unsigned char>(bits[i / 8]) | 1U << (i % 8));
    }

    Report m_Base;
    int m_Root = -1;
    // The parts between the root and the conditions, each before its operands.
    std::vector<Node> m_Nodes;
    // Per part: its condition's number, or -1.
    std::vector<int> m_ConditionOf;
    std::vector<Row> m_Rows;
    std::unordered_map<Bits, std::size_t> m_RowOf;
    std::size_t m_Cases = 0;
    std::size_t m_Counted = 0;
    // Per part, during Add: whether it determines the decision.
    std::vector<char> m_Determines;
};

} // namespace cexpr_tool

#endif
