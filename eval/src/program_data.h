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
    TextEqu,
    TextDiff,
    TextGt,
    TextLt,
    TextLe,
    TextGe,
    Join, // arg: kJoinLeftNumber and kJoinRightNumber tell which operands are numbers
    And,
    Or,
    Xor,
    Not,
    Fail // failures[arg], known when the code is made
};

constexpr std::uint32_t kJoinLeftNumber = 1;
constexpr std::uint32_t kJoinRightNumber = 2;

struct Instruction {
    Op op;
    std::uint32_t arg;
};

// Where an instruction comes from.
struct Site {
    int token;
    Span span;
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
