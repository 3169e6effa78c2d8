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
#include <type_traits>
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
    // The count is taken once: from the vector at each use it costs a division by sizeof(Value).
    explicit ListSource(const std::vector<Value>& values)
        : m_Values(values.data()), m_Size(values.size()) {}
    const Value* Get(const Variable&, std::uint32_t index) {
        return index < m_Size ? &m_Values[index] : nullptr;
    }

private:
    const Value* m_Values;
    std::size_t m_Size;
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

// The switch of the run is on the codes: the numeric forms have no names of their own.
constexpr int Code(Op op) {
    return static_cast<int>(op);
}

enum class At { Instruction, Left, Right };

// A failure at the instruction, or at one of its variable operands.
Error Failed(const Program::Data& data, std::size_t at, Failure failure, std::string message,
             At where = At::Instruction) {
    Error error;
    error.failure = failure;
    error.code = failure == Failure::LeftoverTokens ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                                    : C_Expr_Error::ERR_TYPE_MISMATCH;
    error.position = -1;
    error.message = std::move(message);
    const Site& site = data.sites[at];
    error.token = where == At::Left    ? site.leftToken
                  : where == At::Right ? site.rightToken
                                       : site.token;
    error.span = where == At::Left    ? site.leftSpan
                 : where == At::Right ? site.rightSpan
                                      : site.span;
    return error;
}

// A variable with no value, or with one of the wrong kind.
Error VariableFailed(const Program::Data& data, std::size_t at, std::uint32_t index,
                     const Value* value, At where) {
    const Variable& variable = data.variables[index];
    if (value == nullptr) {
        return Failed(data, at, Failure::UnknownVariable, "unknown variable " + variable.name,
                      where);
    }
    return Failed(data, at, Failure::WrongKind,
                  variable.name + " holds " + describe(value->kind()) +
                      ", but its prefix names a variable that holds " + describe(variable.kind),
                  where);
}

// What one step of a numeric operator found wrong.
enum class Fault { None, Left, Right, DivisionByZero };

// One numeric operator in one of its forms: its operands are read (left first, as the text
// gives them), computed, and the result left on the stack.
template <int Base, int LeftForm, int RightForm, class Source>
inline Fault Step(const Program::Data& data, Source& source, const Instruction in, double*& n,
                  const Value*& failed, double& divisor) {
    double left = 0;
    double right = 0;
    if constexpr (LeftForm == kConstant) {
        left = data.numbers[in.arg];
    } else if constexpr (LeftForm == kVariable) {
        const Value* value = source.Get(data.variables[in.arg], in.arg);
        if (value == nullptr || !value->is_number()) {
            failed = value;
            return Fault::Left;
        }
        left = value->number();
    }
    if constexpr (RightForm == kStack) {
        right = *--n;
    } else if constexpr (RightForm == kConstant) {
        right = data.numbers[in.arg2];
    } else {
        const Value* value = source.Get(data.variables[in.arg2], in.arg2);
        if (value == nullptr || !value->is_number()) {
            failed = value;
            return Fault::Right;
        }
        right = value->number();
    }
    if constexpr (LeftForm == kStack) {
        left = n[-1];
    }
    if (!Compute(static_cast<Op>(Base), left, right)) {
        divisor = right;
        return Fault::DivisionByZero;
    }
    if constexpr (LeftForm == kStack) {
        n[-1] = left;
    } else {
        *n++ = left;
    }
    return Fault::None;
}

Error NumericFailed(const Program::Data& data, std::size_t at, const Instruction in, Fault fault,
                    Op base, const Value* failed, double divisor) {
    if (fault == Fault::Left) {
        return VariableFailed(data, at, in.arg, failed, At::Left);
    }
    if (fault == Fault::Right) {
        return VariableFailed(data, at, in.arg2, failed, At::Right);
    }
    return Failed(data, at, Failure::DivisionByZero, DivisionByZeroMessage(base, divisor));
}

#define CEXPR_EVAL_CASE(BASE, LEFT, RIGHT)                                                         \
    case Code(NumericForm(Op::BASE, LEFT, RIGHT)):                                                 \
        fault =                                                                                    \
            Step<static_cast<int>(Op::BASE), LEFT, RIGHT>(data, source, in, n, failed, divisor);   \
        if (fault != Fault::None) {                                                                \
            return NumericFailed(data, static_cast<std::size_t>(ip - code), in, fault, Op::BASE,   \
                                 failed, divisor);                                                 \
        }                                                                                          \
        break;
#define CEXPR_EVAL_FORMS(BASE)                                                                     \
    CEXPR_EVAL_CASE(BASE, kStack, kStack)                                                          \
    CEXPR_EVAL_CASE(BASE, kStack, kConstant)                                                       \
    CEXPR_EVAL_CASE(BASE, kStack, kVariable)                                                       \
    CEXPR_EVAL_CASE(BASE, kConstant, kStack)                                                       \
    CEXPR_EVAL_CASE(BASE, kConstant, kConstant)                                                    \
    CEXPR_EVAL_CASE(BASE, kConstant, kVariable)                                                    \
    CEXPR_EVAL_CASE(BASE, kVariable, kStack)                                                       \
    CEXPR_EVAL_CASE(BASE, kVariable, kConstant)                                                    \
    CEXPR_EVAL_CASE(BASE, kVariable, kVariable)

struct NoTexts {
    NoTexts() = default;
    explicit NoTexts(std::size_t) {}
};

// Texts is false for a program that never holds a text (most conditions): its run has no text
// stack and no joined texts to set up and tear down, which is much of the cost of a short one.
template <bool Texts, class Source>
Result<Value> Run(const Program::Data& data, Source& source) {
    Stack<double, kFrameNumbers> numberStack(data.numberDepth);
    std::conditional_t<Texts, Stack<TextRef, kFrameTexts>, NoTexts> textStack{data.textDepth};
    double* n = numberStack.Base(); // one past the top
    std::conditional_t<Texts, TextRef*, NoTexts> t{};
    std::conditional_t<Texts, std::forward_list<std::string>, NoTexts> joined;
    if constexpr (Texts) {
        t = textStack.Base();
    }
    const Instruction* const code = data.code.data();
    Fault fault = Fault::None;
    const Value* failed = nullptr;
    double divisor = 0;
    // The index of an instruction is needed only for a failure: it is worked out there.
    for (const Instruction* ip = code;; ++ip) {
        const Instruction in = *ip;
        switch (Code(in.op)) {
        case Code(Op::PushNumber):
            *n++ = data.numbers[in.arg];
            break;
        case Code(Op::PushNumVar): {
            const Value* value = source.Get(data.variables[in.arg], in.arg);
            if (value == nullptr || !value->is_number()) {
                return VariableFailed(data, static_cast<std::size_t>(ip - code), in.arg, value,
                                      At::Instruction);
            }
            *n++ = value->number();
            break;
        }
            CEXPR_EVAL_FORMS(Mult)
            CEXPR_EVAL_FORMS(Div)
            CEXPR_EVAL_FORMS(IMult)
            CEXPR_EVAL_FORMS(IDiv)
            CEXPR_EVAL_FORMS(Mod)
            CEXPR_EVAL_FORMS(Add)
            CEXPR_EVAL_FORMS(Sub)
            CEXPR_EVAL_FORMS(NumEqu)
            CEXPR_EVAL_FORMS(NumDiff)
            CEXPR_EVAL_FORMS(NumGt)
            CEXPR_EVAL_FORMS(NumLt)
            CEXPR_EVAL_FORMS(NumLe)
            CEXPR_EVAL_FORMS(NumGe)
            CEXPR_EVAL_FORMS(And)
            CEXPR_EVAL_FORMS(Or)
            CEXPR_EVAL_FORMS(Xor)
        case Code(Op::Not):
            n[-1] = n[-1] == 0;
            break;
        case Code(Op::Fail): {
            const KnownFailure& failure = data.failures[in.arg];
            return Failed(data, static_cast<std::size_t>(ip - code), failure.failure,
                          failure.message);
        }
        case Code(Op::EndNumber):
            if (std::isnan(n[-1])) {
                return Failed(data, static_cast<std::size_t>(ip - code), Failure::NotANumber,
                              "the result is not a number");
            }
            return Result<Value>(std::in_place, n[-1]);
        case Code(Op::EndTruth):
            return Result<Value>(std::in_place, n[-1] != 0);
        default:
            if constexpr (Texts) {
                switch (Code(in.op)) {
                case Code(Op::PushText):
                    *t++ = RefTo(data.texts[in.arg]);
                    break;
                case Code(Op::PushTextVar): {
                    const Value* value = source.Get(data.variables[in.arg], in.arg);
                    if (value == nullptr || !value->is_text()) {
                        return VariableFailed(data, static_cast<std::size_t>(ip - code), in.arg,
                                              value, At::Instruction);
                    }
                    *t++ = RefTo(value->text());
                    break;
                }
                case Code(Op::TextEqu):
                case Code(Op::TextDiff):
                case Code(Op::TextGt):
                case Code(Op::TextLt):
                case Code(Op::TextLe):
                case Code(Op::TextGe): {
                    t -= 2;
                    // string_view compares with char_traits<char>, which compares bytes as
                    // unsigned.
                    const int c = t[0].View().compare(t[1].View());
                    bool truth = false;
                    switch (Code(in.op)) {
                    case Code(Op::TextEqu):
                        truth = c == 0;
                        break;
                    case Code(Op::TextDiff):
                        truth = c != 0;
                        break;
                    case Code(Op::TextGt):
                        truth = c > 0;
                        break;
                    case Code(Op::TextLt):
                        truth = c < 0;
                        break;
                    case Code(Op::TextLe):
                        truth = c <= 0;
                        break;
                    default:
                        truth = c >= 0;
                        break;
                    }
                    *n++ = truth;
                    break;
                }
                case Code(Op::Join): {
                    // Operands come off their stacks right first; numbers and texts keep their
                    // order on their own stacks.
                    const bool leftNumber = (in.arg & kJoinLeftNumber) != 0;
                    const bool rightNumber = (in.arg & kJoinRightNumber) != 0;
                    const double right = rightNumber ? *--n : 0;
                    const double left = leftNumber ? *--n : 0;
                    const TextRef rightText = rightNumber ? TextRef{} : *--t;
                    const TextRef leftText = leftNumber ? TextRef{} : *--t;
                    if ((leftNumber && std::isnan(left)) || (rightNumber && std::isnan(right))) {
                        return Failed(data, static_cast<std::size_t>(ip - code),
                                      Failure::NotANumber,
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
                case Code(Op::EndText):
                    return Result<Value>(std::in_place, t[-1].View());
                }
            }
            break;
        }
    }
}

#undef CEXPR_EVAL_FORMS
#undef CEXPR_EVAL_CASE

template <class Source>
Result<Value> RunProgram(const Program::Data& data, Source& source) {
    return data.textDepth == 0 ? Run<false>(data, source) : Run<true>(data, source);
}

} // namespace

const std::vector<Variable>& Program::Variables() const noexcept {
    return m_Data->variables;
}

Result<Value> Program::Evaluate() const {
    const cexpr_eval::Variables none;
    MapSource source(none);
    return RunProgram(*m_Data, source);
}

Result<Value> Program::Evaluate(const cexpr_eval::Variables& variables) const {
    MapSource source(variables);
    return RunProgram(*m_Data, source);
}

Result<Value> Program::Evaluate(const Resolver& resolver) const {
    ResolverSource source(resolver);
    return RunProgram(*m_Data, source);
}

Result<Value> Program::Evaluate(const std::vector<Value>& values) const {
    ListSource source(values);
    return RunProgram(*m_Data, source);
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
