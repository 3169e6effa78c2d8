// The expression grammar: eight rules with one token of look-ahead, which build no tree, never
// backtrack and never read a token twice. Beside the syntax they track the kind of value of the
// sub-expression parsed last (m_Kind) and the context of the place being parsed, which together
// decide which operators and operands are accepted.
//
// The rules are mutually recursive, once per operator and per bracket. To keep the call stack
// flat they run from an explicit stack of frames: a rule that would call another sets the step
// at which it resumes, pushes the callee and returns to the loop in Parse; a call in last position
// replaces the caller's frame (Become), so chains of operators need no frames at all. Every rule
// that records an error ends the run at once, so the first error is the run's result and no token
// behind it is read.
#include "syntaxer/syntaxer.h"

#include "lexer/lexer.h"

#include <cstddef>

namespace {

using Err = C_Expr_Error;

bool IsArithmetic(C_Expr_Tokens t) {
    return t >= TOKEN_MULT && t <= TOKEN_SUB;
}
bool IsComparison(C_Expr_Tokens t) {
    return t >= TOKEN_EQU && t <= TOKEN_GE;
}
bool IsOperator(C_Expr_Tokens t) {
    return t >= TOKEN_MULT && t <= TOKEN_XOR;
}
bool IsNumericOperand(C_Expr_Tokens t) {
    return t == TOKEN_NUMBER || t == TOKEN_NUMVAR;
}
bool IsTextOperand(C_Expr_Tokens t) {
    return t == TOKEN_TEXT || t == TOKEN_TEXTVAR;
}
bool IsTruthValue(C_Expr_Kind k) {
    return k == KIND_NUM_COMPARISON || k == KIND_TEXT_COMPARISON || k == KIND_LOGICAL;
}

// Steps at which the rules resume after a rule they called has returned.
enum : std::uint8_t { STEP_START = 0 };
enum : std::uint8_t { EXPR_AFTER_BRACKET = 1, EXPR_AFTER_NUMERIC, EXPR_AFTER_TEXT };
enum : std::uint8_t { OP_AFTER_NUM_COMPARISON = 1, OP_AFTER_TEXT_COMPARISON, OP_AFTER_LOGICAL };
enum : std::uint8_t { CHAIN_AFTER_BRACKET = 1 };

// A rule and the step at which it resumes, as one value; every rule has at most four steps.
constexpr unsigned DispatchKey(unsigned rule, unsigned step) {
    return rule * 4 + step;
}

} // namespace

// whole text := expression(ANY)
template <bool D>
void C_Expr_Syntaxer::Parse() {
    // However the parse ends, the stack is left empty, with at most the bounded capacity.
    struct Trim {
        C_Expr_FrameStack& stack;
        ~Trim() { stack.Clear(); }
    } trim{m_Stack};

    m_Stack.Clear();
    m_Current = {RULE_EXPRESSION, STEP_START, KIND_ANY};
    // A failure also ends the loop: recording an error makes the running rule RULE_DONE.
    while (m_Current.rule != RULE_DONE) {
        const C_Expr_Frame frame = m_Current;
        // One dispatch on the rule and its step together; each case runs its rule's step with
        // the step known, so the rules' own switches on the step fold away.
        switch (DispatchKey(frame.rule, frame.step)) {
        case DispatchKey(RULE_EXPRESSION, STEP_START):
            ParseExpression<D>(static_cast<C_Expr_Kind>(frame.arg), STEP_START);
            break;
        case DispatchKey(RULE_EXPRESSION, EXPR_AFTER_BRACKET):
            ParseExpression<D>(static_cast<C_Expr_Kind>(frame.arg), EXPR_AFTER_BRACKET);
            break;
        case DispatchKey(RULE_EXPRESSION, EXPR_AFTER_NUMERIC):
            ParseExpression<D>(static_cast<C_Expr_Kind>(frame.arg), EXPR_AFTER_NUMERIC);
            break;
        case DispatchKey(RULE_EXPRESSION, EXPR_AFTER_TEXT):
            ParseExpression<D>(static_cast<C_Expr_Kind>(frame.arg), EXPR_AFTER_TEXT);
            break;
        case DispatchKey(RULE_OPERATOR, STEP_START):
            ParseOperator<D>(static_cast<C_Expr_Kind>(frame.arg), STEP_START);
            break;
        case DispatchKey(RULE_OPERATOR, OP_AFTER_NUM_COMPARISON):
            ParseOperator<D>(static_cast<C_Expr_Kind>(frame.arg), OP_AFTER_NUM_COMPARISON);
            break;
        case DispatchKey(RULE_OPERATOR, OP_AFTER_TEXT_COMPARISON):
            ParseOperator<D>(static_cast<C_Expr_Kind>(frame.arg), OP_AFTER_TEXT_COMPARISON);
            break;
        case DispatchKey(RULE_OPERATOR, OP_AFTER_LOGICAL):
            ParseOperator<D>(static_cast<C_Expr_Kind>(frame.arg), OP_AFTER_LOGICAL);
            break;
        case DispatchKey(RULE_NUMERIC, STEP_START):
            ParseNumeric<D>(STEP_START);
            break;
        case DispatchKey(RULE_NUMERIC, CHAIN_AFTER_BRACKET):
            ParseNumeric<D>(CHAIN_AFTER_BRACKET);
            break;
        case DispatchKey(RULE_NUMERIC_TAIL, STEP_START):
            ParseNumericTail<D>();
            break;
        case DispatchKey(RULE_TEXT, STEP_START):
            ParseText<D>(frame.arg != 0, STEP_START);
            break;
        case DispatchKey(RULE_TEXT, CHAIN_AFTER_BRACKET):
            ParseText<D>(frame.arg != 0, CHAIN_AFTER_BRACKET);
            break;
        case DispatchKey(RULE_TEXT_TAIL, STEP_START):
            ParseTextTail<D>();
            break;
        default:
            // No other pair is ever pushed.
            m_Current.rule = RULE_DONE;
            break;
        }
    }
}

// expression(ctx) := OBRA expression(ctx) CBRA closing(ctx)
//                  | NOT expression(ANY)
//                  | numeric closing(ctx)
//                  | text operator(ctx)
// closing(ctx)    := operator(ctx), where a comparison may not follow in ctx NUM_COMPARISON
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseExpression(C_Expr_Kind context, std::uint8_t step) {
    bool afterText = false;
    switch (step) {
    case STEP_START:
        if (m_Token == TOKEN_OBRA) {
            // Each opening bracket calls this rule again in the same context: a run of them
            // pushes one frame each here, without a trip through the loop.
            do {
                Expect<D>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED);
                if (m_bFailed) {
                    return;
                }
                Call(EXPR_AFTER_BRACKET, RULE_EXPRESSION, context);
            } while (m_Token == TOKEN_OBRA);
        } else if (m_Token == TOKEN_NOT) {
            Expect<D>(TOKEN_NOT, Err::ERR_NOT_EXPECTED);
            if (m_bFailed) {
                return;
            }
            Become(RULE_EXPRESSION, KIND_ANY);
        } else if (IsNumericOperand(m_Token)) {
            if (context == KIND_TEXT_COMPARISON) {
                Reject(Err::ERR_TYPE_MISMATCH);
                return;
            }
            // The numeric expression runs here while it is a chain of operands; only a chain
            // that goes on into a bracket needs the numeric rule's frame.
            const C_Expr_ChainEnd end = ParseNumericChain<D>();
            if (end == CHAIN_FAILED) {
                return;
            }
            if (end == CHAIN_GOES_ON) {
                Call(EXPR_AFTER_NUMERIC, RULE_NUMERIC, 0);
                return;
            }
            break;
        } else if (IsTextOperand(m_Token)) {
            if (context == KIND_NUM_COMPARISON) {
                Reject(Err::ERR_TYPE_MISMATCH);
                return;
            }
            Call(EXPR_AFTER_TEXT, RULE_TEXT, false);
        } else {
            Reject(Err::ERR_UNEXPECTED_TOKEN);
        }
        return;
    case EXPR_AFTER_BRACKET:
        Expect<D>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED);
        if (m_bFailed) {
            return;
        }
        break;
    case EXPR_AFTER_NUMERIC:
        break;
    case EXPR_AFTER_TEXT:
        afterText = true;
        break;
    }
    // The closing step: after a number or a bracket, a comparison cannot follow where the
    // expression is itself the right side of a numeric comparison.
    if (!afterText && context == KIND_NUM_COMPARISON && IsComparison(m_Token)) {
        Reject(Err::ERR_TYPE_MISMATCH);
        return;
    }
    // The operator rule, a call in last position, runs at once instead of from the loop.
    Become(RULE_OPERATOR, context);
    ParseOperator<D>(context, STEP_START);
}

// operator(ctx) := (arithmetic | ADD) expression(ctx)
//                | comparison expression(NUM_COMPARISON or TEXT_COMPARISON)
//                | logical expression(LOGICAL)
//                | nothing, before any token that is not an operator
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseOperator(C_Expr_Kind context, std::uint8_t step) {
    switch (step) {
    case STEP_START:
        break;
    case OP_AFTER_NUM_COMPARISON:
        m_Kind = KIND_NUM_COMPARISON;
        Return();
        return;
    case OP_AFTER_TEXT_COMPARISON:
        m_Kind = KIND_TEXT_COMPARISON;
        Return();
        return;
    case OP_AFTER_LOGICAL:
        m_Kind = KIND_LOGICAL;
        Return();
        return;
    }

    if (!IsOperator(m_Token)) {
        Return();
        return;
    }
    if (IsArithmetic(m_Token)) {
        const bool allowed =
            m_Kind == KIND_NUMERIC || (m_Token == TOKEN_ADD && m_Kind == KIND_TEXT);
        if (!allowed) {
            Reject(Err::ERR_TYPE_MISMATCH);
            return;
        }
        NextToken<D>();
        if (m_bFailed) {
            return;
        }
        Become(RULE_EXPRESSION, context);
        return;
    }
    if (IsComparison(m_Token)) {
        if (m_Kind != KIND_NUMERIC && m_Kind != KIND_TEXT) {
            Reject(Err::ERR_TYPE_MISMATCH);
            return;
        }
        const bool numeric = m_Kind == KIND_NUMERIC;
        NextToken<D>();
        if (m_bFailed) {
            return;
        }
        if (numeric) {
            Call(OP_AFTER_NUM_COMPARISON, RULE_EXPRESSION, KIND_NUM_COMPARISON);
        } else {
            Call(OP_AFTER_TEXT_COMPARISON, RULE_EXPRESSION, KIND_TEXT_COMPARISON);
        }
        return;
    }
    // A logical operator: after a truth value, or anywhere inside the right side of a comparison
    // or of another logical operator.
    const bool allowed = IsTruthValue(m_Kind) || context == KIND_NUM_COMPARISON ||
                         context == KIND_TEXT_COMPARISON || context == KIND_LOGICAL;
    if (!allowed) {
        Reject(Err::ERR_TYPE_MISMATCH);
        return;
    }
    NextToken<D>();
    if (m_bFailed) {
        return;
    }
    Call(OP_AFTER_LOGICAL, RULE_EXPRESSION, KIND_LOGICAL);
}

// numeric := numeric-operand [numeric-tail]
//          | OBRA numeric CBRA numeric-tail
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseNumeric(std::uint8_t step) {
    if (step == CHAIN_AFTER_BRACKET) {
        Expect<D>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED);
        if (m_bFailed) {
            return;
        }
        Become(RULE_NUMERIC_TAIL, 0);
        return;
    }
    if (IsNumericOperand(m_Token)) {
        const C_Expr_ChainEnd end = ParseNumericChain<D>();
        if (end == CHAIN_DONE) {
            Return();
        } else if (end == CHAIN_GOES_ON) {
            Become(RULE_NUMERIC, 0);
        }
    } else if (m_Token == TOKEN_OBRA) {
        Expect<D>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED);
        if (m_bFailed) {
            return;
        }
        Call(CHAIN_AFTER_BRACKET, RULE_NUMERIC, 0);
    } else if (IsTextOperand(m_Token)) {
        Reject(Err::ERR_TYPE_MISMATCH);
    } else {
        Reject(Err::ERR_UNEXPECTED_TOKEN);
    }
}

// A numeric expression that begins with an operand, as far as it is a chain of operands and
// arithmetic operators: the tail after each operand, and the numeric expression after each
// operator, are calls in last position, so the whole chain runs here. It ends complete, or at a
// token after an operator that is not an operand (from where the numeric rule goes on), or failed.
template <bool D>
CEXPR_ALWAYS_INLINE C_Expr_Syntaxer::C_Expr_ChainEnd C_Expr_Syntaxer::ParseNumericChain() {
    for (;;) {
        ParseNumericOperand<D>();
        if (m_bFailed) {
            return CHAIN_FAILED;
        }
        if (!IsArithmetic(m_Token)) {
            return CHAIN_DONE;
        }
        m_Kind = KIND_NUMERIC;
        NextToken<D>();
        if (m_bFailed) {
            return CHAIN_FAILED;
        }
        if (!IsNumericOperand(m_Token)) {
            return CHAIN_GOES_ON;
        }
    }
}

// numeric-operand := NUMBER | NUMVAR
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseNumericOperand() {
    m_Kind = KIND_NUMERIC;
    NextToken<D>();
}

// numeric-tail := arithmetic numeric | nothing
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseNumericTail() {
    if (!IsArithmetic(m_Token)) {
        Return();
        return;
    }
    m_Kind = KIND_NUMERIC;
    NextToken<D>();
    if (m_bFailed) {
        return;
    }
    Become(RULE_NUMERIC, 0);
}

// text(allowNumeric) := text-operand [text-tail]
//                     | OBRA text(false) CBRA text-tail
//                     | numeric-operand [text-tail], when allowNumeric
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseText(bool bAllowNumeric, std::uint8_t step) {
    if (step == CHAIN_AFTER_BRACKET) {
        Expect<D>(TOKEN_CBRA, Err::ERR_CBRA_EXPECTED);
        if (m_bFailed) {
            return;
        }
        Become(RULE_TEXT_TAIL, 0);
        return;
    }
    if (IsTextOperand(m_Token)) {
        ParseTextOperand<D>();
    } else if (m_Token == TOKEN_OBRA) {
        Expect<D>(TOKEN_OBRA, Err::ERR_OBRA_EXPECTED);
        if (m_bFailed) {
            return;
        }
        Call(CHAIN_AFTER_BRACKET, RULE_TEXT, false);
        return;
    } else if (IsNumericOperand(m_Token)) {
        if (!bAllowNumeric) {
            Reject(Err::ERR_TYPE_MISMATCH);
            return;
        }
        // After ADD in a text chain a number stands as a text operand.
        m_Kind = KIND_TEXT;
        NextToken<D>();
    } else {
        Reject(Err::ERR_UNEXPECTED_TOKEN);
        return;
    }
    // A chain of operands joined by ADD runs here in one step: the tail after each operand, and
    // the text expression after each ADD, are calls in last position.
    for (;;) {
        if (m_bFailed) {
            return;
        }
        if (m_Token != TOKEN_ADD) {
            Return();
            return;
        }
        m_Kind = KIND_TEXT;
        NextToken<D>();
        if (m_bFailed) {
            return;
        }
        if (IsTextOperand(m_Token)) {
            ParseTextOperand<D>();
        } else if (IsNumericOperand(m_Token)) {
            // After ADD in a text chain a number stands as a text operand.
            m_Kind = KIND_TEXT;
            NextToken<D>();
        } else if (m_Token == TOKEN_OBRA) {
            Become(RULE_TEXT, false);
            return;
        } else {
            Reject(Err::ERR_UNEXPECTED_TOKEN);
            return;
        }
    }
}

// text-operand := TEXT | TEXTVAR
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseTextOperand() {
    m_Kind = KIND_TEXT;
    NextToken<D>();
}

// text-tail := ADD text(allowNumeric: the next token is a numeric operand) | nothing
template <bool D>
CEXPR_ALWAYS_INLINE void C_Expr_Syntaxer::ParseTextTail() {
    if (m_Token != TOKEN_ADD) {
        Return();
        return;
    }
    m_Kind = KIND_TEXT;
    NextToken<D>();
    if (m_bFailed) {
        return;
    }
    if (m_Token == TOKEN_OBRA || IsTextOperand(m_Token)) {
        Become(RULE_TEXT, false);
    } else if (IsNumericOperand(m_Token)) {
        Become(RULE_TEXT, true);
    } else {
        Reject(Err::ERR_UNEXPECTED_TOKEN);
    }
}

template void C_Expr_Syntaxer::Parse<true>();
template void C_Expr_Syntaxer::Parse<false>();
