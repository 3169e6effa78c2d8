// The instructions of a compiled program, named from one list. A program runs on a number
// register x, a truth register t (0 or 1), a stack of values that wait for their right-hand
// operand, and a stack of texts. The kind of every operand is known when the program is made, so
// each instruction works on one kind and tests none when it runs.
//
// The operators on numbers come in seven forms, named after where their operands come from: V a
// variable, K a constant held in the instruction, X the number register, S the value stack (a left
// operand computed before a right operand that needed the register). Arithmetic leaves its result
// in x, comparisons in t. The logical operators take t with a constant (TK, KT) or with the stack
// (ST), and come fused with a comparison of two leaves as their right operand ("t AND (V GT K)"),
// the shape that dominates conditions.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_INSTRUCTIONS_H
#define CEXPR_EVAL_INSTRUCTIONS_H

#include <cexpr.h>

#include <cstddef>
#include <cstdint>

namespace cexpr_eval {

// The operators that take two operands, named and ordered as the core's tokens are.
#define CEXPR_EVAL_ARITHMETIC(X)                                                                   \
    X(Mult, TOKEN_MULT)                                                                            \
    X(Div, TOKEN_DIV)                                                                              \
    X(IMult, TOKEN_IMULT)                                                                          \
    X(IDiv, TOKEN_IDIV)                                                                            \
    X(Mod, TOKEN_MOD)                                                                              \
    X(Add, TOKEN_ADD)                                                                              \
    X(Sub, TOKEN_SUB)
#define CEXPR_EVAL_COMPARISONS(X)                                                                  \
    X(Equ, TOKEN_EQU)                                                                              \
    X(Diff, TOKEN_DIFF)                                                                            \
    X(Gt, TOKEN_GT)                                                                                \
    X(Lt, TOKEN_LT)                                                                                \
    X(Le, TOKEN_LE)                                                                                \
    X(Ge, TOKEN_GE)
#define CEXPR_EVAL_LOGICAL(X)                                                                      \
    X(And, TOKEN_AND)                                                                              \
    X(Or, TOKEN_OR)                                                                                \
    X(Xor, TOKEN_XOR)

// An operator's value is its token's, so a token converts to its operator by a cast.
enum class Binary : std::uint8_t {
#define CEXPR_EVAL_BINARY(NAME, TOKEN) NAME = TOKEN,
    CEXPR_EVAL_ARITHMETIC(CEXPR_EVAL_BINARY) CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_BINARY)
        CEXPR_EVAL_LOGICAL(CEXPR_EVAL_BINARY)
#undef CEXPR_EVAL_BINARY
};

// The tables below index by operator, so each group must follow the one before it in the token
// order, without gaps.
static_assert(TOKEN_MULT == 0 && TOKEN_DIV == 1 && TOKEN_IMULT == 2 && TOKEN_IDIV == 3 &&
                  TOKEN_MOD == 4 && TOKEN_ADD == 5 && TOKEN_SUB == 6,
              "the arithmetic operators are the tokens 0 to 6");
static_assert(TOKEN_EQU == 7 && TOKEN_DIFF == 8 && TOKEN_GT == 9 && TOKEN_LT == 10 &&
                  TOKEN_LE == 11 && TOKEN_GE == 12,
              "the comparisons are the tokens 7 to 12");
static_assert(TOKEN_AND == 13 && TOKEN_OR == 14 && TOKEN_XOR == 15,
              "the logical operators are the tokens 13 to 15");
constexpr int kNumericOperators = TOKEN_GE + 1;
constexpr int kComparisons = TOKEN_GE - TOKEN_EQU + 1;
constexpr int kLogicalOperators = TOKEN_XOR - TOKEN_AND + 1;

constexpr bool IsArithmetic(Binary op) {
    return static_cast<int>(op) <= TOKEN_SUB;
}
constexpr bool IsComparison(Binary op) {
    return static_cast<int>(op) >= TOKEN_EQU && static_cast<int>(op) <= TOKEN_GE;
}
constexpr int ComparisonIndex(Binary op) {
    return static_cast<int>(op) - TOKEN_EQU;
}
constexpr int LogicalIndex(Binary op) {
    return static_cast<int>(op) - TOKEN_AND;
}

// The operand forms of the operators on numbers, of the logical operators, and of a logical
// operator fused with the comparison that is its right operand (t = t OP (left CMP right)).
enum NumericForm { kVK, kKV, kVV, kXK, kXV, kKX, kSX, kNumericForms };
enum LogicalForm { kTK, kKT, kST, kLogicalForms };
enum FusedForm { kFusedVK, kFusedKV, kFusedVV, kFusedForms };
#define CEXPR_EVAL_NUMERIC_FORMS(X, NAME)                                                          \
    X(NAME##VK) X(NAME##KV) X(NAME##VV) X(NAME##XK) X(NAME##XV) X(NAME##KX) X(NAME##SX)
#define CEXPR_EVAL_LOGICAL_FORMS(X, NAME) X(NAME##TK) X(NAME##KT) X(NAME##ST)
#define CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, COMPARISON)                                             \
    X(LOGICAL##COMPARISON##VK) X(LOGICAL##COMPARISON##KV) X(LOGICAL##COMPARISON##VV)
// A push of the register followed by an operator on two leaves, the first step of a right
// operand that needed the register: PushX before arithmetic, PushT before a comparison.
enum PushedForm { kPushedVK, kPushedKV, kPushedVV, kPushedForms };
#define CEXPR_EVAL_PUSHED_X_FORMS(X, NAME) X(PushX##NAME##VK) X(PushX##NAME##KV) X(PushX##NAME##VV)
#define CEXPR_EVAL_PUSHED_T_FORMS(X, NAME) X(PushT##NAME##VK) X(PushT##NAME##KV) X(PushT##NAME##VV)
#define CEXPR_EVAL_FUSED_ROW(X, LOGICAL)                                                           \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Equ)                                                        \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Diff)                                                       \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Gt)                                                         \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Lt)                                                         \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Le)                                                         \
    CEXPR_EVAL_FUSED_FORMS(X, LOGICAL, Ge)

// Every instruction. In an instruction, a is a variable's index in Variables(), a text's or a
// failure's index, or a truth constant (0 or 1); k a number constant; b a second variable's or
// text's index; tags the places of text operands (TextTag, the left operand's in the low bits).
//   LoadK: x = k. LoadV: x = V[a]. LoadT: t = a.
//   PushX, PushT: push x or t. PushV: push V[a]. PushText: push the text operand (tags, a).
//   PushX<arithmetic><leaf form>, PushT<comparison><leaf form>: the push, then the operator.
//   Not: t = 1 - t.
//   <arithmetic><form>, <comparison><form>, <logical><form>, <logical><comparison><form>.
//   Text<comparison>: t = left CMP right, the texts (tags, a) and (tags, b), right popped first.
//   JoinBegin starts a text, JoinText appends the text operand (tags, a), JoinNumber appends x
//   and fails at once if it is NaN; JoinNumberLater appends x and pushes it, for the JoinCheck
//   that takes it back where its operator stands; JoinEnd pushes the text made.
//   Fail: the failure a, known when compiling.
//   EndNumber, EndTruth, EndText: the result is x, t, or the text operand (tags, a).
#define CEXPR_EVAL_INSTRUCTIONS(X)                                                                 \
    X(LoadK)                                                                                       \
    X(LoadV)                                                                                       \
    X(LoadT)                                                                                       \
    X(PushX)                                                                                       \
    X(PushT)                                                                                       \
    X(PushV)                                                                                       \
    X(PushText)                                                                                    \
    X(Not)                                                                                         \
    CEXPR_EVAL_NUMERIC_FORMS(X, Mult)                                                              \
    CEXPR_EVAL_NUMERIC_FORMS(X, Div)                                                               \
    CEXPR_EVAL_NUMERIC_FORMS(X, IMult)                                                             \
    CEXPR_EVAL_NUMERIC_FORMS(X, IDiv)                                                              \
    CEXPR_EVAL_NUMERIC_FORMS(X, Mod)                                                               \
    CEXPR_EVAL_NUMERIC_FORMS(X, Add)                                                               \
    CEXPR_EVAL_NUMERIC_FORMS(X, Sub)                                                               \
    CEXPR_EVAL_NUMERIC_FORMS(X, Equ)                                                               \
    CEXPR_EVAL_NUMERIC_FORMS(X, Diff)                                                              \
    CEXPR_EVAL_NUMERIC_FORMS(X, Gt)                                                                \
    CEXPR_EVAL_NUMERIC_FORMS(X, Lt)                                                                \
    CEXPR_EVAL_NUMERIC_FORMS(X, Le)                                                                \
    CEXPR_EVAL_NUMERIC_FORMS(X, Ge)                                                                \
    CEXPR_EVAL_LOGICAL_FORMS(X, And)                                                               \
    CEXPR_EVAL_LOGICAL_FORMS(X, Or)                                                                \
    CEXPR_EVAL_LOGICAL_FORMS(X, Xor)                                                               \
    CEXPR_EVAL_FUSED_ROW(X, And)                                                                   \
    CEXPR_EVAL_FUSED_ROW(X, Or)                                                                    \
    CEXPR_EVAL_FUSED_ROW(X, Xor)                                                                   \
    CEXPR_EVAL_PUSHED_X_FORMS(X, Mult)                                                             \
    CEXPR_EVAL_PUSHED_X_FORMS(X, Div)                                                              \
    CEXPR_EVAL_PUSHED_X_FORMS(X, IMult)                                                            \
    CEXPR_EVAL_PUSHED_X_FORMS(X, IDiv)                                                             \
    CEXPR_EVAL_PUSHED_X_FORMS(X, Mod)                                                              \
    CEXPR_EVAL_PUSHED_X_FORMS(X, Add)                                                              \
    CEXPR_EVAL_PUSHED_X_FORMS(X, Sub)                                                              \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Equ)                                                              \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Diff)                                                             \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Gt)                                                               \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Lt)                                                               \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Le)                                                               \
    CEXPR_EVAL_PUSHED_T_FORMS(X, Ge)                                                               \
    X(TextEqu)                                                                                     \
    X(TextDiff)                                                                                    \
    X(TextGt)                                                                                      \
    X(TextLt)                                                                                      \
    X(TextLe)                                                                                      \
    X(TextGe)                                                                                      \
    X(JoinBegin)                                                                                   \
    X(JoinText)                                                                                    \
    X(JoinNumber)                                                                                  \
    X(JoinNumberLater)                                                                             \
    X(JoinCheck)                                                                                   \
    X(JoinEnd)                                                                                     \
    X(Fail)                                                                                        \
    X(EndNumber)                                                                                   \
    X(EndTruth)                                                                                    \
    X(EndText)

enum class Op : std::uint8_t {
#define CEXPR_EVAL_OP(NAME) NAME,
    CEXPR_EVAL_INSTRUCTIONS(CEXPR_EVAL_OP)
#undef CEXPR_EVAL_OP
        Count
};
static_assert(static_cast<int>(Op::Count) <= 256, "an instruction's code is one byte");

// Where a text operand comes from: a text of the program, a variable, or the text stack.
enum TextTag : std::uint8_t { kTextConstant = 0, kTextVariable = 1, kTextStack = 2 };
constexpr std::uint8_t Tags(TextTag left, TextTag right) {
    return static_cast<std::uint8_t>(left | (right << 2));
}
constexpr TextTag LeftTag(std::uint8_t tags) {
    return static_cast<TextTag>(tags & 3);
}
constexpr TextTag RightTag(std::uint8_t tags) {
    return static_cast<TextTag>((tags >> 2) & 3);
}

struct Instruction {
    Op op;
    std::uint8_t tags;
    std::uint32_t a;
    union {
        double k;
        std::uint64_t b;
    };
};
static_assert(sizeof(Instruction) == 16, "an instruction takes 16 bytes");

// The instruction of each operator in each form, rows indexed by the operator's value.
#define CEXPR_EVAL_NUMERIC_TABLE_ROW(NAME, TOKEN)                                                  \
    {Op::NAME##VK, Op::NAME##KV, Op::NAME##VV, Op::NAME##XK,                                       \
     Op::NAME##XV, Op::NAME##KX, Op::NAME##SX},
constexpr Op kNumericOps[kNumericOperators][kNumericForms] = {CEXPR_EVAL_ARITHMETIC(
    CEXPR_EVAL_NUMERIC_TABLE_ROW) CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_NUMERIC_TABLE_ROW)};
#undef CEXPR_EVAL_NUMERIC_TABLE_ROW
#define CEXPR_EVAL_LOGICAL_TABLE_ROW(NAME, TOKEN) {Op::NAME##TK, Op::NAME##KT, Op::NAME##ST},
constexpr Op kLogicalOps[kLogicalOperators][kLogicalForms] = {
    CEXPR_EVAL_LOGICAL(CEXPR_EVAL_LOGICAL_TABLE_ROW)};
#undef CEXPR_EVAL_LOGICAL_TABLE_ROW
#define CEXPR_EVAL_FUSED_TABLE_ENTRY(NAME) Op::NAME,
#define CEXPR_EVAL_FUSED_TABLE_ROW(NAME, TOKEN)                                                    \
    {{CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Equ)},                            \
     {CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Diff)},                           \
     {CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Gt)},                             \
     {CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Lt)},                             \
     {CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Le)},                             \
     {CEXPR_EVAL_FUSED_FORMS(CEXPR_EVAL_FUSED_TABLE_ENTRY, NAME, Ge)}},
constexpr Op kFusedOps[kLogicalOperators][kComparisons][kFusedForms] = {
    CEXPR_EVAL_LOGICAL(CEXPR_EVAL_FUSED_TABLE_ROW)};
#undef CEXPR_EVAL_FUSED_TABLE_ROW
#undef CEXPR_EVAL_FUSED_TABLE_ENTRY
#define CEXPR_EVAL_PUSHED_ENTRY(NAME) Op::NAME,
#define CEXPR_EVAL_PUSHED_X_ROW(NAME, TOKEN)                                                       \
    {CEXPR_EVAL_PUSHED_X_FORMS(CEXPR_EVAL_PUSHED_ENTRY, NAME)},
#define CEXPR_EVAL_PUSHED_T_ROW(NAME, TOKEN)                                                       \
    {CEXPR_EVAL_PUSHED_T_FORMS(CEXPR_EVAL_PUSHED_ENTRY, NAME)},
constexpr Op kPushedOps[kNumericOperators][kPushedForms] = {
    CEXPR_EVAL_ARITHMETIC(CEXPR_EVAL_PUSHED_X_ROW) CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_PUSHED_T_ROW)};
#undef CEXPR_EVAL_PUSHED_T_ROW
#undef CEXPR_EVAL_PUSHED_X_ROW
#undef CEXPR_EVAL_PUSHED_ENTRY
#define CEXPR_EVAL_TEXT_COMPARISON(NAME, TOKEN) Op::Text##NAME,
constexpr Op kTextComparisonOps[kComparisons] = {
    CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_TEXT_COMPARISON)};
#undef CEXPR_EVAL_TEXT_COMPARISON

// The rows above follow the order of their operator lists, which is the token order.
#define CEXPR_EVAL_ROW_TOKEN(NAME, TOKEN) TOKEN,
constexpr C_Expr_Tokens kNumericRowTokens[] = {CEXPR_EVAL_ARITHMETIC(CEXPR_EVAL_ROW_TOKEN)
                                                   CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_ROW_TOKEN)};
constexpr C_Expr_Tokens kLogicalRowTokens[] = {CEXPR_EVAL_LOGICAL(CEXPR_EVAL_ROW_TOKEN)};
#undef CEXPR_EVAL_ROW_TOKEN
constexpr bool RowsFollowTokens() {
    for (int i = 0; i < kNumericOperators; ++i) {
        if (kNumericRowTokens[i] != i) {
            return false;
        }
    }
    for (int i = 0; i < kLogicalOperators; ++i) {
        if (kLogicalRowTokens[i] != TOKEN_AND + i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowTokens(), "the operator lists are in the token order");

constexpr Op NumericOp(Binary op, NumericForm form) {
    return kNumericOps[static_cast<int>(op)][form];
}
constexpr Op LogicalOp(Binary op, LogicalForm form) {
    return kLogicalOps[LogicalIndex(op)][form];
}
constexpr Op FusedOp(Binary logical, Binary comparison, FusedForm form) {
    return kFusedOps[LogicalIndex(logical)][ComparisonIndex(comparison)][form];
}
// The push of x (before arithmetic) or of t (before a comparison) joined to the operator's leaf
// form that follows it, or Op::Count when the instruction is not one of those leaf forms: searched
// in the tables once, when compiling the library, for every instruction.
constexpr Op SearchPushedOp(Op pushed, Op next) {
    for (int op = 0; op < kNumericOperators; ++op) {
        const bool arithmetic = op <= TOKEN_SUB;
        if (pushed != (arithmetic ? Op::PushX : Op::PushT)) {
            continue;
        }
        const NumericForm forms[kPushedForms] = {kVK, kKV, kVV};
        for (int form = 0; form < kPushedForms; ++form) {
            if (kNumericOps[op][forms[form]] == next) {
                return kPushedOps[op][form];
            }
        }
    }
    return Op::Count;
}

struct PushedJoins {
    Op afterX[static_cast<int>(Op::Count) + 1];
    Op afterT[static_cast<int>(Op::Count) + 1];
};
constexpr PushedJoins MakePushedJoins() {
    PushedJoins table{};
    for (int op = 0; op <= static_cast<int>(Op::Count); ++op) {
        table.afterX[op] = SearchPushedOp(Op::PushX, static_cast<Op>(op));
        table.afterT[op] = SearchPushedOp(Op::PushT, static_cast<Op>(op));
    }
    return table;
}
inline constexpr PushedJoins kPushedJoins = MakePushedJoins();

constexpr Op PushedOp(Op pushed, Op next) {
    if (pushed == Op::PushX) {
        return kPushedJoins.afterX[static_cast<int>(next)];
    }
    return pushed == Op::PushT ? kPushedJoins.afterT[static_cast<int>(next)] : Op::Count;
}

constexpr Op TextComparisonOp(Binary comparison) {
    return kTextComparisonOps[ComparisonIndex(comparison)];
}

// The instruction's name, as the disassembler writes it.
const char* OpName(Op op);

} // namespace cexpr_eval

#endif
