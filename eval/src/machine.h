// Running a program: one pass over its code with the registers x and t in locals, a stack of
// values and a stack of texts, each sized when the program was compiled and held in the call's
// frame when small (so that an evaluation with numeric operands and result allocates nothing).
// Texts on the stack are views into the program, the host's variables, or texts joined during
// this evaluation.
//
// The run is a template on how it reads variables. A fast access reads a variable that is known
// to hold the kind its prefix needs (the caller checked every variable once, before the run); a
// checked access may find a variable missing or of another kind, and the run then fails at that
// read, which comes in the text's order.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_MACHINE_H
#define CEXPR_EVAL_MACHINE_H

#include "instructions.h"
#include "messages.h"
#include "numbers.h"
#include "operators.h"
#include "program_data.h"

#include <cexpr_eval.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <forward_list>
#include <memory>
#include <string>

namespace cexpr_eval {

// What a variable holds, as a checked read finds it.
enum class Held : std::uint8_t { Nothing, Number, Text, Truth };

// A checked access: a read that fails says what the variable held instead.
class CheckedSource {
public:
    // Returns false when the variable is missing or holds no number; the run then ends at once
    // with VariableFailed, which gets held. The read macro starts held at Nothing, so an
    // implementation has to set it when the variable does exist but is of another kind. On success
    // held is ignored and out must be filled.
    virtual bool Number(std::uint32_t index, double& out, Held& held) = 0;
    // Works as Number does, but hands out a view. The run keeps that view on the text stack
    // without copying its bytes, so they must stay in place and unchanged until the run has built
    // its result.
    virtual bool Text(std::uint32_t index, TextRef& out, Held& held) = 0;
    // Added to the message for an unknown variable.
    virtual const char* UnknownNote() const { return ""; }

protected:
    // Protected and not virtual: a source cannot be deleted through this base, so whoever made it
    // keeps it and ends its life. The run holds just a reference.
    ~CheckedSource() = default;
};

// Passed to Run as its Access parameter. An access whose kChecked is false needs no source; it
// offers Number(index) and Text(index), which return the value directly and have no way to fail.
struct CheckedAccess {
    // Tested with if constexpr in the read macros, so the branch that does not fit the access is
    // dropped when Run is instantiated, and an access need only have the members its own branch
    // uses.
    static constexpr bool kChecked = true;
    // A reference, so copying the access at the start of a run copies no variables. It also lets
    // the run call the non-const reads through its const copy. The source must outlive the run.
    CheckedSource& source;
};

// Which operand of the instruction a failed read was: a or b.
enum class Operand { A, B };

// The failures, out of the run's way.
Error VariableFailed(const Program::Data& data, const Instruction* ip, Operand operand,
                     std::uint32_t index, Held held, Kind needed, const CheckedSource& source);
// Called when Arithmetic returns false. The divisor is the right operand as it stands after that
// call, and ip tells which instruction of the program failed.
Error DivisionFailed(const Program::Data& data, const Instruction* ip, Binary op, double divisor);
// For failures noticed by a test in the run itself: here, a NaN about to be joined to a text or
// returned as the result.
Error Failed(const Program::Data& data, const Instruction* ip, Failure failure,
             std::string message);
// Gets neither the registers nor the stacks: everything it reports has to be found from the
// program's data and the instruction.
Error KnownFailed(const Program::Data& data, const Instruction* ip);

namespace machine {

// Holds no mark of which member is in use; the order of instructions decides it. A slot pushed as
// x must be popped by an instruction that reads x, and one pushed as t by one that reads t.
union Slot {
    double x;
    unsigned t;
};

// A stack of trivially copyable values, in the frame when it is small enough.
template <class T, std::size_t N>
class Stack {
public:
    // The depth must cover the deepest point the program reaches, since pushes and pops test no
    // bounds. A depth equal to N still fits the frame: for Stack<Slot, 32>, 32 values stay in
    // m_Frame and 33 go to the heap. The elements of a Slot stack start uninitialized, so each
    // must be pushed before it is read.
    explicit Stack(std::size_t depth) {
        if (depth > N) {
            m_Heap.reset(new T[depth]);
            m_Base = m_Heap.get();
        }
    }
    // m_Base may point into the object's own m_Frame; a member by member copy would point into the
    // frame of the other stack.
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    // The bottom of the stack. The stack does not track its top: the run moves a pointer of its
    // own, which starts here.
    T* Base() { return m_Base; }

private:
    T m_Frame[N];
    // Stays null while the values fit the frame; otherwise it owns the array m_Base points to and
    // frees it however the run returns.
    std::unique_ptr<T[]> m_Heap;
    // Set before the constructor's body runs, so the body changes it only for a deep stack.
    T* m_Base = m_Frame;
};

// The text stack and the texts joined during one run. A joined text is written into a buffer in
// the frame while the buffer has room (the joins of most conditions are short), otherwise into a
// heap text of its own, kept with the others until the run ends; the heap's part is made only
// then. Joins never nest: a join's pieces are leaves and numbers.
class TextState {
public:
    // m_Stack is declared before top, so it is already built, with its final base chosen, when top
    // is taken from it.
    explicit TextState(std::size_t depth) : m_Stack(depth), top(m_Stack.Base()) {}

    // Starts a text right behind the finished ones. m_Used is not set back, because views on the
    // text stack may still point at the earlier bytes. There is one m_Start and one m_OnHeap, so a
    // join must reach End before the next one begins.
    void Begin() {
        m_Start = m_Used;
        m_OnHeap = false;
    }
    // Adds a piece to the join begun last. Once a join has moved to the heap, its later pieces
    // follow it there, even ones that would fit the frame, so that the text stays in one run of
    // bytes.
    void Append(const char* data, std::size_t size) {
        // m_Used never passes kFrameBytes, so the subtraction cannot wrap around. With 250 bytes
        // used, 6 are left: a piece of 6 bytes still fits, while one of 7 sends the join to the
        // heap.
        if (!m_OnHeap && size <= kFrameBytes - m_Used) {
            // An empty view may have a null data pointer, which memcpy does not allow even for a
            // size of zero.
            if (size != 0) {
                std::memcpy(m_Frame + m_Used, data, size);
            }
            m_Used += size;
            return;
        }
        if (!m_OnHeap) {
            // What the text holds so far moves to the heap, and the frame gives its room back.
            if (m_Heap == nullptr) {
                // Made once, on the first join that outgrows the frame, and used again by later
                // ones.
                m_Heap = std::make_unique<Heap>();
            }
            // assign replaces whatever building held. If the join began at 240 and m_Used is 250,
            // a piece of 10 bytes finds room for 6: the 10 bytes from 240 are copied here, the
            // append below makes the text 20 long, and m_Used returns to 240 for the next join.
            m_Heap->building.assign(m_Frame + m_Start, m_Used - m_Start);
            m_Used = m_Start;
            m_OnHeap = true;
        }
        // The string may move its bytes as it grows. That harms nothing, since no view of a text
        // is handed out before End.
        m_Heap->building.append(data, size);
    }
    // The digits are written to a local buffer first and then appended like any other piece, so a
    // number can also be the piece that moves the join to the heap.
    void AppendNumber(double number) {
        char written[kNumberBytes];
        // WriteNumber returns the length it wrote. Both arguments are evaluated before Append is
        // entered, so the buffer is filled by the time its bytes are copied.
        Append(written, WriteNumber(number, written));
    }
    // Gives a view of the finished text, which holds until the run ends. Nothing has to be closed
    // off in the frame: the next Begin starts at m_Used, just past this text.
    TextRef End() {
        if (!m_OnHeap) {
            return {m_Frame + m_Start, m_Used - m_Start};
        }
        // The text gets its own list node before its address is taken. A short string keeps its
        // characters inside the string object, so a view taken from building would not follow the
        // move.
        m_Heap->joined.push_front(std::move(m_Heap->building));
        // A string that was moved from has an unspecified value; this makes it plainly empty.
        m_Heap->building = std::string();
        const std::string& joined = m_Heap->joined.front();
        return {joined.data(), joined.size()};
    }
    // The text a value is made of: the heap text joined last is given away rather than copied.
    Value Take(TextRef text) {
        // Addresses are compared, not contents, and only with the text joined last. Texts from the
        // frame, the program or a variable, and heap texts joined earlier, take the way below.
        if (m_Heap != nullptr && !m_Heap->joined.empty() &&
            text.data == m_Heap->joined.front().data()) {
            // This empties the list's string, so other views of that text are dead afterwards. It
            // is therefore fit only for the last step of a run, where EndText uses it.
            return Value(std::move(m_Heap->joined.front()));
        }
        return Value(text.View());
    }

private:
    // The room is shared by all joins of a run, not given to each: three joins of 100 bytes put
    // two texts in the frame and the third on the heap.
    static constexpr std::size_t kFrameBytes = 256;
    Stack<TextRef, 16> m_Stack;

public:
    // One past the topmost text: a push writes and then advances, a pop steps back and then reads.
    // The run moves it directly.
    TextRef* top;

private:
    // Bytes of m_Frame in use. Those below m_Start belong to finished texts and must not change;
    // those from m_Start to m_Used belong to the join being written.
    std::size_t m_Used = 0;
    std::size_t m_Start = 0;
    // Tells where the current join is being written. Begin clears it, so a join after a long one
    // tries the frame again.
    bool m_OnHeap = false;
    struct Heap {
        std::string building;
        // Adding a node leaves the other nodes where they are, so views of earlier texts hold
        // while more are joined, even for short strings stored inside their node. A vector could
        // move them when it grows.
        std::forward_list<std::string> joined;
    };
    std::unique_ptr<Heap> m_Heap;
    // Left uninitialized, which keeps the start of a run cheap; only bytes below m_Used have been
    // written.
    char m_Frame[kFrameBytes];
};
// The stacks a run needs: none for a program that never pushes (most short conditions), the value
// stack alone for one without text operands on a stack or joins (most longer conditions), or both.
enum class Stacks { None, Values, All };

// The general form serves Stacks::All. The choice of S must match the program: a run with too
// small a frame treats the instructions that need the larger one as impossible and does not report
// them.
template <Stacks S>
struct Frame {
    explicit Frame(const Program::Data& data) : values(data.valueDepth), text(data.textDepth) {}
    Slot* ValueBase() { return values.Base(); }
    Stack<Slot, 32> values;
    TextState text;
};
// Has no text member, so code in the run that names frame.text must stand under if constexpr for
// Stacks::All, or this form would not compile.
template <>
struct Frame<Stacks::Values> {
    explicit Frame(const Program::Data& data) : values(data.valueDepth) {}
    Slot* ValueBase() { return values.Base(); }
    Stack<Slot, 32> values;
};
template <>
struct Frame<Stacks::None> {
    explicit Frame(const Program::Data&) {}
    // The run's stack pointer is then null, and each push or pop is compiled out for this form.
    Slot* ValueBase() { return nullptr; }
};

// Texts compared as bytes; equality needs no comparison of unequal lengths.
inline unsigned CompareTextRefs(Binary op, TextRef left, TextRef right) {
    // Equality is settled here without building views: "ab" and "abc" differ by their sizes 2 and
    // 3, and no byte is read. The orderings go on to CompareTexts.
    if (op == Binary::Equ || op == Binary::Diff) {
        // Two empty texts are equal without a call to memcmp, which may not be given a null
        // pointer even for a size of zero.
        const bool equal = left.size == right.size &&
                           (left.size == 0 || std::memcmp(left.data, right.data, left.size) == 0);
        return op == Binary::Equ ? equal : !equal;
    }
    return CompareTexts(op, left.View(), right.View());
}

// A promise to the compiler, not a check: nothing is reported if it is broken, and reaching this
// call is undefined behaviour. Use it only where the program's form rules the case out.
[[noreturn]] inline void Unreachable() {
#if defined(__GNUC__)
    __builtin_unreachable();
#elif defined(_MSC_VER)
    __assume(0);
#endif
}

} // namespace machine

// A macro and not a function, because a failed read must return from Run itself. It relies on the
// names access, data and ip of the place where it is expanded. INTO is set before use in either
// branch, as a failed read does not go on.
#define CEXPR_EVAL_READ_NUMBER(INTO, INDEX, OPERAND)                                               \
    if constexpr (Access::kChecked) {                                                              \
        Held held = Held::Nothing;                                                                 \
        if (!access.source.Number(INDEX, INTO, held)) {                                            \
            return VariableFailed(data, ip, OPERAND, INDEX, held, Kind::Number, access.source);    \
        }                                                                                          \
    } else {                                                                                       \
        INTO = access.Number(INDEX);                                                               \
    }
// The same for a text. INTO receives a view, so a read costs the same for a long text as for a
// short one.
#define CEXPR_EVAL_READ_TEXT(INTO, INDEX, OPERAND)                                                 \
    if constexpr (Access::kChecked) {                                                              \
        Held held = Held::Nothing;                                                                 \
        if (!access.source.Text(INDEX, INTO, held)) {                                              \
            return VariableFailed(data, ip, OPERAND, INDEX, held, Kind::Text, access.source);      \
        }                                                                                          \
    } else {                                                                                       \
        INTO = access.Text(INDEX);                                                                 \
    }
// Leaves the result in x. In the forms whose right operand is x, the same register is operand and
// result, so a failing Arithmetic has to leave x as it was for DivisionFailed to be given the
// divisor.
#define CEXPR_EVAL_ARITHMETIC_STEP(NAME, LEFT, RIGHT)                                              \
    if (!Arithmetic(Binary::NAME, LEFT, RIGHT, x)) {                                               \
        return DivisionFailed(data, ip, Binary::NAME, RIGHT);                                      \
    }
// The result goes to t and x keeps its value. No comparison of numbers can fail, so there is no
// way out here, unlike in the arithmetic step.
#define CEXPR_EVAL_COMPARISON_STEP(NAME, LEFT, RIGHT) t = Compare(Binary::NAME, LEFT, RIGHT);
// The seven forms of one operator on numbers; STEP computes it from two operands.
#define CEXPR_EVAL_NUMERIC_CASES(NAME, STEP)                                                       \
    case Op::NAME##VK: {                                                                           \
        double left;                                                                               \
        CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                             \
        STEP(NAME, left, in.k)                                                                     \
        break;                                                                                     \
    }                                                                                              \
    case Op::NAME##KV: {                                                                           \
        double right;                                                                              \
        CEXPR_EVAL_READ_NUMBER(right, in.a, Operand::A)                                            \
        STEP(NAME, in.k, right)                                                                    \
        break;                                                                                     \
    }                                                                                              \
    case Op::NAME##VV: {                                                                           \
        double left;                                                                               \
        double right;                                                                              \
        CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                             \
        CEXPR_EVAL_READ_NUMBER(right, static_cast<std::uint32_t>(in.b), Operand::B)                \
        STEP(NAME, left, right)                                                                    \
        break;                                                                                     \
    }                                                                                              \
    case Op::NAME##XK:                                                                             \
        STEP(NAME, x, in.k)                                                                        \
        break;                                                                                     \
    case Op::NAME##XV: {                                                                           \
        double right;                                                                              \
        CEXPR_EVAL_READ_NUMBER(right, in.a, Operand::A)                                            \
        STEP(NAME, x, right)                                                                       \
        break;                                                                                     \
    }                                                                                              \
    case Op::NAME##KX:                                                                             \
        STEP(NAME, in.k, x)                                                                        \
        break;                                                                                     \
    case Op::NAME##SX:                                                                             \
        if constexpr (S != machine::Stacks::None) {                                                \
            --s;                                                                                   \
            STEP(NAME, s->x, x)                                                                    \
        } else {                                                                                   \
            machine::Unreachable();                                                                \
        }                                                                                          \
        break;
// A push of x or t, then an operator on two leaves.
#define CEXPR_EVAL_PUSHED_CASES(PUSHED, FIELD, VALUE, NAME, STEP)                                  \
    case Op::PUSHED##NAME##VK:                                                                     \
        if constexpr (S != machine::Stacks::None) {                                                \
            (s++)->FIELD = VALUE;                                                                  \
            double left;                                                                           \
            CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                         \
            STEP(NAME, left, in.k)                                                                 \
        } else {                                                                                   \
            machine::Unreachable();                                                                \
        }                                                                                          \
        break;                                                                                     \
    case Op::PUSHED##NAME##KV:                                                                     \
        if constexpr (S != machine::Stacks::None) {                                                \
            (s++)->FIELD = VALUE;                                                                  \
            double right;                                                                          \
            CEXPR_EVAL_READ_NUMBER(right, in.a, Operand::A)                                        \
            STEP(NAME, in.k, right)                                                                \
        } else {                                                                                   \
            machine::Unreachable();                                                                \
        }                                                                                          \
        break;                                                                                     \
    case Op::PUSHED##NAME##VV:                                                                     \
        if constexpr (S != machine::Stacks::None) {                                                \
            (s++)->FIELD = VALUE;                                                                  \
            double left;                                                                           \
            double right;                                                                          \
            CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                         \
            CEXPR_EVAL_READ_NUMBER(right, static_cast<std::uint32_t>(in.b), Operand::B)            \
            STEP(NAME, left, right)                                                                \
        } else {                                                                                   \
            machine::Unreachable();                                                                \
        }                                                                                          \
        break;
// Ten cases for each operator: seven plain forms and three that push x first. For 2 * 3 + 4 * 5
// with variables as leaves, the first product leaves 6 in x; the pushing form saves 6 and leaves
// 20 in x; the SX form of the sum pops 6 as its left operand and leaves 26.
#define CEXPR_EVAL_ARITHMETIC_CASES(NAME, TOKEN)                                                   \
    CEXPR_EVAL_NUMERIC_CASES(NAME, CEXPR_EVAL_ARITHMETIC_STEP)                                     \
    CEXPR_EVAL_PUSHED_CASES(PushX, x, x, NAME, CEXPR_EVAL_ARITHMETIC_STEP)
// The pushing forms save t here, not x, since t is the register a comparison overwrites. The saved
// truth is popped by the ST form of a logical operator, so each push must have its matching pop.
#define CEXPR_EVAL_COMPARISON_CASES(NAME, TOKEN)                                                   \
    CEXPR_EVAL_NUMERIC_CASES(NAME, CEXPR_EVAL_COMPARISON_STEP)                                     \
    CEXPR_EVAL_PUSHED_CASES(PushT, t, t, NAME, CEXPR_EVAL_COMPARISON_STEP)
// Combines t with a comparison of two leaves in one step, so the left truth need not be pushed.
// The variables are read before Logical is applied and whatever t is: a missing variable fails the
// run even where t alone would settle the result. With t 1 and a comparison 7 < 5, an operator
// meaning "and" gets 1 and 0.
#define CEXPR_EVAL_FUSED_CASES(LOGICAL, COMPARISON)                                                \
    case Op::LOGICAL##COMPARISON##VK: {                                                            \
        double left;                                                                               \
        CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                             \
        t = Logical(Binary::LOGICAL, t, Compare(Binary::COMPARISON, left, in.k));                  \
        break;                                                                                     \
    }                                                                                              \
    case Op::LOGICAL##COMPARISON##KV: {                                                            \
        double right;                                                                              \
        CEXPR_EVAL_READ_NUMBER(right, in.a, Operand::A)                                            \
        t = Logical(Binary::LOGICAL, t, Compare(Binary::COMPARISON, in.k, right));                 \
        break;                                                                                     \
    }                                                                                              \
    case Op::LOGICAL##COMPARISON##VV: {                                                            \
        double left;                                                                               \
        double right;                                                                              \
        CEXPR_EVAL_READ_NUMBER(left, in.a, Operand::A)                                             \
        CEXPR_EVAL_READ_NUMBER(right, static_cast<std::uint32_t>(in.b), Operand::B)                \
        t = Logical(Binary::LOGICAL, t, Compare(Binary::COMPARISON, left, right));                 \
        break;                                                                                     \
    }
#define CEXPR_EVAL_LOGICAL_CASES(NAME, TOKEN)                                                      \
    case Op::NAME##TK:                                                                             \
        t = Logical(Binary::NAME, t, in.a);                                                        \
        break;                                                                                     \
    case Op::NAME##KT:                                                                             \
        t = Logical(Binary::NAME, in.a, t);                                                        \
        break;                                                                                     \
    case Op::NAME##ST:                                                                             \
        if constexpr (S != machine::Stacks::None) {                                                \
            --s;                                                                                   \
            t = Logical(Binary::NAME, s->t, t);                                                    \
        } else {                                                                                   \
            machine::Unreachable();                                                                \
        }                                                                                          \
        break;                                                                                     \
        CEXPR_EVAL_FUSED_CASES(NAME, Equ)                                                          \
        CEXPR_EVAL_FUSED_CASES(NAME, Diff)                                                         \
        CEXPR_EVAL_FUSED_CASES(NAME, Gt)                                                           \
        CEXPR_EVAL_FUSED_CASES(NAME, Lt)                                                           \
        CEXPR_EVAL_FUSED_CASES(NAME, Le)                                                           \
        CEXPR_EVAL_FUSED_CASES(NAME, Ge)
// A text operand (TAG, INDEX) into INTO: a text of the program or a variable; a stack operand is
// popped by the caller.
#define CEXPR_EVAL_TEXT_OPERAND(INTO, TAG, INDEX, OPERAND)                                         \
    if ((TAG) == kTextConstant) {                                                                  \
        INTO = data.texts[INDEX];                                                                  \
    } else if ((TAG) == kTextVariable) {                                                           \
        CEXPR_EVAL_READ_TEXT(INTO, INDEX, OPERAND)                                                 \
    }
// The right operand is popped first because it was pushed last; the other order would swap the
// sides of a comparison such as "a" < "b". Variables are read after the pops, left before right,
// so if both are missing the left one is reported. Without a text stack, both operands must be
// constants or variables.
#define CEXPR_EVAL_TEXT_COMPARISON_CASES(NAME, TOKEN)                                              \
    case Op::Text##NAME: {                                                                         \
        TextRef left{};                                                                            \
        TextRef right{};                                                                           \
        const TextTag leftTag = LeftTag(in.tags);                                                  \
        const TextTag rightTag = RightTag(in.tags);                                                \
        if constexpr (S == machine::Stacks::All) {                                                 \
            if (rightTag == kTextStack) {                                                          \
                right = *--frame.text.top;                                                         \
            }                                                                                      \
            if (leftTag == kTextStack) {                                                           \
                left = *--frame.text.top;                                                          \
            }                                                                                      \
        }                                                                                          \
        CEXPR_EVAL_TEXT_OPERAND(left, leftTag, in.a, Operand::A)                                   \
        CEXPR_EVAL_TEXT_OPERAND(right, rightTag, static_cast<std::uint32_t>(in.b), Operand::B)     \
        t = machine::CompareTextRefs(Binary::NAME, left, right);                                   \
        break;                                                                                     \
    }

// Executes the program from its first instruction to the one that returns. The caller picks S from
// what the program needs, and an unchecked Access only after it has made sure of the variables'
// kinds. Failures come back as an Error in the Result, and the frame with its texts is released on
// each way out.
template <class Access, machine::Stacks S>
Result<Value> Run(const Program::Data& data, const Access& given) {
    // A copy in locals, which the stores to the stacks cannot alias.
    const Access access = given;
    // Built from the depths stored in the program; a heap allocation happens here only when a
    // depth exceeds what the frame holds.
    machine::Frame<S> frame(data);
    [[maybe_unused]] machine::Slot* s = frame.ValueBase(); // one past the top
    // Number of the subexpression computed last. Each arithmetic instruction overwrites it, so a
    // value needed later has to be pushed first.
    double x = 0;
    // Truth of the subexpression computed last, kept as 0 or 1. It is separate from x, so a
    // comparison and the arithmetic of the next one do not disturb each other.
    unsigned t = 0;
    // There is no test for the end of the code: the last instruction must be one that returns, an
    // End or a Fail. Nothing moves ip but this increment, so no instruction runs twice and a run
    // takes at most as many steps as the program has instructions.
    for (const Instruction* ip = data.code;; ++ip) {
        const Instruction& in = *ip;
        // Every code is an instruction's: the switch needs no test of its range.
        if (static_cast<unsigned>(in.op) >= static_cast<unsigned>(Op::Count)) {
            machine::Unreachable();
        }
        switch (in.op) {
        case Op::LoadK:
            x = in.k;
            break;
        case Op::LoadV:
            CEXPR_EVAL_READ_NUMBER(x, in.a, Operand::A)
            break;
        case Op::LoadT:
            // The constant must be 0 or 1, as Not flips a single bit.
            t = in.a;
            break;
        case Op::PushX:
            if constexpr (S != machine::Stacks::None) {
                (s++)->x = x;
            } else {
                machine::Unreachable();
            }
            break;
        case Op::PushT:
            if constexpr (S != machine::Stacks::None) {
                (s++)->t = t;
            } else {
                machine::Unreachable();
            }
            break;
        case Op::PushV:
            if constexpr (S != machine::Stacks::None) {
                // Reads straight into the free slot and leaves x alone. The stack pointer advances
                // only after the read, so a failed read returns without having pushed.
                CEXPR_EVAL_READ_NUMBER(s->x, in.a, Operand::A)
                ++s;
            } else {
                machine::Unreachable();
            }
            break;
        case Op::Not:
            // Flips the lowest bit: 1 becomes 0 and 0 becomes 1. A t of 2 would become 3 and still
            // count as true, which is why t must be kept to 0 or 1.
            t ^= 1;
            break;
            CEXPR_EVAL_ARITHMETIC(CEXPR_EVAL_ARITHMETIC_CASES)
            CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_COMPARISON_CASES)
            CEXPR_EVAL_LOGICAL(CEXPR_EVAL_LOGICAL_CASES)
            CEXPR_EVAL_COMPARISONS(CEXPR_EVAL_TEXT_COMPARISON_CASES)
        case Op::PushText:
            if constexpr (S == machine::Stacks::All) {
                // The operand is a constant or a variable. Joined texts reach the stack by JoinEnd
                // instead.
                TextRef operand{};
                CEXPR_EVAL_TEXT_OPERAND(operand, LeftTag(in.tags), in.a, Operand::A)
                *frame.text.top++ = operand;
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinBegin:
            if constexpr (S == machine::Stacks::All) {
                // Opens a join; JoinText and the number forms then add its pieces from left to
                // right, and JoinEnd pushes the whole. Nothing is on the text stack for this join
                // until then.
                frame.text.Begin();
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinText:
            if constexpr (S == machine::Stacks::All) {
                // The piece's bytes are copied into the join. If the variable's read fails, the
                // run returns and the unfinished text goes away with the frame.
                TextRef operand{};
                CEXPR_EVAL_TEXT_OPERAND(operand, LeftTag(in.tags), in.a, Operand::A)
                frame.text.Append(operand.data, operand.size);
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinNumber:
            if constexpr (S == machine::Stacks::All) {
                // Tested before anything is written. Only NaN is refused here; an infinity passes
                // the test and is written.
                if (std::isnan(x)) {
                    return Failed(data, ip, Failure::NotANumber, kJoinedNotANumberMessage);
                }
                frame.text.AppendNumber(x);
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinNumberLater:
            if constexpr (S == machine::Stacks::All) {
                // Writes the number now, in its place in the text, but puts off the test for NaN
                // by saving x as well. An instruction before the matching JoinCheck can so fail
                // first: if x is NaN and a variable read in between is missing, the missing
                // variable is what gets reported.
                frame.text.AppendNumber(x);
                (s++)->x = x;
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinCheck:
            if constexpr (S == machine::Stacks::All) {
                // Pops the number saved by JoinNumberLater, whether or not it passes. Several
                // saved numbers come back last first, and the failure is reported for this
                // instruction, not for the one that wrote the number.
                if (std::isnan((--s)->x)) {
                    return Failed(data, ip, Failure::NotANumber, kJoinedNotANumberMessage);
                }
            } else {
                machine::Unreachable();
            }
            break;
        case Op::JoinEnd:
            if constexpr (S == machine::Stacks::All) {
                *frame.text.top++ = frame.text.End();
            } else {
                machine::Unreachable();
            }
            break;
        case Op::Fail:
            // The failure is part of the program, but it is returned only when the run gets here,
            // so an earlier instruction that fails takes precedence.
            return KnownFailed(data, ip);
        case Op::EndNumber:
            // The arithmetic cases do not look for NaN themselves, so one that is still in x is
            // caught here and does not become a result.
            if (std::isnan(x)) {
                return Failed(data, ip, Failure::NotANumber, kNotANumberMessage);
            }
            return Result<Value>(std::in_place, x);
        case Op::EndTruth:
            // The comparison makes a bool, so the Value is built from a truth and not from an
            // unsigned number.
            return Result<Value>(std::in_place, t != 0);
        case Op::EndText: {
            const TextTag tag = LeftTag(in.tags);
            if constexpr (S == machine::Stacks::All) {
                // A text on the stack may lie in this run's frame or its heap list, both gone
                // after the return, so the result is made through Take while they still exist.
                if (tag == kTextStack) {
                    return Result<Value>(frame.text.Take(*--frame.text.top));
                }
            }
            // For a constant or a variable, which needs no text stack; a program that just returns
            // such a text can run with the smaller frames.
            TextRef operand{};
            CEXPR_EVAL_TEXT_OPERAND(operand, tag, in.a, Operand::A)
            return Result<Value>(std::in_place, operand.View());
        }
        case Op::Count:
            machine::Unreachable();
        }
    }
}

#undef CEXPR_EVAL_TEXT_COMPARISON_CASES
#undef CEXPR_EVAL_TEXT_OPERAND
#undef CEXPR_EVAL_LOGICAL_CASES
#undef CEXPR_EVAL_FUSED_CASES
#undef CEXPR_EVAL_COMPARISON_CASES
#undef CEXPR_EVAL_ARITHMETIC_CASES
#undef CEXPR_EVAL_PUSHED_CASES
#undef CEXPR_EVAL_NUMERIC_CASES
#undef CEXPR_EVAL_COMPARISON_STEP
#undef CEXPR_EVAL_ARITHMETIC_STEP
#undef CEXPR_EVAL_READ_TEXT
#undef CEXPR_EVAL_READ_NUMBER

} // namespace cexpr_eval

#endif
