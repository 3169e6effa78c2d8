// The disassembler: what each instruction's operands are follows from its place in the tables of
// forms.
//
// SPDX-License-Identifier: MIT
#include "disassembler.h"

#include "instructions.h"
#include "program_data.h"
#include "reader.h"

namespace cexpr_eval {

// Turns a compiled program's instruction array into text, one line per instruction, for reading
// and comparing. Disassemble takes the program's data through the Reader and passes each
// instruction to a Writer, which starts the line with OpName and then asks ShapeOf which operand
// fields to print. ShapeOf finds the instruction by searching the tables of forms, so the position
// of an entry there, not its name, decides how its operands are written. Nothing is changed or
// kept between lines.
const char* OpName(Op op) {
    static const char* const kNames[] = {
#define CEXPR_EVAL_NAME(NAME) #NAME,
        CEXPR_EVAL_INSTRUCTIONS(CEXPR_EVAL_NAME)
#undef CEXPR_EVAL_NAME
    };
    // The lookup below uses the instruction's value as an index, so Op must number its entries in
    // the order of the list. This check compares only the counts, not the order.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<std::size_t>(Op::Count),
                  "every instruction has a name");
    return kNames[static_cast<int>(op)];
}

namespace {

// The operands an instruction takes, in order.
enum class Shape {
    None,
    Number,         // k
    Variable,       // V[a]
    Truth,          // a
    VariableNumber, // V[a] k
    NumberVariable, // k V[a]
    TwoVariables,   // V[a] V[b]
    Text,           // (tags, a)
    TwoTexts,       // (tags, a) (tags, b)
    Failure         // the failure a
};

Shape ShapeOf(Op op) {
    for (const auto& row : kNumericOps) {
        // Indexed by form, in step with the columns of kNumericOps: reordering the columns means
        // reordering this list too.
        const Shape shapes[kNumericForms] = {
            Shape::VariableNumber, Shape::NumberVariable, Shape::TwoVariables, Shape::Number,
            Shape::Variable,       Shape::Number,         Shape::None};
        for (int form = 0; form < kNumericForms; ++form) {
            if (row[form] == op) {
                return shapes[form];
            }
        }
    }
    for (const auto& row : kPushedOps) {
        const Shape shapes[kPushedForms] = {Shape::VariableNumber, Shape::NumberVariable,
                                            Shape::TwoVariables};
        for (int form = 0; form < kPushedForms; ++form) {
            if (row[form] == op) {
                return shapes[form];
            }
        }
    }
    for (const auto& row : kLogicalOps) {
        // Both forms carry their one constant in a, so they share a shape; which side it stands on
        // shows only in the instruction's name.
        if (row[kTK] == op || row[kKT] == op) {
            return Shape::Truth;
        }
        if (row[kST] == op) {
            return Shape::None;
        }
    }
    for (const auto& logical : kFusedOps) {
        for (const auto& row : logical) {
            if (row[kFusedVK] == op) {
                return Shape::VariableNumber;
            }
            if (row[kFusedKV] == op) {
                return Shape::NumberVariable;
            }
            if (row[kFusedVV] == op) {
                return Shape::TwoVariables;
            }
        }
    }
    for (const Op text : kTextComparisonOps) {
        if (text == op) {
            return Shape::TwoTexts;
        }
    }
    // Instructions outside the tables. One that takes operands needs a case here, or the default
    // prints its name alone.
    switch (op) {
    case Op::LoadK:
        return Shape::Number;
    case Op::LoadV:
    case Op::PushV:
        return Shape::Variable;
    case Op::LoadT:
        return Shape::Truth;
    case Op::PushText:
    case Op::JoinText:
    case Op::EndText:
        return Shape::Text;
    case Op::Fail:
        return Shape::Failure;
    default:
        return Shape::None;
    }
}

class Writer {
public:
    explicit Writer(const Program::Data& data) : m_Data(data) {}

    std::string Line(const Instruction& in) const {
        std::string line = OpName(in.op);
        // Variables and texts are indexed by unsigned numbers, as a already is. Only the shapes
        // with two variables or two texts read b.
        const auto b = static_cast<std::uint32_t>(in.b);
        switch (ShapeOf(in.op)) {
        case Shape::None:
            break;
        case Shape::Number:
            line += " " + to_string(in.k);
            break;
        case Shape::Variable:
            line += " " + Name(in.a);
            break;
        case Shape::Truth:
            line += in.a != 0 ? " true" : " false";
            break;
        case Shape::VariableNumber:
            line += " " + Name(in.a) + " " + to_string(in.k);
            break;
        case Shape::NumberVariable:
            line += " " + to_string(in.k) + " " + Name(in.a);
            break;
        case Shape::TwoVariables:
            line += " " + Name(in.a) + " " + Name(b);
            break;
        case Shape::Text:
            // The tags field holds a tag for each side: the left one tells how to read a, the
            // right one how to read b.
            line += " " + Text(LeftTag(in.tags), in.a);
            break;
        case Shape::TwoTexts:
            line += " " + Text(LeftTag(in.tags), in.a) + " " + Text(RightTag(in.tags), b);
            break;
        case Shape::Failure:
            line += " \"" + std::string(m_Data.failures[in.a].message.View()) + "\"";
            break;
        }
        return line + "\n";
    }

private:
    std::string Name(std::uint32_t index) const {
        return std::string(m_Data.variables[index].name.View());
    }

    // The tag chooses what the index counts: the program's texts or its variables. For the stack
    // the index is ignored, so EndText with a stack tag gives "EndText stack".
    std::string Text(TextTag tag, std::uint32_t index) const {
        switch (tag) {
        case kTextConstant:
            return "\"" + std::string(m_Data.texts[index].View()) + "\"";
        case kTextVariable:
            return Name(index);
        case kTextStack:
            break;
        }
        return "stack";
    }

    // Held by reference, so the program must outlive the writer.
    const Program::Data& m_Data;
};

} // namespace

std::string Disassemble(const Program& program) {
    const Program::Data& data = detail::Reader::DataOf(program);
    const Writer writer(data);
    std::string out;
    // A program with no code gives an empty string.
    for (std::size_t i = 0; i < data.codeSize; ++i) {
        out += writer.Line(data.code[i]);
    }
    return out;
}

} // namespace cexpr_eval
