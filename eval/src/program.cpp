// Running a program: one pass over its postfix code with a stack of numbers and a stack of texts,
// each sized when the program was compiled. Small stacks live in the call's frame, so that an
// evaluation with numeric operands and result allocates nothing; texts on the stack are views
// into the program, the host's variables, or texts joined during this evaluation.
//
// SPDX-License-Identifier: MIT
#include "compiler.h"
#include "numbers.h"
#include "numeric_ops.h"
#include "program_data.h"

#include <cmath>
#include <forward_list>
#include <memory>
#include <string_view>
#include <utility>

namespace cexpr_eval {

namespace {

constexpr std::size_t kFrameNumbers = 64;
constexpr std::size_t kFrameTexts = 16;

struct TextRef {
    const char* data;
    std::size_t size;
    std::string_view View() const { return {data, size}; }
};

TextRef RefTo(const std::string& text) {
    return {text.data(), text.size()};
}

// A stack of trivially copyable values, in the frame when it is small enough.
template <class T, std::size_t N>
class Stack {
public:
    explicit Stack(std::size_t depth) {
        if (depth > N) {
            m_Heap.reset(new T[depth]);
            m_Base = m_Heap.get();
        }
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    T* Base() { return m_Base; }

private:
    T m_Frame[N];
    std::unique_ptr<T[]> m_Heap;
    T* m_Base = m_Frame;
};

class MapSource {
public:
    explicit MapSource(const Variables& variables) : m_Variables(variables) {}
    const Value* Get(const Variable& variable, std::uint32_t) {
        const auto found = m_Variables.find(variable.name);
        return found == m_Variables.end() ? nullptr : &found->second;
    }

private:
    const Variables& m_Variables;
};

class ListSource {
public:
    explicit ListSource(const std::vector<Value>& values) : m_Values(values) {}
    const Value* Get(const Variable&, std::uint32_t index) {
        return index < m_Values.size() ? &m_Values[index] : nullptr;
    }

private:
    const std::vector<Value>& m_Values;
};

class ResolverSource {
public:
    explicit ResolverSource(const Resolver& resolver) : m_Resolver(resolver) {}
    const Value* Get(const Variable& variable, std::uint32_t) {
        std::optional<Value> value = m_Resolver(variable.name);
        if (!value) {
            return nullptr;
        }
        if (!value->is_text()) {
            m_Scratch = *value;
            return &m_Scratch;
        }
        // A text stays on the stack as a view, so it must outlive the evaluation.
        m_Kept.push_front(std::move(*value));
        return &m_Kept.front();
    }

private:
    const Resolver& m_Resolver;
    Value m_Scratch;
    std::forward_list<Value> m_Kept;
};

// A failure at the instruction, or at its variable operand.
Error Failed(const Program::Data& data, std::size_t at, Failure failure, std::string message,
             bool atOperand = false) {
    Error error;
    error.failure = failure;
    error.code = failure == Failure::LeftoverTokens ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                                    : C_Expr_Error::ERR_TYPE_MISMATCH;
    error.position = -1;
    error.message = std::move(message);
    const Site& site = data.sites[at];
    error.token = atOperand ? site.operandToken : site.token;
    error.span = atOperand ? site.operandSpan : site.span;
    return error;
}

// A variable with no value, or with one of the wrong kind.
Error VariableFailed(const Program::Data& data, std::size_t at, std::uint32_t index,
                     const Value* value, bool atOperand) {
    const Variable& variable = data.variables[index];
    if (value == nullptr) {
        return Failed(data, at, Failure::UnknownVariable, "unknown variable " + variable.name,
                      atOperand);
    }
    return Failed(data, at, Failure::WrongKind,
                  variable.name + " holds " + describe(value->kind()) +
                      ", but its prefix names a variable that holds " + describe(variable.kind),
                  atOperand);
}

// The three forms of an operator on numbers or truth values.
#define CEXPR_EVAL_NUMERIC_CASES(NAME)                                                             \
    case Op::NAME:                                                                                 \
        --n;                                                                                       \
        if (!Compute(Op::NAME, n[-1], n[0])) {                                                     \
            return Failed(data, i, Failure::DivisionByZero,                                        \
                          DivisionByZeroMessage(Op::NAME, n[0]));                                  \
        }                                                                                          \
        break;                                                                                     \
    case Op::NAME##K: {                                                                            \
        const double right = data.numbers[in.arg];                                                 \
        if (!Compute(Op::NAME, n[-1], right)) {                                                    \
            return Failed(data, i, Failure::DivisionByZero,                                        \
                          DivisionByZeroMessage(Op::NAME, right));                                 \
        }                                                                                          \
        break;                                                                                     \
    }                                                                                              \
    case Op::NAME##V: {                                                                            \
        const Value* value = source.Get(data.variables[in.arg], in.arg);                           \
        if (value == nullptr || !value->is_number()) {                                             \
            return VariableFailed(data, i, in.arg, value, true);                                   \
        }                                                                                          \
        const double right = value->number();                                                      \
        if (!Compute(Op::NAME, n[-1], right)) {                                                    \
            return Failed(data, i, Failure::DivisionByZero,                                        \
                          DivisionByZeroMessage(Op::NAME, right));                                 \
        }                                                                                          \
        break;                                                                                     \
    }

template <class Source>
Result<Value> Run(const Program::Data& data, Source& source) {
    Stack<double, kFrameNumbers> numberStack(data.numberDepth);
    Stack<TextRef, kFrameTexts> textStack(data.textDepth);
    double* n = numberStack.Base(); // one past the top
    TextRef* t = textStack.Base();
    std::forward_list<std::string> joined;
    const Instruction* const code = data.code.data();
    const std::size_t size = data.code.size();
    for (std::size_t i = 0; i < size; ++i) {
        const Instruction in = code[i];
        switch (in.op) {
        case Op::PushNumber:
            *n++ = data.numbers[in.arg];
            break;
        case Op::PushText:
            *t++ = RefTo(data.texts[in.arg]);
            break;
        case Op::PushNumVar:
        case Op::PushTextVar: {
            const Value* value = source.Get(data.variables[in.arg], in.arg);
            if (in.op == Op::PushNumVar) {
                if (value == nullptr || !value->is_number()) {
                    return VariableFailed(data, i, in.arg, value, false);
                }
                *n++ = value->number();
            } else {
                if (value == nullptr || !value->is_text()) {
                    return VariableFailed(data, i, in.arg, value, false);
                }
                *t++ = RefTo(value->text());
            }
            break;
        }
            CEXPR_EVAL_NUMERIC_CASES(Mult)
            CEXPR_EVAL_NUMERIC_CASES(Div)
            CEXPR_EVAL_NUMERIC_CASES(IMult)
            CEXPR_EVAL_NUMERIC_CASES(IDiv)
            CEXPR_EVAL_NUMERIC_CASES(Mod)
            CEXPR_EVAL_NUMERIC_CASES(Add)
            CEXPR_EVAL_NUMERIC_CASES(Sub)
            CEXPR_EVAL_NUMERIC_CASES(NumEqu)
            CEXPR_EVAL_NUMERIC_CASES(NumDiff)
            CEXPR_EVAL_NUMERIC_CASES(NumGt)
            CEXPR_EVAL_NUMERIC_CASES(NumLt)
            CEXPR_EVAL_NUMERIC_CASES(NumLe)
            CEXPR_EVAL_NUMERIC_CASES(NumGe)
            CEXPR_EVAL_NUMERIC_CASES(And)
            CEXPR_EVAL_NUMERIC_CASES(Or)
            CEXPR_EVAL_NUMERIC_CASES(Xor)
        case Op::TextEqu:
        case Op::TextDiff:
        case Op::TextGt:
        case Op::TextLt:
        case Op::TextLe:
        case Op::TextGe: {
            t -= 2;
            // string_view compares with char_traits<char>, which compares bytes as unsigned.
            const int c = t[0].View().compare(t[1].View());
            bool truth = false;
            switch (in.op) {
            case Op::TextEqu:
                truth = c == 0;
                break;
            case Op::TextDiff:
                truth = c != 0;
                break;
            case Op::TextGt:
                truth = c > 0;
                break;
            case Op::TextLt:
                truth = c < 0;
                break;
            case Op::TextLe:
                truth = c <= 0;
                break;
            default:
                truth = c >= 0;
                break;
            }
            *n++ = truth;
            break;
        }
        case Op::Join: {
            // Operands come off their stacks right first; numbers and texts keep their order on
            // their own stacks.
            const bool leftNumber = (in.arg & kJoinLeftNumber) != 0;
            const bool rightNumber = (in.arg & kJoinRightNumber) != 0;
            const double right = rightNumber ? *--n : 0;
            const double left = leftNumber ? *--n : 0;
            const TextRef rightText = rightNumber ? TextRef{} : *--t;
            const TextRef leftText = leftNumber ? TextRef{} : *--t;
            if ((leftNumber && std::isnan(left)) || (rightNumber && std::isnan(right))) {
                return Failed(data, i, Failure::NotANumber,
                              "the result is not a number: %%ADD%% joins NaN to a text");
            }
            // A chain of joins grows the text it joined last in place, so that a long chain
            // copies each byte once.
            const bool grow =
                !leftNumber && !joined.empty() && leftText.data == joined.front().data();
            if (!grow) {
                joined.emplace_front();
                if (leftNumber) {
                    AppendNumber(joined.front(), left);
                } else {
                    joined.front().append(leftText.data, leftText.size);
                }
            }
            std::string& text = joined.front();
            if (rightNumber) {
                AppendNumber(text, right);
            } else {
                text.append(rightText.data, rightText.size);
            }
            *t++ = RefTo(text);
            break;
        }
        case Op::Not:
            n[-1] = n[-1] == 0;
            break;
        case Op::Fail: {
            const KnownFailure& failure = data.failures[in.arg];
            return Failed(data, i, failure.failure, failure.message);
        }
        }
    }
    switch (data.result) {
    case Kind::Number:
        if (std::isnan(n[-1])) {
            return Failed(data, size - 1, Failure::NotANumber, "the result is not a number");
        }
        return Result<Value>(std::in_place, n[-1]);
    case Kind::Text:
        return Result<Value>(std::in_place, t[-1].View());
    case Kind::Truth:
        break;
    }
    return Result<Value>(std::in_place, n[-1] != 0);
}

#undef CEXPR_EVAL_NUMERIC_CASES

} // namespace

const std::vector<Variable>& Program::Variables() const noexcept {
    return m_Data->variables;
}

Result<Value> Program::Evaluate() const {
    const cexpr_eval::Variables none;
    MapSource source(none);
    return Run(*m_Data, source);
}

Result<Value> Program::Evaluate(const cexpr_eval::Variables& variables) const {
    MapSource source(variables);
    return Run(*m_Data, source);
}

Result<Value> Program::Evaluate(const Resolver& resolver) const {
    ResolverSource source(resolver);
    return Run(*m_Data, source);
}

Result<Value> Program::Evaluate(const std::vector<Value>& values) const {
    ListSource source(values);
    return Run(*m_Data, source);
}

Result<Program> Compile(std::string_view text) {
    Result<std::shared_ptr<const Program::Data>> data = CompileData(text);
    if (!data) {
        return data.error();
    }
    return Program(std::move(*data));
}

Result<Value> Evaluate(std::string_view text, const Variables& variables) {
    const Result<Program> program = Compile(text);
    if (!program) {
        return program.error();
    }
    return program->Evaluate(variables);
}

Result<Value> Evaluate(std::string_view text, const Resolver& resolver) {
    const Result<Program> program = Compile(text);
    if (!program) {
        return program.error();
    }
    return program->Evaluate(resolver);
}

} // namespace cexpr_eval
