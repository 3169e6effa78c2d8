// What a compiled program holds: a postfix code over two stacks, one of numbers (truth values
// are held there as 0 and 1) and one of texts, with the kind of every operand known when the
// code is made, since a variable's prefix fixes its kind. Each instruction keeps the token it
// comes from, for failures.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_PROGRAM_DATA_H
#define CEXPR_EVAL_PROGRAM_DATA_H

#include <cexpr_eval.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cexpr_eval {

enum class Op : std::uint8_t {
    PushNumber,  // numbers[arg]
    PushText,    // texts[arg]
    PushNumVar,  // the variable Variables()[arg], which must hold a number
    PushTextVar, // the variable Variables()[arg], which must hold a text
    // The operators on numbers and truth values (truth values held as 0 and 1), each in nine
    // forms: either operand may be on the stack, a constant or a numeric variable (see
    // NumericForm), which saves dispatches for the commonest shapes ("%%LVF_a%% %%GT%% 3").
    Mult,
    Div,
    IMult,
    IDiv,
    Mod,
    Add,
    Sub,
    NumEqu,
    NumDiff,
    NumGt,
    NumLt,
    NumLe,
    NumGe,
    And,
    Or,
    Xor,
    TextEqu = Mult + 9 * 16,
    TextDiff,
    TextGt,
    TextLt,
    TextLe,
    TextGe,
    Join, // arg: kJoinLeftNumber and kJoinRightNumber tell which operands are numbers
    Not,
    Fail, // failures[arg], known when the code is made
    // The last instruction of every program: the value on top of its stack is the result. Ending
    // on an instruction rather than on a count saves the run a test per instruction and a
    // dispatch on the result's kind.
    EndNumber,
    EndText,
    EndTruth
};

constexpr Op EndOf(Kind result) {
    return result == Kind::Number ? Op::EndNumber
           : result == Kind::Text ? Op::EndText
                                  : Op::EndTruth;
}

// Where an operand of a numeric operator comes from: the stack, numbers[arg] or the variable
// Variables()[arg] (arg for the left operand, arg2 for the right one).
enum Operand { kStack = 0, kConstant = 1, kVariable = 2 };
constexpr int kNumericOps = 16;

// The form of the operator (given in its stack form, Op::Mult to Op::Xor) for its operands.
constexpr Op NumericForm(Op op, int left, int right) {
    return static_cast<Op>(static_cast<int>(op) + (left * 3 + right) * kNumericOps);
}

constexpr std::uint32_t kJoinLeftNumber = 1;
constexpr std::uint32_t kJoinRightNumber = 2;

struct Instruction {
    Op op;
    std::uint32_t arg;
    std::uint32_t arg2;
};

// Where an instruction comes from: its own token, and for a numeric operator whose operand is a
// variable, that variable's token.
struct Site {
    int token;
    Span span;
    int leftToken;
    Span leftSpan;
    int rightToken;
    Span rightSpan;
};

struct KnownFailure {
    Failure failure;
    std::string message;
};

struct Program::Data {
    std::vector<Instruction> code; // ends with EndOf(result)
    std::vector<Site> sites;       // one per instruction
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<Variable> variables;
    std::vector<KnownFailure> failures;
    // The most values each stack holds at once.
    std::size_t numberDepth = 0;
    std::size_t textDepth = 0;
    Kind result = Kind::Number;
};

} // namespace cexpr_eval

#endif
