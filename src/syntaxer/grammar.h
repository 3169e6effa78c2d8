// The expression grammar: eight rules with one token of look-ahead, which build no tree, never
// backtrack and never read a token twice. Beside the syntax they track the kind of value of the
// sub-expression parsed last (m_Kind) and the context of the place being parsed, which together
// decide which operators and operands are accepted; those decisions are the tables below.
//
// Each rule is one function, whose branches are the rows of its table in order (the first row
// that matches is taken). ParseExpression is the only rule that is called recursively from more
// than one place: a rule that calls it pushes its continuation (what it does once the expression
// has returned) on the frame stack and leaves to the loop in Parse, which starts the expression
// and, when a rule returns, runs the continuation on top of the stack. A call in last position
// pushes nothing. The numeric and text chains are loops inside ParseNumeric and ParseText, whose
// brackets hold only a chain of the same kind: a closing bracket takes the loop back to its tail.
// A rule that records an error ends the run at once, so the first error is the run's result and
// no token behind it is read.
//
// The rules are templates on what a read does with each token (C_Expr_Reads), defined in this
// header so that each form of the loop is compiled where it is run: the check and the delivery in
// grammar.cpp, for the library, and the recording forms in the parse report's library, which the
// shared library does not hold.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_SYNTAXER_GRAMMAR_H
#define CEXPR_SYNTAXER_GRAMMAR_H

#include "syntaxer/syntaxer.h"

#include <cstddef>
#include <cstdint>

// The tables and tests of the rules; in a named namespace, since every file that compiles a form
// of the loop shares them.
namespace cexpr_grammar {

using Err = C_Expr_Error;

// The classes of tokens that the rules tell apart.
enum class C_Expr_TokenClass : std::uint8_t {
    Arithmetic, // MULT DIV IMULT IDIV MOD SUB
    Add,        // ADD: arithmetic, and the joining of texts
    Comparison, // EQU DIFF GT LT LE GE
    Logical,    // AND OR XOR
    Not,
    OpenBracket,
    NumericOperand, // NUMBER NUMVAR
    TextOperand,    // TEXT TEXTVAR
    Other,          // CBRA (only ever expected by name), END, and values never read
};
using Class = C_Expr_TokenClass;

// The class of each token value, TOKEN_MULT to TOKEN_NONE.
inline constexpr Class g_TokenClass[] = {
    Class::Arithmetic,     // TOKEN_MULT
    Class::Arithmetic,     // TOKEN_DIV
    Class::Arithmetic,     // TOKEN_IMULT
    Class::Arithmetic,     // TOKEN_IDIV
    Class::Arithmetic,     // TOKEN_MOD
    Class::Add,            // TOKEN_ADD
    Class::Arithmetic,     // TOKEN_SUB
    Class::Comparison,     // TOKEN_EQU
    Class::Comparison,     // TOKEN_DIFF
    Class::Comparison,     // TOKEN_GT
    Class::Comparison,     // TOKEN_LT
    Class::Comparison,     // TOKEN_LE
    Class::Comparison,     // TOKEN_GE
    Class::Logical,        // TOKEN_AND
    Class::Logical,        // TOKEN_OR
    Class::Logical,        // TOKEN_XOR
    Class::Not,            // TOKEN_NOT
    Class::OpenBracket,    // TOKEN_OBRA
    Class::Other,          // TOKEN_CBRA
    Class::NumericOperand, // TOKEN_NUMVAR
    Class::TextOperand,    // TOKEN_TEXTVAR
    Class::NumericOperand, // TOKEN_NUMBER
    Class::TextOperand,    // TOKEN_TEXT
    Class::Other,          // (23: no token)
    Class::Other,          // TOKEN_END
    Class::Other,          // TOKEN_NONE
};
static_assert(sizeof g_TokenClass / sizeof g_TokenClass[0] == TOKEN_NONE + 1,
              "one class for every token value");

constexpr Class ClassOf(C_Expr_Tokens t) {
    return g_TokenClass[static_cast<unsigned>(t)];
}
constexpr bool IsOperator(Class c) {
    return c <= Class::Logical;
}
// The two tests that the rules make on a token value alone, by its range.
constexpr bool IsArithmetic(C_Expr_Tokens t) {
    return t >= TOKEN_MULT && t <= TOKEN_SUB;
}
constexpr bool IsComparison(C_Expr_Tokens t) {
    return t >= TOKEN_EQU && t <= TOKEN_GE;
}
constexpr bool RangesAgreeWithClasses() {
    for (int t = 0; t <= TOKEN_NONE; ++t) {
        const auto token = static_cast<C_Expr_Tokens>(t);
        const Class c = ClassOf(token);
        if (IsArithmetic(token) != (c == Class::Arithmetic || c == Class::Add) ||
            IsComparison(token) != (c == Class::Comparison)) {
            return false;
        }
    }
    return ClassOf(TOKEN_ADD) == Class::Add && ClassOf(TOKEN_NOT) == Class::Not &&
           ClassOf(TOKEN_OBRA) == Class::OpenBracket && ClassOf(TOKEN_CBRA) == Class::Other &&
           ClassOf(TOKEN_END) == Class::Other;
}
static_assert(RangesAgreeWithClasses(), "the token classes are those of the token values");

// What an expression may be at a place, by the place's context (KIND_NUMERIC and KIND_TEXT are
// never contexts).
struct C_Expr_ContextRule {
    bool numericOperandStarts; // a numeric operand may begin the expression
    bool textOperandStarts;    // a text operand may begin the expression
    bool comparisonCloses;     // a comparison may follow a numeric expression or a bracket
    bool logicalAfterAny;      // AND, OR, XOR may follow any operand, not only a truth value
};
inline constexpr C_Expr_ContextRule g_Contexts[] = {
    /* KIND_NUMERIC         */ {false, false, false, false},
    /* KIND_NUM_COMPARISON  */ {true, false, false, true},
    /* KIND_TEXT            */ {false, false, false, false},
    /* KIND_TEXT_COMPARISON */ {false, true, true, true},
    /* KIND_LOGICAL         */ {true, true, true, true},
    /* KIND_ANY             */ {true, true, true, false},
};
static_assert(sizeof g_Contexts / sizeof g_Contexts[0] == KIND_ANY + 1, "a rule for every kind");

constexpr const C_Expr_ContextRule& ContextRule(C_Expr_Kind context) {
    return g_Contexts[static_cast<unsigned>(context)];
}

// What ParseOperator does with an operator after an operand of the kind in m_Kind.
enum class C_Expr_OnOperator : std::uint8_t {
    Mismatch,     // reject with ERR_TYPE_MISMATCH
    Same,         // read, then ParseExpression(context): the context of the place
    NumCompare,   // read, then ParseExpression(KIND_NUM_COMPARISON), then stamp that kind
    TextCompare,  // read, then ParseExpression(KIND_TEXT_COMPARISON), then stamp that kind
    Logical,      // read, then ParseExpression(KIND_LOGICAL), then stamp that kind
    LogicalIfAny, // Logical where the context takes AND, OR, XOR after any operand; else Mismatch
};
using On = C_Expr_OnOperator;

// ParseOperator's table: a row for each class of operator, in the order of the rule's rows, and a
// column for each kind on the operator's left (KIND_NUMERIC, KIND_NUM_COMPARISON, KIND_TEXT,
// KIND_TEXT_COMPARISON, KIND_LOGICAL).
// clang-format off
inline constexpr On g_OnOperator[][KIND_LOGICAL + 1] = {
    //                NUMERIC           NUM_CMP       TEXT              TEXT_CMP      LOGICAL
    /* arithmetic */ {On::Same,         On::Mismatch, On::Mismatch,     On::Mismatch, On::Mismatch},
    /* ADD        */ {On::Same,         On::Mismatch, On::Same,         On::Mismatch, On::Mismatch},
    /* comparison */ {On::NumCompare,   On::Mismatch, On::TextCompare,  On::Mismatch, On::Mismatch},
    /* logical    */ {On::LogicalIfAny, On::Logical,  On::LogicalIfAny, On::Logical,  On::Logical},
};
// clang-format on
static_assert(static_cast<unsigned>(Class::Arithmetic) == 0 &&
                  static_cast<unsigned>(Class::Add) == 1 &&
                  static_cast<unsigned>(Class::Comparison) == 2 &&
                  static_cast<unsigned>(Class::Logical) == 3,
              "the rows of the operator table are the operator classes in order");

constexpr C_Expr_Next Enter(C_Expr_Kind context) {
    return {C_Expr_Go::Expression, context};
}
constexpr C_Expr_Next Returned() {
    return {C_Expr_Go::Return, KIND_ANY};
}
constexpr C_Expr_Next Stopped() {
    return {C_Expr_Go::Stop, KIND_ANY};
}

constexpr C_Expr_ParseFrame Frame(C_Expr_Continuation then, C_Expr_Kind context) {
    return {then, static_cast<std::uint8_t>(context)};
}

} // namespace cexpr_grammar

// This header is included only by the files that compile a form of the loop.
using namespace cexpr_grammar;

// The whole text: ParseExpression(KIND_ANY). The loop starts every expression that a rule calls,
// and runs the continuation on top of the stack whenever a rule returns; when the stack is empty
// the whole expression has returned. Nothing tests that the parse has reached the end of the text.
template <unsigned R>
void C_Expr_Syntaxer::Parse() {
    // However the parse ends, the stack is left empty, with at most the bounded capacity.
    struct Trim {
        C_Expr_FrameStack& stack;
        ~Trim() { stack.Clear(); }
    } trim{m_Stack};

    m_Stack.Clear();
    C_Expr_Next next = Enter(KIND_ANY);
    for (;;) {
        switch (next.go) {
        case C_Expr_Go::Expression:
            next = ParseExpression<R>(next.context);
            break;
        case C_Expr_Go::Return:
            if (m_Stack.Empty()) {
                return;
            }
            next = Resume<R>(m_Stack.Pop());
            break;
        case C_Expr_Go::Stop:
            return;
        }
    }
}

// The continuations: what a rule does once the expression it called has returned.
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Next C_Expr_Syntaxer::Resume(C_Expr_ParseFrame frame) {
    switch (frame.then) {
    case C_Expr_Continuation::CloseBracket:
        // ParseExpression's TOKEN_OBRA row: Expect(TOKEN_CBRA), then the closing step. The
        // closing step at another TOKEN_CBRA returns, and where the frame below is this one
        // again its Expect(TOKEN_CBRA) follows: that is this loop, whose reads are likely the
        // same closing bracket again.
        if (!Expect<R>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED)) {
            return Stopped();
        }
        while (m_Stack.TopIs(frame) && m_Token == TOKEN_CBRA) {
            m_Stack.Pop();
            if (!NextRepeatedToken<R>()) {
                return Stopped();
            }
        }
        return CloseExpression<R>(static_cast<C_Expr_Kind>(frame.context));
    case C_Expr_Continuation::StampNumComparison:
        m_Kind = KIND_NUM_COMPARISON;
        break;
    case C_Expr_Continuation::StampTextComparison:
        m_Kind = KIND_TEXT_COMPARISON;
        break;
    case C_Expr_Continuation::StampLogical:
        m_Kind = KIND_LOGICAL;
        break;
    }
    // A stamp is ParseOperator's last step: it returns.
    return Returned();
}

// ParseExpression(context): an expression at a place with the given context.
//   TOKEN_OBRA       Expect(TOKEN_OBRA), then ParseExpression(context), then Expect(TOKEN_CBRA),
//                    then the closing step
//   TOKEN_NOT        Expect(TOKEN_NOT), then ParseExpression(KIND_ANY); no closing step
//   numeric operand  where the context takes none, reject with ERR_TYPE_MISMATCH; otherwise
//                    ParseNumeric, then the closing step
//   text operand     where the context takes none, reject with ERR_TYPE_MISMATCH; otherwise
//                    ParseText(false), then ParseOperator(context)
//   any other token  reject with ERR_UNEXPECTED_TOKEN
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Next C_Expr_Syntaxer::ParseExpression(C_Expr_Kind context) {
    switch (ClassOf(m_Token)) {
    case Class::OpenBracket: {
        // The row taken again for each bracket of a run in this context: each ParseExpression
        // it calls begins at the next bracket, so the run's frames, all equal, are pushed at once.
        // The reads after the first are likely the same opening bracket again.
        if (!Expect<R>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED)) {
            return Stopped();
        }
        std::size_t run = 1;
        while (m_Token == TOKEN_OBRA) {
            if (!NextRepeatedToken<R>()) {
                return Stopped();
            }
            ++run;
        }
        m_Stack.PushRun(Frame(C_Expr_Continuation::CloseBracket, context), run);
        return Enter(context);
    }
    case Class::Not:
        if (!Expect<R>(TOKEN_NOT, Err::ERR_NOT_EXPECTED)) {
            return Stopped();
        }
        return Enter(KIND_ANY);
    case Class::NumericOperand:
        if (!ContextRule(context).numericOperandStarts) {
            Reject(Err::ERR_TYPE_MISMATCH);
            return Stopped();
        }
        if (!ParseNumeric<R>()) {
            return Stopped();
        }
        return CloseExpression<R>(context);
    case Class::TextOperand:
        if (!ContextRule(context).textOperandStarts) {
            Reject(Err::ERR_TYPE_MISMATCH);
            return Stopped();
        }
        if (!ParseText<R>(false)) {
            return Stopped();
        }
        return ParseOperator<R>(context);
    case Class::Arithmetic:
    case Class::Add:
    case Class::Comparison:
    case Class::Logical:
    case Class::Other:
        break;
    }
    Reject(Err::ERR_UNEXPECTED_TOKEN);
    return Stopped();
}

// ParseExpression's closing step, after a numeric expression or a bracket: where the context takes
// no comparison there, a comparison operator is a type mismatch; otherwise ParseOperator(context).
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Next C_Expr_Syntaxer::CloseExpression(C_Expr_Kind context) {
    if (!ContextRule(context).comparisonCloses && IsComparison(m_Token)) {
        Reject(Err::ERR_TYPE_MISMATCH);
        return Stopped();
    }
    return ParseOperator<R>(context);
}

// ParseOperator(context): the operator that may follow an operand; m_Kind holds the operand's
// kind.
//   TOKEN_END, or any token that is not an operator   stop
//   an operator   what g_OnOperator gives for its class and m_Kind
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Next C_Expr_Syntaxer::ParseOperator(C_Expr_Kind context) {
    const Class c = ClassOf(m_Token);
    if (!IsOperator(c)) {
        return Returned();
    }
    switch (g_OnOperator[static_cast<unsigned>(c)][m_Kind]) {
    case On::Mismatch:
        break;
    case On::Same:
        if (!NextToken<R>()) {
            return Stopped();
        }
        return Enter(context);
    case On::NumCompare:
        if (!NextToken<R>()) {
            return Stopped();
        }
        m_Stack.Push(Frame(C_Expr_Continuation::StampNumComparison, context));
        return Enter(KIND_NUM_COMPARISON);
    case On::TextCompare:
        if (!NextToken<R>()) {
            return Stopped();
        }
        m_Stack.Push(Frame(C_Expr_Continuation::StampTextComparison, context));
        return Enter(KIND_TEXT_COMPARISON);
    case On::LogicalIfAny:
        if (!ContextRule(context).logicalAfterAny) {
            break;
        }
        [[fallthrough]];
    case On::Logical:
        if (!NextToken<R>()) {
            return Stopped();
        }
        m_Stack.Push(Frame(C_Expr_Continuation::StampLogical, context));
        return Enter(KIND_LOGICAL);
    }
    Reject(Err::ERR_TYPE_MISMATCH);
    return Stopped();
}

// ParseNumeric: a numeric expression. False when it recorded an error.
//   numeric operand  ParseNumericOperand, then, if the current token is an arithmetic operator,
//                    ParseNumericTail
//   TOKEN_OBRA       Expect(TOKEN_OBRA), then ParseNumeric, then Expect(TOKEN_CBRA), then
//                    ParseNumericTail
//   text operand     reject with ERR_TYPE_MISMATCH
//   any other token  reject with ERR_UNEXPECTED_TOKEN
// The chain is this loop: each ParseNumeric that follows an operator or an opening bracket goes
// round it again. A bracket opened here holds only a numeric expression, so the brackets still
// open are a count: where the expression inside one stops, its closing bracket is expected and
// its ParseNumericTail follows; where no bracket is open, the whole numeric expression is done.
template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::ParseNumeric() {
    std::size_t open = 0;
    for (;;) {
        switch (ClassOf(m_Token)) {
        case Class::NumericOperand:
            if (!ParseNumericOperand<R>()) {
                return false;
            }
            break;
        case Class::OpenBracket:
            if (!Expect<R>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED)) {
                return false;
            }
            ++open;
            continue;
        case Class::TextOperand:
            Reject(Err::ERR_TYPE_MISMATCH);
            return false;
        case Class::Arithmetic:
        case Class::Add:
        case Class::Comparison:
        case Class::Logical:
        case Class::Not:
        case Class::Other:
            Reject(Err::ERR_UNEXPECTED_TOKEN);
            return false;
        }
        for (;;) {
            const C_Expr_Tail tail = ParseNumericTail<R>();
            if (tail == C_Expr_Tail::GoesOn) {
                break;
            }
            if (tail == C_Expr_Tail::Failed) {
                return false;
            }
            if (open == 0) {
                return true;
            }
            if (!Expect<R>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED)) {
                return false;
            }
            --open;
        }
    }
}

// ParseNumericOperand, called only at a numeric operand: set m_Kind to KIND_NUMERIC, then read.
template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::ParseNumericOperand() {
    m_Kind = KIND_NUMERIC;
    return NextToken<R>();
}

// ParseNumericTail:
//  1. if the current token is not an arithmetic operator, stop;
//  2. set m_Kind to KIND_NUMERIC; read (this consumes the operator), then
//  3. ParseNumeric: the loop in ParseNumeric goes round again.
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Tail C_Expr_Syntaxer::ParseNumericTail() {
    if (!IsArithmetic(m_Token)) {
        return C_Expr_Tail::Stopped;
    }
    m_Kind = KIND_NUMERIC;
    return NextToken<R>() ? C_Expr_Tail::GoesOn : C_Expr_Tail::Failed;
}

// ParseText(bAllowNumeric): a text expression. False when it recorded an error.
//   text operand                     ParseTextOperand, then, if the current token is TOKEN_ADD,
//                                    ParseTextTail
//   TOKEN_OBRA                       Expect(TOKEN_OBRA), then ParseText(false), then
//                                    Expect(TOKEN_CBRA), then ParseTextTail
//   numeric operand, bAllowNumeric   set m_Kind to KIND_TEXT; read, then, if the current token
//                                    is TOKEN_ADD, ParseTextTail
//   numeric operand, otherwise       reject with ERR_TYPE_MISMATCH
//   any other token                  reject with ERR_UNEXPECTED_TOKEN
// The chain is this loop, as in ParseNumeric: each ParseText that follows an ADD or an opening
// bracket goes round it again, and the brackets still open are a count.
template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::ParseText(bool bAllowNumeric) {
    std::size_t open = 0;
    for (;;) {
        switch (ClassOf(m_Token)) {
        case Class::TextOperand:
            if (!ParseTextOperand<R>()) {
                return false;
            }
            break;
        case Class::OpenBracket:
            if (!Expect<R>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED)) {
                return false;
            }
            ++open;
            bAllowNumeric = false;
            continue;
        case Class::NumericOperand:
            if (!bAllowNumeric) {
                Reject(Err::ERR_TYPE_MISMATCH);
                return false;
            }
            m_Kind = KIND_TEXT;
            if (!NextToken<R>()) {
                return false;
            }
            break;
        case Class::Arithmetic:
        case Class::Add:
        case Class::Comparison:
        case Class::Logical:
        case Class::Not:
        case Class::Other:
            Reject(Err::ERR_UNEXPECTED_TOKEN);
            return false;
        }
        for (;;) {
            const C_Expr_Tail tail = ParseTextTail<R>(bAllowNumeric);
            if (tail == C_Expr_Tail::GoesOn) {
                break;
            }
            if (tail == C_Expr_Tail::Failed) {
                return false;
            }
            if (open == 0) {
                return true;
            }
            if (!Expect<R>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED)) {
                return false;
            }
            --open;
        }
    }
}

// ParseTextOperand, called only at a text operand: set m_Kind to KIND_TEXT, then read.
template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::ParseTextOperand() {
    m_Kind = KIND_TEXT;
    return NextToken<R>();
}

// ParseTextTail:
//  1. if the current token is not TOKEN_ADD, stop;
//  2. set m_Kind to KIND_TEXT; read (this consumes the ADD), then
//  3. at TOKEN_OBRA or a text operand: ParseText(false);
//  4. else at a numeric operand: ParseText(true);
//  5. else (any other token, TOKEN_END included): reject with ERR_UNEXPECTED_TOKEN.
// ParseText is the loop in ParseText, which goes round again with the argument set here.
template <unsigned R>
CEXPR_ALWAYS_INLINE C_Expr_Tail C_Expr_Syntaxer::ParseTextTail(bool& bAllowNumeric) {
    if (m_Token != TOKEN_ADD) {
        return C_Expr_Tail::Stopped;
    }
    m_Kind = KIND_TEXT;
    if (!NextToken<R>()) {
        return C_Expr_Tail::Failed;
    }
    switch (ClassOf(m_Token)) {
    case Class::OpenBracket:
    case Class::TextOperand:
        bAllowNumeric = false;
        return C_Expr_Tail::GoesOn;
    case Class::NumericOperand:
        bAllowNumeric = true;
        return C_Expr_Tail::GoesOn;
    case Class::Arithmetic:
    case Class::Add:
    case Class::Comparison:
    case Class::Logical:
    case Class::Not:
    case Class::Other:
        break;
    }
    Reject(Err::ERR_UNEXPECTED_TOKEN);
    return C_Expr_Tail::Failed;
}

#endif
