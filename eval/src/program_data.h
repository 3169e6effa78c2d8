// What a compiled program holds, in one heap block: a header with the program's variables and
// sizes, then its code, its texts, its known failures, and a side table that keeps, for every
// instruction, the tokens it comes from, and a copy of the text. The run reads only the code, the
// texts and the header; the side table serves failures off the hot path, and the copy of the text
// the byte spans of the tokens that failures name and the plan that explains an evaluation, each
// made on the first call that asks for it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_PROGRAM_DATA_H
#define CEXPR_EVAL_PROGRAM_DATA_H

#include "instructions.h"
#include "made_once.h"
#include "reader.h"
#include "text_ref.h"

#include <cexpr_eval.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace cexpr_eval {

// The tokens an instruction comes from, as indexes into the text's tokens (-1 for none): its own
// (an operator's, a leaf's, or for a folded constant the operator that made it); the tokens of its
// variable operands (left for the operand a, right for b); and for a fused instruction the
// comparison's own token.
struct Site {
    std::int32_t token;
    std::int32_t left;
    std::int32_t right;
    std::int32_t inner;
};

struct KnownFailure {
    Failure failure;
    TextRef message;
};

// A variable of the program: its full name, the key under which a Variables table keeps it, and
// the kind its prefix needs.
struct VariableInfo {
    TextRef name;
    detail::Reader::Key key;
    Kind kind;
};

struct ExplainPlan;
// Frees a plan (explain_plan.cpp), so that the header needs no more than its name.
struct ExplainPlanDeleter {
    void operator()(const ExplainPlan* plan) const noexcept;
};

struct Program::Data {
    mutable std::atomic<std::size_t> references{1};
    const VariableInfo* variables = nullptr;
    // The kind each variable's prefix needs, beside one another for the list form's check.
    const Kind* kinds = nullptr;
    std::size_t variableCount = 0;
    // Variables() as the public interface gives it, made on its first call: a compile that no one
    // asks for its variables allocates only its block.
    MadeOnce<std::vector<Variable>> list;
    // Whether the variables' keys are made: they are made on the first lookup by name
    // (KeyedVariables below), so that a compile that is only evaluated from lists or bindings does
    // not hash names.
    mutable std::atomic<bool> keyed{false};
    mutable std::once_flag keying;
    const Instruction* code = nullptr; // ends with an End or a Fail instruction
    const Site* sites = nullptr;       // one per instruction
    const TextRef* texts = nullptr;
    const KnownFailure* failures = nullptr;
    std::size_t codeSize = 0;
    std::size_t tokenCount = 0;
    // The most values and texts the stacks hold at once.
    std::size_t valueDepth = 0;
    std::size_t textDepth = 0;
    // Whether the code pushes values, and texts (or joins): the run sets up only the stacks the
    // program uses.
    bool usesValues = false;
    bool usesTexts = false;
    // The text the program was compiled from, and the plan of its explanations (made from it on
    // the first Explain).
    TextRef source{nullptr, 0};
    MadeOnce<ExplainPlan, ExplainPlanDeleter> plan;
    // The byte span of every token, made from the text on the first failure that names a token,
    // so that a compile copies none.
    MadeOnce<std::vector<Span>> spans;
};

// The span of a token of the program's text (token below tokenCount).
Span TokenSpan(const Program::Data& data, std::size_t token);

// Makes the variables' keys, once.
void MakeKeys(const Program::Data& data);

// The program's variables with their keys made, for lookups by name.
inline const VariableInfo* KeyedVariables(const Program::Data& data) {
    if (!data.keyed.load(std::memory_order_acquire)) {
        MakeKeys(data);
    }
    return data.variables;
}

// Frees a block that no program refers to any more.
void FreeProgramData(const Program::Data* data) noexcept;

} // namespace cexpr_eval

#endif
