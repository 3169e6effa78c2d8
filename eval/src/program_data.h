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
    // The operators on numbers and truth values, in three forms: the right operand on the stack,
    // the right operand the constant numbers[arg] ("K"), or the numeric variable
    // Variables()[arg] ("V"), which saves a dispatch for the commonest shapes.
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
    MultK,
    DivK,
    IMultK,
    IDivK,
    ModK,
    AddK,
    SubK,
    NumEquK,
    NumDiffK,
    NumGtK,
    NumLtK,
    NumLeK,
    NumGeK,
    AndK,
    OrK,
    XorK,
    MultV,
    DivV,
    IMultV,
    IDivV,
    ModV,
    AddV,
    SubV,
    NumEquV,
    NumDiffV,
    NumGtV,
    NumLtV,
    NumLeV,
    NumGeV,
    AndV,
    OrV,
    XorV,
    TextEqu,
    TextDiff,
    TextGt,
    TextLt,
    TextLe,
    TextGe,
    Join, // arg: kJoinLeftNumber and kJoinRightNumber tell which operands are numbers
    Not,
    Fail // failures[arg], known when the code is made
};

// How far the "K" and "V" forms lie from the stack form.
constexpr int kNumericOps = 16;
constexpr int kConstantForm = kNumericOps;
constexpr int kVariableForm = 2 * kNumericOps;

constexpr Op Form(Op op, int form) {
    return static_cast<Op>(static_cast<int>(op) + form);
}

constexpr std::uint32_t kJoinLeftNumber = 1;
constexpr std::uint32_t kJoinRightNumber = 2;

struct Instruction {
    Op op;
    std::uint32_t arg;
};

// Where an instruction comes from: its own token, and for the "V" forms the variable's token.
struct Site {
    int token;
    Span span;
    int operandToken;
    Span operandSpan;
};

struct KnownFailure {
    Failure failure;
    std::string message;
};

struct Program::Data {
    std::vector<Instruction> code;
    std::vector<Site> sites; // one per instruction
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
