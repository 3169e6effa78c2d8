// The one-pass writer. Its cases follow the tree's writer (code_writer.cpp) form for form: an
// operator on two leaves is one instruction, a computed left operand stays in its register when
// the right one is a leaf, a constant left operand is taken after the right one is computed, and
// anything else left of a computed operand is pushed before that operand's first instruction.
//
// SPDX-License-Identifier: MIT
#include "direct_writer.h"

#include "messages.h"
#include "numbers.h"
#include "operators.h"

#include "always_inline.h"

#include <algorithm>
#include <cmath>

namespace cexpr_eval {

namespace {

using Operand = DirectOperand;
using State = DirectOperand::State;
using Form = DirectOperand::Form;
using Piece = DirectPiece;

// A stack in room set aside for the whole text (no stack outgrows the text's tokens), so that a
// push tests no capacity.
template <typename T>
class Stack {
public:
    Stack() = default;
    Stack(std::vector<T>& room, std::size_t capacity) {
        if (room.size() < capacity) {
            room.resize(capacity);
        }
        m_Data = room.data();
    }
    bool empty() const { return m_Size == 0; }
    std::size_t size() const { return m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    T& operator[](std::size_t i) { return m_Data[i]; }
    void push_back(const T& value) { m_Data[m_Size++] = value; }
    // A new top, as the room last held it: the caller sets what its state reads.
    T& push() { return m_Data[m_Size++]; }
    void pop_back() { --m_Size; }
    void resize(std::size_t size) { m_Size = size; }

private:
    T* m_Data = nullptr;
    std::size_t m_Size = 0;
};

// The failures known from the text, worded as the tree words them, out of line: their strings
// would otherwise weigh on the pass's own code.
CEXPR_NEVER_INLINE void SetFailure(DirectStacks& stacks, Failure failure, std::string message) {
    stacks.failed = true;
    stacks.failure = failure;
    stacks.message = std::move(message);
}

// Written into the kept message, whose room serves the next compile too.
CEXPR_NEVER_INLINE void SetWrongKinds(DirectStacks& stacks, C_Expr_Tokens op, const char* needs,
                                      Kind left, Kind right) {
    stacks.failed = true;
    stacks.failure = Failure::WrongKind;
    std::string& m = stacks.message;
    m.clear();
    m += Keyword(op);
    m += " needs ";
    m += needs;
    m += ", not ";
    m += describe(left);
    m += " and ";
    m += describe(right);
}

CEXPR_NEVER_INLINE void SetNotATruthValue(DirectStacks& stacks, Kind kind) {
    stacks.failed = true;
    stacks.failure = Failure::WrongKind;
    stacks.message.assign("%%NOT%% needs a truth value, not ");
    stacks.message += describe(kind);
}

CEXPR_NEVER_INLINE void SetDivisionByZero(DirectStacks& stacks, Binary op, double divisor) {
    SetFailure(stacks, Failure::DivisionByZero, DivisionByZeroMessage(op, divisor));
}

Site At(std::int32_t token, std::int32_t left = -1, std::int32_t right = -1,
        std::int32_t inner = -1) {
    return {token, left, right, inner};
}

class DirectWriter {
public:
    DirectWriter(const C_Expr_ParseReport& report, std::string_view text, const std::uint32_t* uses,
                 Code& out, DirectStacks& stacks)
        : m_Report(report), m_Text(text), m_Uses(uses), m_Out(out),
          m_Operands(stacks.operands, report.tokenCount + 1),
          m_Operators(stacks.operators, report.tokenCount + 1), m_Stacks(stacks) {}

    bool Run() {
        if (m_Report.endedAt >= 0) {
            return false;
        }
        const std::size_t count = m_Report.tokenCount;
        const C_Expr_ReportedToken* const tokens = m_Report.tokens.data();
        for (std::size_t i = 0; i < count; ++i) {
            if (!Take(tokens[i], static_cast<std::int32_t>(i))) {
                return m_Stacks.failed && WriteFailure();
            }
        }
        if (m_ExpectOperand) {
            return false;
        }
        while (!m_Operators.empty()) {
            if (m_Operators.back().token == TOKEN_OBRA) {
                return false;
            }
            if (!ApplyTop()) {
                return m_Stacks.failed && WriteFailure();
            }
        }
        return m_Operands.size() == 1 && End(m_Operands.back());
    }

private:
    bool Take(const C_Expr_ReportedToken& t, std::int32_t index) {
        if (m_ExpectOperand) {
            switch (t.token) {
            case TOKEN_NUMBER:
                SetConstant(m_Operands.push(), Kind::Number,
                            ReadNumber({m_Text.data() + t.text.start,
                                        static_cast<std::size_t>(t.text.end - t.text.start)}),
                            index);
                m_ExpectOperand = false;
                return true;
            case TOKEN_NUMVAR:
            case TOKEN_TEXTVAR: {
                // The report lists the variables' uses in token order.
                const std::uint32_t variable = m_Uses[m_NextUse++];
                const bool numeric = t.token == TOKEN_NUMVAR;
                Operand& o = m_Operands.push();
                o.state = numeric ? State::Variable : State::Text;
                o.kind = numeric ? Kind::Number : Kind::Text;
                o.token = index;
                o.index = variable;
                o.variable = true;
                m_ExpectOperand = false;
                return true;
            }
            case TOKEN_TEXT: {
                Operand& o = m_Operands.push();
                o.state = State::Text;
                o.kind = Kind::Text;
                o.token = index;
                o.variable = false;
                o.left = static_cast<std::uint32_t>(t.text.start);
                o.right = static_cast<std::uint32_t>(t.text.end - t.text.start);
                m_ExpectOperand = false;
                return true;
            }
            case TOKEN_OBRA:
            case TOKEN_NOT:
                m_Operators.push_back({t.token, index});
                return true;
            default:
                return false;
            }
        }
        if (t.token == TOKEN_CBRA) {
            while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA) {
                if (!ApplyTop()) {
                    return false;
                }
            }
            if (m_Operators.empty()) {
                return false;
            }
            m_Operators.pop_back();
            return true;
        }
        const int level = LevelOf(t.token);
        if (level < 0 || t.token == TOKEN_NOT) {
            return false;
        }
        while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA &&
               LevelOf(m_Operators.back().token) >= level) {
            if (!ApplyTop()) {
                return false;
            }
        }
        m_Operators.push_back({t.token, index});
        m_ExpectOperand = true;
        return true;
    }

    static void SetConstant(Operand& o, Kind kind, double number, std::int32_t token) {
        o.state = State::Constant;
        o.kind = kind;
        o.token = token;
        o.number = number;
    }

    static void SetComputed(Operand& o, Kind kind, std::int32_t token) {
        o.state = State::Register;
        o.kind = kind;
        o.token = token;
    }

    void Put(Instruction in, Site site) {
        // Only a push is ever joined to what follows it.
        if (!m_Out.code.empty() &&
            (m_Out.code.back().op == Op::PushX || m_Out.code.back().op == Op::PushT)) {
            const Op pushed = PushedOp(m_Out.code.back().op, in.op);
            if (pushed != Op::Count) {
                in.op = pushed;
                m_Out.code.back() = in;
                m_Out.sites.back() = site;
                return;
            }
        }
        m_Out.code.push_back(in);
        m_Out.sites.push_back(site);
    }

    void Emit(Op op, Site site, std::uint8_t tags, std::uint32_t a, double k = 0) {
        Put(Instruction{op, tags, a, {k}}, site);
    }

    void EmitPair(Op op, Site site, std::uint8_t tags, std::uint32_t a, std::uint32_t b) {
        Instruction in{op, tags, a, {0}};
        in.b = b;
        Put(in, site);
    }

    void PushValue() { m_Out.valueDepth = std::max(m_Out.valueDepth, ++m_Values); }
    void PopValue() { --m_Values; }
    void PushText() { m_Out.textDepth = std::max(m_Out.textDepth, ++m_Texts); }
    void PopTexts(std::size_t count) { m_Texts -= count; }

    std::uint32_t TextIndex(const TreeText& text) {
        m_Out.texts.push_back(text);
        return static_cast<std::uint32_t>(m_Out.texts.size() - 1);
    }

    // The bytes of a constant text operand: a literal of the source, or a join of constants
    // written into the pool, as the tree's ConstantText writes it when the join is used.
    TreeText ConstantText(const Operand& o) {
        if (o.state == State::Text) {
            return {false, o.left, o.right};
        }
        const std::size_t start = m_Pool.size();
        for (std::uint32_t p = o.left; p != kNone; p = m_Pieces[p].next) {
            AppendConstant(m_Pieces[p].leaf);
        }
        return {true, start, m_Pool.size() - start};
    }

    void AppendConstant(const Operand& leaf) {
        if (leaf.state == State::Constant) {
            AppendNumber(m_Pool, leaf.number);
        } else {
            m_Pool.append(m_Text.data() + leaf.left, leaf.right);
        }
    }

    std::string_view Bytes(const TreeText& t) const {
        return t.pooled ? std::string_view(m_Pool).substr(t.offset, t.size)
                        : m_Text.substr(t.offset, t.size);
    }

    // An operator on two number leaves, not both constants, into the register.
    void EmitLeaves(Binary op, std::int32_t token, const Operand& l, const Operand& r) {
        if (l.state == State::Variable && r.state == State::Constant) {
            Emit(NumericOp(op, kVK), At(token, l.token), 0, l.index, r.number);
        } else if (l.state == State::Constant) {
            Emit(NumericOp(op, kKV), At(token, r.token), 0, r.index, l.number);
        } else {
            EmitPair(NumericOp(op, kVV), At(token, l.token, r.token), 0, l.index, r.index);
        }
    }

    // A waiting comparison computed into t.
    void EmitComparison(const Operand& c) {
        switch (c.form) {
        case Form::VK:
            Emit(NumericOp(c.op, kVK), At(c.token, static_cast<std::int32_t>(c.left)), 0, c.index,
                 c.number);
            break;
        case Form::KV:
            Emit(NumericOp(c.op, kKV), At(c.token, static_cast<std::int32_t>(c.right)), 0, c.index,
                 c.number);
            break;
        default:
            EmitPair(
                NumericOp(c.op, kVV),
                At(c.token, static_cast<std::int32_t>(c.left), static_cast<std::int32_t>(c.right)),
                0, c.index, c.index2);
            break;
        }
    }

    // Before an instruction that the operands from `top` up take: the operands waiting below
    // them are settled, from the bottom up. Only the last computed value can be in a register,
    // and only constants and texts are left waiting, for the instructions that take them.
    void Settle(std::size_t top) {
        if (m_Settled < top) {
            SettleFrom(top);
        }
    }
    void SettleFrom(std::size_t top) {
        for (std::size_t i = m_Settled; i < top; ++i) {
            Operand& o = m_Operands[i];
            switch (o.state) {
            case State::Variable:
                Emit(Op::PushV, At(o.token, o.token), 0, o.index);
                PushValue();
                o.state = State::Stacked;
                break;
            case State::Comparison:
                EmitComparison(o);
                Emit(Op::PushT, At(o.token), 0, 0);
                PushValue();
                o.state = State::Stacked;
                break;
            case State::Register:
                Emit(o.kind == Kind::Truth ? Op::PushT : Op::PushX, At(o.token), 0, 0);
                PushValue();
                o.state = State::Stacked;
                break;
            default:
                break;
            }
        }
        m_Settled = top;
    }

    // The top two operands give way to the one an operator made of them, which is set in their
    // place once they have been read.
    Operand& Reduced() {
        m_Operands.resize(m_Operands.size() - 1);
        m_Settled = std::min(m_Settled, m_Operands.size() - 1);
        return m_Operands.back();
    }

    bool ApplyTop() {
        const PendingOperator op = m_Operators.back();
        m_Operators.pop_back();
        if (op.token == TOKEN_NOT) {
            return !m_Operands.empty() && ApplyNot(op);
        }
        const std::size_t size = m_Operands.size();
        if (size < 2) {
            return false;
        }
        // Read before the stack changes: each form takes what it needs, then replaces them.
        const Operand& l = m_Operands[size - 2];
        const Operand& r = m_Operands[size - 1];
        const auto binary = static_cast<Binary>(op.token);
        if (IsArithmetic(binary)) {
            if (op.token == TOKEN_ADD && (l.kind == Kind::Text || r.kind == Kind::Text) &&
                l.kind != Kind::Truth && r.kind != Kind::Truth) {
                return Join(op.index, l, r);
            }
            if (l.kind != Kind::Number || r.kind != Kind::Number) {
                return WrongKinds(op,
                                  op.token == TOKEN_ADD ? "two numbers or a text" : "two numbers",
                                  l.kind, r.kind);
            }
            return Numeric(binary, op.index, l, r, Kind::Number);
        }
        if (IsComparison(binary)) {
            if (l.kind != r.kind || l.kind == Kind::Truth) {
                return WrongKinds(op, "two numbers or two texts", l.kind, r.kind);
            }
            return l.kind == Kind::Text ? TextComparison(binary, op.index, l, r)
                                        : Numeric(binary, op.index, l, r, Kind::Truth);
        }
        if (l.kind != Kind::Truth || r.kind != Kind::Truth) {
            return WrongKinds(op, "two truth values", l.kind, r.kind);
        }
        return LogicalOperator(binary, op.index, l, r);
    }

    // A failure known from the text: the operands stay where they are, as the failed program's
    // roots.
    CEXPR_NEVER_INLINE bool WrongKinds(const PendingOperator& op, const char* needs, Kind left,
                                       Kind right) {
        SetWrongKinds(m_Stacks, op.token, needs, left, right);
        m_FailToken = op.index;
        return false;
    }

    // The failed program: each operand made so far computed for its own failures, in order, then
    // the failure. The code written so far is the code of the last computed operand, unless a
    // value was pushed (the tree computes the operands one after another, pushing none), or an
    // operand below it has code still to come: the tree then writes the text.
    CEXPR_NEVER_INLINE bool WriteFailure() {
        const std::size_t size = m_Operands.size();
        std::size_t first = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const Operand& o = m_Operands[i];
            if (o.state == State::Stacked) {
                return false;
            }
            if (o.state == State::Register) {
                for (std::size_t j = first; j < i; ++j) {
                    if (!IsConstant(m_Operands[j])) {
                        return false;
                    }
                }
                first = i + 1;
            }
        }
        for (std::size_t i = first; i < size; ++i) {
            const Operand& o = m_Operands[i];
            switch (o.state) {
            case State::Variable:
                Emit(Op::LoadV, At(o.token, o.token), 0, o.index);
                break;
            case State::Comparison:
                EmitComparison(o);
                break;
            case State::Text:
                if (o.variable) {
                    Emit(Op::PushText, At(o.token, o.token), Tags(kTextVariable, kTextConstant),
                         o.index);
                    PushText();
                }
                break;
            case State::Join:
                if (o.variable) {
                    WriteJoin(o);
                }
                break;
            default:
                break;
            }
        }
        Emit(Op::Fail, At(m_FailToken), 0, 0);
        return true;
    }

    bool ApplyNot(const PendingOperator& op) {
        Operand& o = m_Operands.back();
        if (o.kind != Kind::Truth) {
            SetNotATruthValue(m_Stacks, o.kind);
            m_FailToken = op.index;
            return false;
        }
        if (o.state == State::Constant) {
            SetConstant(o, Kind::Truth, o.number == 0 ? 1 : 0, op.index);
            return true;
        }
        Settle(m_Operands.size() - 1);
        if (o.state == State::Comparison) {
            EmitComparison(o);
        }
        Emit(Op::Not, At(op.index), 0, 0);
        SetComputed(o, Kind::Truth, op.index);
        return true;
    }

    // An operator on numbers: computed here on constants, left waiting as a comparison of two
    // leaves, or written in the form its operands allow.
    bool Numeric(Binary op, std::int32_t token, const Operand& l, const Operand& r, Kind result) {
        const bool leftLeaf = l.state == State::Constant || l.state == State::Variable;
        const bool rightLeaf = r.state == State::Constant || r.state == State::Variable;
        if (l.state == State::Constant && r.state == State::Constant) {
            double value = 0;
            if (IsArithmetic(op)) {
                if (!Arithmetic(op, l.number, r.number, value)) {
                    SetDivisionByZero(m_Stacks, op, r.number);
                    m_FailToken = token;
                    return false;
                }
            } else {
                value = Compare(op, l.number, r.number);
            }
            SetConstant(Reduced(), result, value, token);
            return true;
        }
        if (leftLeaf && rightLeaf) {
            if (result == Kind::Truth) {
                // The comparison keeps what its instruction takes of its leaves (both are read
                // before the left one's place is overwritten).
                const Form form = l.state == State::Variable
                                      ? (r.state == State::Constant ? Form::VK : Form::VV)
                                      : Form::KV;
                const std::uint32_t first = form == Form::KV ? r.index : l.index;
                const std::uint32_t second = form == Form::VV ? r.index : 0;
                const double constant = form == Form::VK ? r.number : l.number;
                const auto leftToken = static_cast<std::uint32_t>(l.token);
                const auto rightToken = static_cast<std::uint32_t>(r.token);
                Operand& c = Reduced();
                c.state = State::Comparison;
                c.kind = Kind::Truth;
                c.op = op;
                c.form = form;
                c.token = token;
                c.index = first;
                c.index2 = second;
                c.number = constant;
                c.left = leftToken;
                c.right = rightToken;
                return true;
            }
            Settle(m_Operands.size() - 2);
            EmitLeaves(op, token, l, r);
        } else if (rightLeaf) {
            // The left operand was computed last and is still in x.
            if (r.state == State::Constant) {
                Emit(NumericOp(op, kXK), At(token), 0, 0, r.number);
            } else {
                Emit(NumericOp(op, kXV), At(token, r.token), 0, r.index);
            }
        } else if (l.state == State::Constant) {
            Emit(NumericOp(op, kKX), At(token), 0, 0, l.number);
        } else {
            // Pushed when the right operand's first instruction was written.
            Emit(NumericOp(op, kSX), At(token), 0, 0);
            PopValue();
        }
        SetComputed(Reduced(), result, token);
        return true;
    }

    bool LogicalOperator(Binary op, std::int32_t token, const Operand& l, const Operand& r) {
        if (l.state == State::Constant && r.state == State::Constant) {
            SetConstant(Reduced(), Kind::Truth, Logical(op, l.number != 0, r.number != 0), token);
            return true;
        }
        Settle(m_Operands.size() - 2);
        if (l.state == State::Constant) {
            if (r.state == State::Comparison) {
                EmitComparison(r);
            }
            Emit(LogicalOp(op, kKT), At(token), 0, l.number != 0 ? 1 : 0);
        } else if (l.state == State::Stacked) {
            Emit(LogicalOp(op, kST), At(token), 0, 0);
            PopValue();
        } else {
            if (l.state == State::Comparison) {
                EmitComparison(l);
            }
            if (r.state == State::Constant) {
                Emit(LogicalOp(op, kTK), At(token), 0, r.number != 0 ? 1 : 0);
            } else {
                // A comparison of two leaves; anything computed would have pushed the left one.
                const auto a = static_cast<std::int32_t>(r.left);
                const auto b = static_cast<std::int32_t>(r.right);
                if (r.form == Form::VK) {
                    Emit(FusedOp(op, r.op, kFusedVK), At(token, a, -1, r.token), 0, r.index,
                         r.number);
                } else if (r.form == Form::KV) {
                    Emit(FusedOp(op, r.op, kFusedKV), At(token, b, -1, r.token), 0, r.index,
                         r.number);
                } else {
                    EmitPair(FusedOp(op, r.op, kFusedVV), At(token, a, b, r.token), 0, r.index,
                             r.index2);
                }
            }
        }
        SetComputed(Reduced(), Kind::Truth, token);
        return true;
    }

    static bool IsConstant(const Operand& o) {
        return o.state == State::Constant ||
               ((o.state == State::Text || o.state == State::Join) && !o.variable);
    }

    // A join has code when one of its pieces is not a constant; its text is then on the stack.
    static bool HasCode(const Operand& o) { return o.state == State::Join && o.variable; }

    std::uint32_t NewPiece(const Operand& leaf, std::int32_t addToken, bool later) {
        m_Pieces.push_back({leaf, kNone, addToken, later, kNone, kNone});
        return static_cast<std::uint32_t>(m_Pieces.size() - 1);
    }

    void AttachCheck(std::uint32_t piece, std::int32_t addToken) {
        m_Checks.push_back({kNone, addToken});
        const auto check = static_cast<std::uint32_t>(m_Checks.size() - 1);
        Piece& p = m_Pieces[piece];
        if (p.checks == kNone) {
            p.checks = check;
        } else {
            m_Checks[p.lastCheck].next = check;
        }
        p.lastCheck = check;
    }

    // ADD with a text operand, as the tree's Join makes it: one list of pieces over both
    // operands, a join operand giving its own. Nothing is written until the join is used.
    bool Join(std::int32_t token, const Operand& l, const Operand& r) {
        // A computed number would have written its code already, ahead of the join's start.
        const auto piece = [](const Operand& o) {
            return o.state == State::Constant || o.state == State::Variable ||
                   o.state == State::Text || o.state == State::Join;
        };
        if (!piece(l) || !piece(r)) {
            return false;
        }
        if ((l.state == State::Constant && std::isnan(l.number)) ||
            (r.state == State::Constant && std::isnan(r.number))) {
            SetFailure(m_Stacks, Failure::NotANumber, kJoinedNotANumberMessage);
            m_FailToken = token;
            return false;
        }
        if (!m_Joined) {
            // Set up on the first join only: most texts have none.
            m_Pieces = Stack<Piece>(m_Stacks.pieces, m_Report.tokenCount + 1);
            m_Checks = Stack<Check>(m_Stacks.checks, m_Report.tokenCount + 1);
            m_Joined = true;
        }
        const bool leftConstant = IsConstant(l);
        const bool rightConstant = IsConstant(r);
        const bool later = l.kind == Kind::Number && !leftConstant && !rightConstant;
        std::uint32_t leftFirst = l.left;
        std::uint32_t leftLast = l.right;
        if (l.state != State::Join) {
            leftFirst = leftLast = NewPiece(l, token, later);
        }
        std::uint32_t rightFirst = r.left;
        std::uint32_t rightLast = r.right;
        if (r.state != State::Join) {
            rightFirst = rightLast = NewPiece(r, token, false);
        }
        m_Pieces[leftLast].next = rightFirst;
        if (later) {
            AttachCheck(rightLast, token);
        }
        Operand& joined = Reduced();
        joined.state = State::Join;
        joined.kind = Kind::Text;
        joined.token = token;
        joined.variable = !(leftConstant && rightConstant);
        joined.left = leftFirst;
        joined.right = rightLast;
        return true;
    }

    void EmitChecks(const Piece& p) {
        for (std::uint32_t c = p.checks; c != kNone; c = m_Checks[c].next) {
            Emit(Op::JoinCheck, At(m_Checks[c].addToken), 0, 0);
            PopValue();
        }
    }

    // The code of a join that has code: its pieces appended in order, runs of constants as one
    // text, its text pushed at the end.
    void WriteJoin(const Operand& j) {
        Emit(Op::JoinBegin, At(j.token), 0, 0);
        std::uint32_t cursor = j.left;
        while (cursor != kNone) {
            const Piece& p = m_Pieces[cursor];
            const Operand& leaf = p.leaf;
            if (leaf.state == State::Variable) {
                Emit(Op::LoadV, At(leaf.token, leaf.token), 0, leaf.index);
                if (p.later) {
                    Emit(Op::JoinNumberLater, At(p.addToken), 0, 0);
                    PushValue();
                } else {
                    Emit(Op::JoinNumber, At(p.addToken), 0, 0);
                }
            } else if (leaf.state == State::Text && leaf.variable) {
                Emit(Op::JoinText, At(p.addToken, leaf.token), Tags(kTextVariable, kTextConstant),
                     leaf.index);
            } else {
                cursor = ConstantRun(cursor);
                continue;
            }
            EmitChecks(p);
            cursor = p.next;
        }
        Emit(Op::JoinEnd, At(j.token), 0, 0);
        PushText();
    }

    // Appends a run of constant pieces as one text (a literal alone as itself), then makes the
    // run's checks. Gives the piece after the run.
    std::uint32_t ConstantRun(std::uint32_t first) {
        std::uint32_t end = first;
        std::size_t count = 0;
        while (end != kNone && IsConstant(m_Pieces[end].leaf)) {
            end = m_Pieces[end].next;
            ++count;
        }
        const Operand& single = m_Pieces[first].leaf;
        TreeText text{false, single.left, single.right};
        if (count != 1 || single.state != State::Text) {
            const std::size_t start = m_Pool.size();
            for (std::uint32_t p = first; p != end; p = m_Pieces[p].next) {
                AppendConstant(m_Pieces[p].leaf);
            }
            text = {true, start, m_Pool.size() - start};
        }
        Emit(Op::JoinText, At(m_Pieces[first].addToken), Tags(kTextConstant, kTextConstant),
             TextIndex(text));
        for (std::uint32_t p = first; p != end; p = m_Pieces[p].next) {
            EmitChecks(m_Pieces[p]);
        }
        return end;
    }

    // A text operand's place and index, in the order the instruction names them: the stack for a
    // join with code or a variable pushed ahead of one.
    TextTag TextPlace(const Operand& o, bool pushed, std::uint32_t& index) {
        if (pushed || HasCode(o)) {
            index = 0;
            return kTextStack;
        }
        if (o.state == State::Text && o.variable) {
            index = o.index;
            return kTextVariable;
        }
        index = TextIndex(ConstantText(o));
        return kTextConstant;
    }

    bool TextComparison(Binary op, std::int32_t token, const Operand& l, const Operand& r) {
        if (IsConstant(l) && IsConstant(r)) {
            const TreeText a = ConstantText(l);
            const TreeText b = ConstantText(r);
            SetConstant(Reduced(), Kind::Truth, CompareTexts(op, Bytes(a), Bytes(b)), token);
            return true;
        }
        Settle(m_Operands.size() - 2);
        const bool rightJoin = HasCode(r);
        // A variable is read before the join that follows it, as the text's order has it.
        const bool pushed = rightJoin && l.state == State::Text && l.variable;
        if (pushed) {
            Emit(Op::PushText, At(l.token, l.token), Tags(kTextVariable, kTextConstant), l.index);
            PushText();
        } else if (HasCode(l)) {
            WriteJoin(l);
        }
        if (rightJoin) {
            WriteJoin(r);
        }
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        const TextTag left = TextPlace(l, pushed, a);
        const TextTag right = TextPlace(r, false, b);
        EmitPair(
            TextComparisonOp(op),
            At(token, left == kTextVariable ? l.token : -1, right == kTextVariable ? r.token : -1),
            Tags(left, right), a, b);
        PopTexts((left == kTextStack ? 1 : 0) + (right == kTextStack ? 1 : 0));
        SetComputed(Reduced(), Kind::Truth, token);
        return true;
    }

    // The result: a leaf is loaded (a text is named by the end itself), a comparison computed.
    bool End(const Operand& o) {
        switch (o.state) {
        case State::Constant:
            if (o.kind == Kind::Truth) {
                Emit(Op::LoadT, At(o.token), 0, o.number != 0 ? 1 : 0);
            } else {
                Emit(Op::LoadK, At(o.token), 0, 0, o.number);
            }
            break;
        case State::Variable:
            Emit(Op::LoadV, At(o.token, o.token), 0, o.index);
            break;
        case State::Comparison:
            EmitComparison(o);
            break;
        case State::Text:
            if (o.variable) {
                Emit(Op::EndText, At(o.token, o.token), Tags(kTextVariable, kTextConstant),
                     o.index);
            } else {
                Emit(Op::EndText, At(o.token), Tags(kTextConstant, kTextConstant),
                     TextIndex(ConstantText(o)));
            }
            return true;
        case State::Join:
            if (o.variable) {
                WriteJoin(o);
                Emit(Op::EndText, At(o.token), Tags(kTextStack, kTextConstant), 0);
                PopTexts(1);
            } else {
                Emit(Op::EndText, At(o.token), Tags(kTextConstant, kTextConstant),
                     TextIndex(ConstantText(o)));
            }
            return true;
        default:
            break;
        }
        Emit(o.kind == Kind::Truth ? Op::EndTruth : Op::EndNumber, At(o.token), 0, 0);
        return true;
    }

    const C_Expr_ParseReport& m_Report;
    std::string_view m_Text;
    const std::uint32_t* m_Uses;
    std::size_t m_NextUse = 0;
    Code& m_Out;
    Stack<Operand> m_Operands;
    Stack<PendingOperator> m_Operators;
    DirectStacks& m_Stacks;
    Stack<Piece> m_Pieces;
    Stack<Check> m_Checks;
    bool m_Joined = false;
    std::int32_t m_FailToken = -1;
    std::string& m_Pool = m_Stacks.pool;
    // The operands below this many need nothing more before an instruction is written.
    std::size_t m_Settled = 0;
    std::size_t m_Values = 0;
    std::size_t m_Texts = 0;
    bool m_ExpectOperand = true;
};

} // namespace

bool WriteDirect(const C_Expr_ParseReport& report, std::string_view text, const std::uint32_t* uses,
                 Code& code, DirectStacks& stacks) {
    code.Clear();
    stacks.pool.clear();
    stacks.failed = false;
    DirectWriter writer(report, text, uses, code, stacks);
    return writer.Run();
}

} // namespace cexpr_eval
