// The example evaluator: operator precedence over the library's flat token stream, computed as
// the tokens arrive (shunting-yard, on two explicit stacks, so that deeply bracketed texts need no
// deep call stack).
#include "example_evaluator.h"

#include "example_operators.h"

#include <utility>

namespace cexpr_example {

namespace {

// Indexed directly by the variable type, so the order must match the enum from VARTYPE_LVF to
// VARTYPE_GBT.
const char* const kPrefixes[] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};

// The token as it is written in the text, for messages.
std::string Written(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType) {
    if (token == TOKEN_NUMBER) {
        return text;
    }
    // The range check keeps the index inside kPrefixes. The text arrives without its prefix:
    // "speed" with VARTYPE_LVF becomes "%%LVF_speed%%".
    if ((token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR) && varType >= VARTYPE_LVF &&
        varType <= VARTYPE_GBT) {
        return "%%" + std::string(kPrefixes[varType]) + text + "%%";
    }
    if (token == TOKEN_TEXT) {
        return "%%" + text + "%%";
    }
    return std::string("%%") + KeywordOf(token) + "%%";
}

} // namespace

void ExampleEvaluator::SetNumber(const std::string& name, double value) {
    m_Variables[name] = value;
}

void ExampleEvaluator::SetText(const std::string& name, const std::string& value) {
    m_Variables[name] = value;
}

void ExampleEvaluator::ClearVariables() {
    m_Variables.clear();
}

// Must run before the first token of each run: a failure left from the last run would make
// AddToken ignore everything. The variables are kept, so one set of values can serve many runs.
void ExampleEvaluator::Initialise() {
    m_Operands.clear();
    m_Operators.clear();
    m_bExpectOperand = true;
    m_TokenCount = 0;
    m_Result = Value();
    m_Failure = Failure::None;
    m_Message.clear();
    m_FailedToken = -1;
    m_Error.SetErrorType(C_Expr_Error::ERR_NONE);
    m_Error.SetErrorPos(-1);
}

// Alternates between two states, operand expected and operator expected. For 2 ADD 3 MULT 4, ADD
// stays pending because MULT binds tighter; Evaluate then applies MULT to get 12 and ADD to get
// 14.
void ExampleEvaluator::AddToken(const std::string& text, C_Expr_Tokens token,
                                C_Expr_TokensVarType varType) {
    // Counted even after a failure, so that indexes keep matching the order of delivery.
    const int index = m_TokenCount++;
    // The first failure stands; Fail has emptied both stacks, so later tokens would have nothing
    // valid to work on.
    if (m_Failure != Failure::None) {
        return;
    }
    const bool isOperand = token == TOKEN_NUMBER || token == TOKEN_TEXT || token == TOKEN_NUMVAR ||
                           token == TOKEN_TEXTVAR;
    if (m_bExpectOperand) {
        if (isOperand) {
            PushOperand(text, token, varType, index);
        } else if (token == TOKEN_OBRA || token == TOKEN_NOT) {
            // A prefix token only waits on the stack, and an operand is still expected after it.
            m_Operators.push_back({token, index});
        } else {
            Fail(Failure::Incomplete,
                 "an operand was expected, not " + Written(text, token, varType), index);
        }
        return;
    }
    // An operator is still expected after the bracket closes, since the bracketed part now counts
    // as one complete operand.
    if (token == TOKEN_CBRA) {
        // NOT has a level too but cannot follow an operand, so it is excluded here and reported as
        // left over.
        CloseBracket(index);
    } else if (LevelOf(token) && token != TOKEN_NOT) {
        PushBinary(token, index);
    } else {
        Fail(Failure::LeftoverTokens,
             "the expression is complete before " + Written(text, token, varType) +
                 "; the tokens from there on were not evaluated",
             index);
    }
}

void ExampleEvaluator::PushOperand(const std::string& text, C_Expr_Tokens token,
                                   C_Expr_TokensVarType varType, int index) {
    if (token == TOKEN_TEXT) {
        m_Operands.emplace_back(text);
    } else if (token == TOKEN_NUMBER) {
        const std::optional<double> number = ParseNumber(text);
        if (!number) {
            Fail(Failure::WrongKind, "'" + text + "' is not a number", index);
            return;
        }
        m_Operands.emplace_back(*number);
    } else {
        const std::string written = Written(text, token, varType);
        // Cuts the two percent signs off each end: "%%LVF_speed%%" has 13 characters, and the 9
        // from index 2 are "LVF_speed", the key the host used.
        const std::string name = written.substr(2, written.size() - 4);
        const auto found = m_Variables.find(name);
        if (found == m_Variables.end()) {
            Fail(Failure::UnknownVariable, "unknown variable " + name, index);
            return;
        }
        const Kind expected = token == TOKEN_NUMVAR ? Kind::Number : Kind::Text;
        if (KindOf(found->second) != expected) {
            Fail(Failure::WrongKind,
                 name + " holds " + DescribeKind(KindOf(found->second)) + ", but its prefix " +
                     "names a variable that holds " + DescribeKind(expected),
                 index);
            return;
        }
        // Pushed as a copy, so that ApplyTop can move operands about without touching the host's
        // variable.
        m_Operands.push_back(found->second);
    }
    m_bExpectOperand = false;
}

// For 10 SUB 2 SUB 3, the second SUB finds the first at its own level and applies it, leaving 8,
// so the result is 5. A pending NOT waits when GT arrives but is applied when AND does. An opening
// bracket ends the loop before its level is read, as it has none.
void ExampleEvaluator::PushBinary(C_Expr_Tokens token, int index) {
    const int level = *LevelOf(token);
    // Left to right within a level: pending operators of the same level or tighter apply first.
    while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA &&
           *LevelOf(m_Operators.back().token) >= level) {
        if (!ApplyTop()) {
            return;
        }
    }
    m_Operators.push_back({token, index});
    m_bExpectOperand = true;
}

void ExampleEvaluator::CloseBracket(int index) {
    while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA) {
        if (!ApplyTop()) {
            return;
        }
    }
    // The loop ran out of operators without meeting an opening bracket, so this one closes
    // nothing.
    if (m_Operators.empty()) {
        Fail(Failure::LeftoverTokens,
             "the expression is complete before %%CBRA%%, which closes no bracket; the tokens "
             "from there on were not evaluated",
             index);
        return;
    }
    // The opening bracket goes without being applied; the value of its contents stays on top of
    // the operands.
    m_Operators.pop_back();
}

bool ExampleEvaluator::ApplyTop() {
    // A copy, because the pop would leave a reference dangling, and op.index is still needed for a
    // failure message.
    const PendingOperator op = m_Operators.back();
    m_Operators.pop_back();
    const std::size_t needed = op.token == TOKEN_NOT ? 1 : 2;
    if (m_Operands.size() < needed) {
        Fail(Failure::Incomplete, "an operand is missing", op.index);
        return false;
    }
    Applied applied;
    if (op.token == TOKEN_NOT) {
        applied = ApplyNot(m_Operands.back());
        m_Operands.pop_back();
    } else {
        // The right operand was pushed last and so comes off first; swapping the two would turn 10
        // SUB 2 into 2 SUB 10.
        Value right = std::move(m_Operands.back());
        m_Operands.pop_back();
        // The left operand is passed while still on the stack, so it may be popped only after the
        // call.
        applied = ApplyBinary(op.token, m_Operands.back(), right);
        m_Operands.pop_back();
    }
    if (applied.fault != Applied::Fault::None) {
        Fail(applied.fault == Applied::Fault::DivisionByZero ? Failure::DivisionByZero
                                                             : Failure::WrongKind,
             std::move(applied.message), op.index);
        return false;
    }
    m_Operands.push_back(std::move(applied.value));
    return true;
}

// Emptying the stacks ends the computation. The token index is kept apart in m_FailedToken,
// because the record's position is for bytes and stays -1.
void ExampleEvaluator::Fail(Failure failure, std::string message, int index) {
    m_Failure = failure;
    m_Message = std::move(message);
    m_FailedToken = index;
    m_Operands.clear();
    m_Operators.clear();
    const bool misplaced = failure == Failure::LeftoverTokens || failure == Failure::Incomplete;
    m_Error.SetErrorType(misplaced ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                   : C_Expr_Error::ERR_TYPE_MISMATCH);
    m_Error.SetErrorPos(-1);
}

// Finishes what the tokens left pending. Call it once per run, after the last token: it moves the
// value out and empties the operand stack.
const C_Expr_Error& ExampleEvaluator::Evaluate() {
    if (m_Failure != Failure::None) {
        return m_Error;
    }
    if (m_bExpectOperand) {
        // For a stream with no tokens at all the index comes out as -1.
        Fail(Failure::Incomplete, "the tokens end where an operand was expected", m_TokenCount - 1);
        return m_Error;
    }
    while (!m_Operators.empty()) {
        // CloseBracket removes each bracket that gets closed, so one still here was never closed.
        if (m_Operators.back().token == TOKEN_OBRA) {
            Fail(Failure::Incomplete, "a bracket is not closed", m_Operators.back().index);
            return m_Error;
        }
        if (!ApplyTop()) {
            return m_Error;
        }
    }
    // Every operand but the first came with a binary operator that has now used it up, so exactly
    // one value remains.
    m_Result = std::move(m_Operands.back());
    m_Operands.clear();
    return m_Error;
}

} // namespace cexpr_example
