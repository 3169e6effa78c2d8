// An example host evaluator: computes the value of an expression from the token stream that the
// library delivers, with variables that the host supplies by their full name ("LVF_speed").
//
// These are the example's semantics, not the library's: the library checks the syntax and the
// kinds of values and passes the tokens on flat; how to group them and what each operator
// computes is the evaluator's choice. This one uses the precedence table of example_operators.h
// (brackets; MULT DIV IMULT IDIV MOD; ADD SUB; comparisons; NOT; AND; XOR; OR; left to right
// within a level). Numbers are doubles, read and written without regard to the locale.
//
// Use:
//   auto* evaluator = new cexpr_example::ExampleEvaluator;   // the interpreter will own it
//   C_Expr_Interpreter interpreter(evaluator);
//   evaluator->SetNumber("LVF_speed", 3);
//   const C_Expr_Error& record = interpreter.Evaluate("%%LVF_speed%% %%GT%% 2");
//   if (record.GetErrorType() == C_Expr_Error::ERR_NONE) { ... evaluator->GetValue() ... }
//
// When the text is well formed but cannot be evaluated, Evaluate returns a record whose position
// is -1 (an evaluator sees tokens, not byte positions, so it has no byte position to report;
// every syntax error has a position of 0 or more, so -1 also tells the two apart) and whose code
// is ERR_UNEXPECTED_TOKEN for tokens left over after a complete expression (or a stream that ends
// early), ERR_TYPE_MISMATCH for every other failure. GetFailure, GetMessage and GetFailedToken
// then say what failed, in words, and at which token.
#ifndef CEXPR_EXAMPLES_EXAMPLE_EVALUATOR_H
#define CEXPR_EXAMPLES_EXAMPLE_EVALUATOR_H

#include "example_value.h"

#include <cexpr.h>

#include <map>
#include <string>
#include <vector>

namespace cexpr_example {

enum class Failure {
    None,
    UnknownVariable, // the host supplied no value under the variable's name
    DivisionByZero,  // DIV, MOD or IDIV by zero (IDIV: by a divisor whose integer part is 0)
    WrongKind,       // an operand of a kind its operator does not take ("%%NOT%% %%abc%%")
    LeftoverTokens,  // a token after a complete expression ("1 2"), which the library accepts
    Incomplete       // the tokens end before the expression does (only when fed by hand)
};

class ExampleEvaluator : public C_Expr_Semanter {
public:
    // Values by full name, prefix included. A numeric variable (LVF_, GVF_, LBB_, GBB_) that
    // holds a text, or a text variable (LBT_, GBT_) that holds a number, is a WrongKind failure
    // where it is used.
    void SetNumber(const std::string& name, double value);
    void SetText(const std::string& name, const std::string& value);
    void ClearVariables();

    void Initialise() override;
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override;
    const C_Expr_Error& Evaluate() override;

    // After a run whose record holds no error: the value of the expression.
    const Value& GetValue() const { return m_Result; }
    // After a run that failed in this evaluator: what failed, a message for people, and the
    // index (from 0, in delivery order) of the token at which it failed; otherwise None, "", -1.
    Failure GetFailure() const { return m_Failure; }
    const std::string& GetMessage() const { return m_Message; }
    int GetFailedToken() const { return m_FailedToken; }

private:
    struct PendingOperator {
        C_Expr_Tokens token;
        int index;
    };

    void PushOperand(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType,
                     int index);
    void PushBinary(C_Expr_Tokens token, int index);
    void CloseBracket(int index);
    // Applies the operator on top of the pending stack to the operands on top of theirs.
    bool ApplyTop();
    void Fail(Failure failure, std::string message, int index);

    std::map<std::string, Value> m_Variables;
    std::vector<Value> m_Operands;
    std::vector<PendingOperator> m_Operators;
    bool m_bExpectOperand = true;
    int m_TokenCount = 0;
    Value m_Result;
    Failure m_Failure = Failure::None;
    std::string m_Message;
    int m_FailedToken = -1;
};

} // namespace cexpr_example

#endif
