// Writing the code. Each node's code leaves its value in x (a number), in t (a truth value) or on
// the text stack (a join); a text leaf is named by the instruction that takes it. A task on the
// walk's stack is a node and how far its code has come.
//
// SPDX-License-Identifier: MIT
#include "code_writer.h"

#include "numbers.h"

#include <algorithm>

namespace cexpr_eval {

// Empties the buffers without replacing them, so a Code used again for another tree can keep the
// memory its task vector has grown. Both depths restart at zero because the writer only ever
// raises them; a depth left from an earlier program would otherwise stand as the new one's peak.
void Code::Clear() {
    code.clear();
    sites.clear();
    texts.clear();
    tasks.clear();
    valueDepth = 0;
    textDepth = 0;
}

namespace {

enum class Leaf { None, Constant, Variable };

// Truth and text nodes give None along with operators, so None means "not a numeric leaf" and not
// "has children".
Leaf LeafOf(const Node& n) {
    if (n.type == NodeType::Number) {
        return Leaf::Constant;
    }
    return n.type == NodeType::NumVar ? Leaf::Variable : Leaf::None;
}

// A position of -1 means no token. When an instruction names just one variable, its token goes in
// left, even if the variable is the right operand.
Site At(std::int32_t token, std::int32_t left = -1, std::int32_t right = -1,
        std::int32_t inner = -1) {
    return {token, left, right, inner};
}

// Walks the tree and appends instructions, while counting how many values and texts would be on
// the run-time stacks at each point. The emitted code and these counts must change together: an
// instruction that pushes or takes a stack entry needs its matching PushValue, PopValue, PushText
// or PopTexts.
class Writer {
public:
    Writer(Tree& tree, Code& out) : m_Tree(tree), m_Out(out), m_Tasks(out.tasks) {}

    void Program() {
        if (!m_Tree.failed) {
            Result(m_Tree.roots.front());
            return;
        }
        // The operands made before the failure are computed for their own failures first.
        for (const std::uint32_t root : m_Tree.roots) {
            const Node& n = m_Tree.nodes[root];
            if (n.constant) {
                // A constant was computed in the tree already, so it has no code that could fail
                // before the Fail instruction.
                continue;
            }
            if (n.type == NodeType::TextVar) {
                TextOperand(Op::PushText, root, -1);
                PushText();
            } else {
                Generate(root);
            }
        }
        Emit(Op::Fail, At(m_Tree.failToken), 0, 0);
    }

private:
    using Task = CodeTask;

    void Result(std::uint32_t root) {
        const Node n = m_Tree.nodes[root];
        if (n.kind == Kind::Number) {
            Generate(root);
            Emit(Op::EndNumber, At(n.token), 0, 0);
        } else if (n.kind == Kind::Truth) {
            Generate(root);
            Emit(Op::EndTruth, At(n.token), 0, 0);
        } else if (n.type == NodeType::Join && !n.constant) {
            Generate(root);
            Emit(Op::EndText, At(n.token), Tags(kTextStack, kTextConstant), 0);
            PopTexts(1);
        } else {
            // Text that needs no building never goes on the stack, so there is nothing to pop
            // here.
            TextOperand(Op::EndText, root, n.token);
        }
    }

    // An instruction whose text operand is a leaf, a constant join or a variable.
    void TextOperand(Op op, std::uint32_t node, std::int32_t token) {
        const Node& n = m_Tree.nodes[node];
        if (n.type == NodeType::TextVar) {
            // A negative token means the node's own token is the site. The variable's token is
            // passed as left in either case, so the site still names the variable when the
            // instruction belongs to another token.
            Emit(op, At(token < 0 ? n.token : token, n.token), Tags(kTextVariable, kTextConstant),
                 n.left);
        } else {
            Emit(op, At(token < 0 ? n.token : token), Tags(kTextConstant, kTextConstant),
                 TextIndex(ConstantText(m_Tree, node)));
        }
    }

    std::uint32_t TextIndex(const TreeText& text) {
        // Equal texts are not looked up, so each call adds an entry. Call it once per operand
        // written.
        m_Out.texts.push_back(text);
        return static_cast<std::uint32_t>(m_Out.texts.size() - 1);
    }

    void Emit(Op op, Site site, std::uint8_t tags, std::uint32_t a, double k = 0) {
        Put(Instruction{op, tags, a, {k}}, site);
    }

    void EmitPair(Op op, Site site, std::uint8_t tags, std::uint32_t a, std::uint32_t b) {
        Instruction in{op, tags, a, {0}};
        in.b = b;
        Put(in, site);
    }

    // A push of a register followed by the first step of the right operand, an operator on two
    // leaves, is one instruction, which takes the operator's site (the push cannot fail).
    void Put(Instruction in, Site site) {
        // Only a push is ever joined to what follows it.
        if (!m_Out.code.empty() &&
            (m_Out.code.back().op == Op::PushX || m_Out.code.back().op == Op::PushT)) {
            // Op::Count is the answer for a pair with no joined form, and the push then stays as
            // it is. With (a + b) * (c + d), the code is a + b, PushX, c + d, multiply; where a
            // joined form exists, the third replaces the second and three instructions are left.
            // The joined one still pushes, so the PushValue already counted for PushX stays right.
            const Op pushed = PushedOp(m_Out.code.back().op, in.op);
            if (pushed != Op::Count) {
                in.op = pushed;
                m_Out.code.back() = in;
                m_Out.sites.back() = site;
                return;
            }
        }
        // code and sites run in parallel: the site of an instruction is found at the same index,
        // so neither may grow or be replaced without the other.
        m_Out.code.push_back(in);
        m_Out.sites.push_back(site);
    }

    // The count is raised before it is compared, so valueDepth ends as the peak and not the final
    // count: push, push, pop, push gives 1, 2, 1, 2 and a depth of 2.
    void PushValue() { m_Out.valueDepth = std::max(m_Out.valueDepth, ++m_Values); }
    void PopValue() { --m_Values; }
    void PushText() { m_Out.textDepth = std::max(m_Out.textDepth, ++m_Texts); }
    void PopTexts(std::size_t count) { m_Texts -= count; }

    // The walk uses its own stack instead of recursion, so a deeply nested tree does not use up
    // the call stack. A task stays on the stack while its operands are computed, and is resumed at
    // its stored step once they are popped.
    void Generate(std::uint32_t root) {
        m_Tasks.push_back({root, 0, 0});
        while (!m_Tasks.empty()) {
            const std::size_t at = m_Tasks.size() - 1;
            // The task is copied and its place kept as an index, because Then may make the vector
            // reallocate and a reference into it would dangle.
            const Task task = m_Tasks[at];
            const Node& n = m_Tree.nodes[task.node];
            switch (n.type) {
            case NodeType::Number:
                Emit(Op::LoadK, At(n.token), 0, 0, n.number);
                m_Tasks.pop_back();
                break;
            case NodeType::Truth:
                // A truth constant is held in number; any nonzero value becomes 1.
                Emit(Op::LoadT, At(n.token), 0, n.number != 0 ? 1 : 0);
                m_Tasks.pop_back();
                break;
            case NodeType::NumVar:
                Emit(Op::LoadV, At(n.token, n.token), 0, n.left);
                m_Tasks.pop_back();
                break;
            case NodeType::Text:
            case NodeType::TextVar:
                // Text leaves are taken by the instructions that use them.
                m_Tasks.pop_back();
                break;
            case NodeType::Not:
                if (task.step == 0) {
                    Then(at, 1, n.left);
                } else {
                    Emit(Op::Not, At(n.token), 0, 0);
                    m_Tasks.pop_back();
                }
                break;
            case NodeType::Operator:
                // Text has to be tested first: a comparison of texts has a comparison operator too
                // and would otherwise be written as a numeric one.
                if (m_Tree.nodes[n.left].kind == Kind::Text) {
                    TextComparison(at, task, n);
                } else if (IsArithmetic(n.op) || IsComparison(n.op)) {
                    NumericOperator(at, task, n);
                } else {
                    LogicalOperator(at, task, n);
                }
                break;
            case NodeType::Join:
                Join(at, task, n);
                break;
            }
        }
    }

    // Sets the task's next step, then computes the node first.
    void Then(std::size_t at, std::uint8_t step, std::uint32_t node) {
        // The caller must return straight after this without popping, since the top of the stack
        // is now the operand's task and no longer its own. Anything else to be kept, such as the
        // cursor, goes into m_Tasks[at] and not into the caller's copy.
        m_Tasks[at].step = step;
        m_Tasks.push_back({node, 0, 0});
    }

    // Chooses the instruction shape by where the operands are. Step 0 looks at the leaves; at step
    // 1 the left is in x and the right is a leaf; at step 2 the right is in x and the left is a
    // constant; at step 4 the left is in x and must be saved; at step 3, the default, the left is
    // on the stack and the right in x.
    void NumericOperator(std::size_t at, const Task& task, const Node& n) {
        const Node& l = m_Tree.nodes[n.left];
        const Node& r = m_Tree.nodes[n.right];
        switch (task.step) {
        case 0: {
            const Leaf left = LeafOf(l);
            const Leaf right = LeafOf(r);
            if (left == Leaf::Variable && right == Leaf::Constant) {
                Emit(NumericOp(n.op, kVK), At(n.token, l.token), 0, l.left, r.number);
            } else if (left == Leaf::Constant && right == Leaf::Variable) {
                // The variable is in a and the constant in k for both orders, so only the shape
                // tells 2 - v from v - 2.
                Emit(NumericOp(n.op, kKV), At(n.token, r.token), 0, r.left, l.number);
            } else if (left == Leaf::Variable && right == Leaf::Variable) {
                EmitPair(NumericOp(n.op, kVV), At(n.token, l.token, r.token), 0, l.left, r.left);
            } else if (right != Leaf::None) {
                // A leaf on the right needs no code of its own, so x is not overwritten and no
                // push is needed: (a + b) * 2 is an addition of two variables, then a multiply of
                // x by 2.
                Then(at, 1, n.left);
                return;
            } else if (left == Leaf::Constant) {
                // A constant is the same whenever it is taken, so the right side can be computed
                // straight into x and the constant named afterwards.
                Then(at, 2, n.right);
                return;
            } else if (left == Leaf::Variable) {
                // Pushed first, so that variables are read in the text's order.
                Emit(Op::PushV, At(l.token, l.token), 0, l.left);
                PushValue();
                Then(at, 3, n.right);
                return;
            } else {
                Then(at, 4, n.left);
                return;
            }
            break;
        }
        case 1:
            if (r.type == NodeType::Number) {
                Emit(NumericOp(n.op, kXK), At(n.token), 0, 0, r.number);
            } else {
                Emit(NumericOp(n.op, kXV), At(n.token, r.token), 0, r.left);
            }
            break;
        case 2:
            Emit(NumericOp(n.op, kKX), At(n.token), 0, 0, l.number);
            break;
        case 4:
            // The right operand's code will overwrite x. That code follows directly, which is what
            // lets Put join the push to its first instruction.
            Emit(Op::PushX, At(l.token), 0, 0);
            PushValue();
            Then(at, 3, n.right);
            return;
        default:
            Emit(NumericOp(n.op, kSX), At(n.token), 0, 0);
            PopValue();
            break;
        }
        m_Tasks.pop_back();
    }

    // A comparison of two leaves on numbers, which a logical operator can take in.
    bool Fusable(const Node& r) const {
        // The left operand's kind keeps out text comparisons, and both sides must be leaves
        // because the joined instruction has no room for operands that need code.
        return r.type == NodeType::Operator && IsComparison(r.op) &&
               m_Tree.nodes[r.left].kind == Kind::Number &&
               LeafOf(m_Tree.nodes[r.left]) != Leaf::None &&
               LeafOf(m_Tree.nodes[r.right]) != Leaf::None;
    }

    void LogicalOperator(std::size_t at, const Task& task, const Node& n) {
        const Node& l = m_Tree.nodes[n.left];
        const Node& r = m_Tree.nodes[n.right];
        switch (task.step) {
        case 0:
            // Both constant is computed in the tree.
            if (l.constant) {
                // The right operand's code is written whatever the constant is, even if the
                // constant alone would settle the result.
                Then(at, 2, n.right);
            } else if (r.constant) {
                Then(at, 1, n.left);
            } else if (Fusable(r)) {
                // The left truth value can stay in t, because the whole comparison is done inside
                // the logical instruction. For p and v < 3, p is computed first, then one
                // instruction takes v's index, the constant 3 and both operators.
                Then(at, 6, n.left);
            } else {
                Then(at, 4, n.left);
            }
            return;
        case 1:
            Emit(LogicalOp(n.op, kTK), At(n.token), 0, r.number != 0 ? 1 : 0);
            break;
        case 2:
            Emit(LogicalOp(n.op, kKT), At(n.token), 0, l.number != 0 ? 1 : 0);
            break;
        case 4:
            Emit(Op::PushT, At(l.token), 0, 0);
            // Truth values share the depth count with numbers, so valueDepth covers both.
            PushValue();
            Then(at, 5, n.right);
            return;
        case 5:
            Emit(LogicalOp(n.op, kST), At(n.token), 0, 0);
            PopValue();
            break;
        default: {
            const Node& a = m_Tree.nodes[r.left];
            const Node& b = m_Tree.nodes[r.right];
            if (a.type == NodeType::NumVar && b.type == NodeType::Number) {
                // One instruction stands for two operators, so the site carries the comparison's
                // token as inner beside the logical operator's own.
                Emit(FusedOp(n.op, r.op, kFusedVK), At(n.token, a.token, -1, r.token), 0, a.left,
                     b.number);
            } else if (a.type == NodeType::Number) {
                // This relies on b being a variable, as its left is used as a variable index. A
                // constant right side has gone to step 1 before Fusable is asked.
                Emit(FusedOp(n.op, r.op, kFusedKV), At(n.token, b.token, -1, r.token), 0, b.left,
                     a.number);
            } else {
                EmitPair(FusedOp(n.op, r.op, kFusedVV), At(n.token, a.token, b.token, r.token), 0,
                         a.left, b.left);
            }
            break;
        }
        }
        m_Tasks.pop_back();
    }

    // The place of a text operand, and its index: a text of the program, a variable, or the
    // stack (a join's text, or a variable pushed ahead of one).
    TextTag TextPlace(std::uint32_t node, bool pushed, std::uint32_t& index) {
        const Node& n = m_Tree.nodes[node];
        // pushed is tested before the type, since the node is still a TextVar and would otherwise
        // be named as a variable and read again after the join. The index has no meaning for the
        // stack.
        if (pushed || (n.type == NodeType::Join && !n.constant)) {
            index = 0;
            return kTextStack;
        }
        if (n.type == NodeType::TextVar) {
            index = n.left;
            return kTextVariable;
        }
        index = TextIndex(ConstantText(m_Tree, node));
        return kTextConstant;
    }

    // Joins are computed first, left before right, and leave their texts on the stack; other
    // operands are named by the comparison itself. For a variable against a join, the variable is
    // pushed, the join adds its text, and the comparison takes both, so two texts are popped.
    void TextComparison(std::size_t at, const Task& task, const Node& n) {
        const Node& l = m_Tree.nodes[n.left];
        const Node& r = m_Tree.nodes[n.right];
        const bool leftJoin = l.type == NodeType::Join && !l.constant;
        const bool rightJoin = r.type == NodeType::Join && !r.constant;
        if (task.step == 0) {
            if (l.type == NodeType::TextVar && rightJoin) {
                // Read before the join that follows it, as the text's order has it.
                TextOperand(Op::PushText, n.left, -1);
                PushText();
                // Here cursor is only a flag that the left variable is on the stack; it is read
                // back when the task resumes at step 2.
                m_Tasks[at].cursor = 1;
                Then(at, 2, n.right);
                return;
            }
            if (leftJoin) {
                Then(at, 1, n.left);
                return;
            }
        }
        // Reached at step 0 when the left needs no code, or at step 1 after a left join. Step 2
        // must pass by, or the right join would be computed again without end.
        if (task.step <= 1 && rightJoin) {
            Then(at, 2, n.right);
            return;
        }
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        const TextTag left = TextPlace(n.left, task.cursor == 1, a);
        const TextTag right = TextPlace(n.right, false, b);
        // A variable that was pushed earlier gives -1 here, as its token is in the site of its
        // PushText.
        EmitPair(TextComparisonOp(n.op),
                 At(n.token, left == kTextVariable ? l.token : -1,
                    right == kTextVariable ? r.token : -1),
                 Tags(left, right), a, b);
        PopTexts((left == kTextStack ? 1 : 0) + (right == kTextStack ? 1 : 0));
        m_Tasks.pop_back();
    }

    void EmitChecks(const Piece& p) {
        for (std::uint32_t c = p.checks; c != kNone; c = m_Tree.checks[c].next) {
            Emit(Op::JoinCheck, At(m_Tree.checks[c].addToken), 0, 0);
            // Each check takes back a value counted for a JoinNumberLater. The checks must not
            // outnumber those pushes: the count is unsigned and would wrap, and the next push
            // would then record a wrong depth.
            PopValue();
        }
    }

    // Goes through the linked pieces in order, and leaves the loop only to have a piece computed.
    // Step 2 resumes at the piece in cursor and appends it as a number, so a piece that is neither
    // constant nor a text variable must leave its value in x.
    void Join(std::size_t at, const Task& task, const Node& n) {
        std::uint32_t cursor = task.cursor;
        if (task.step == 0) {
            Emit(Op::JoinBegin, At(n.token), 0, 0);
            cursor = n.left;
        } else if (task.step == 2) {
            // A number's code is done: it is appended.
            const Piece& p = m_Tree.pieces[cursor];
            if (p.later) {
                Emit(Op::JoinNumberLater, At(p.addToken), 0, 0);
                // The value stays on the stack until its JoinCheck. The push is counted before
                // EmitChecks, so a check listed on this same piece finds it there.
                PushValue();
            } else {
                Emit(Op::JoinNumber, At(p.addToken), 0, 0);
            }
            EmitChecks(p);
            cursor = p.next;
        }
        while (cursor != kNone) {
            const Piece& p = m_Tree.pieces[cursor];
            const Node& piece = m_Tree.nodes[p.node];
            if (piece.type == NodeType::TextVar) {
                Emit(Op::JoinText, At(p.addToken, piece.token), Tags(kTextVariable, kTextConstant),
                     piece.left);
                EmitChecks(p);
                cursor = p.next;
            } else if (piece.constant) {
                cursor = ConstantRun(cursor);
            } else {
                // The local cursor is lost on return, so the piece being computed is saved in the
                // task.
                m_Tasks[at].cursor = cursor;
                Then(at, 2, p.node);
                return;
            }
        }
        Emit(Op::JoinEnd, At(n.token), 0, 0);
        // A join counts as one text however many pieces it has, and only once it is complete.
        PushText();
        m_Tasks.pop_back();
    }

    // Appends a run of constant pieces as one text, then makes the run's checks. Gives the piece
    // after the run.
    std::uint32_t ConstantRun(std::uint32_t first) {
        std::uint32_t end = first;
        std::size_t count = 0;
        while (end != kNone && m_Tree.nodes[m_Tree.pieces[end].node].constant) {
            end = m_Tree.pieces[end].next;
            ++count;
        }
        const Node& single = m_Tree.nodes[m_Tree.pieces[first].node];
        TreeText text{};
        // A lone text is already stored and is used as it stands, with no copy into the pool.
        if (count == 1 && single.type == NodeType::Text) {
            text = m_Tree.texts[single.left];
        } else {
            const std::size_t start = m_Tree.pool.size();
            for (std::uint32_t p = first; p != end; p = m_Tree.pieces[p].next) {
                const Node& piece = m_Tree.nodes[m_Tree.pieces[p].node];
                if (piece.type == NodeType::Number) {
                    AppendNumber(m_Tree.pool, piece.number);
                } else {
                    // A constant piece that is not a number is taken to be a text, with left as
                    // its index in texts.
                    m_Tree.pool.append(m_Tree.Bytes(m_Tree.texts[piece.left]));
                }
            }
            // Kept as an offset and a length, which stay right when the pool grows. If the pool
            // held 10 bytes and the run is "ab" and "cd", it now holds 14 and the text starts at
            // 10 with length 4.
            text = {true, start, m_Tree.pool.size() - start};
        }
        Emit(Op::JoinText, At(m_Tree.pieces[first].addToken), Tags(kTextConstant, kTextConstant),
             TextIndex(text));
        for (std::uint32_t p = first; p != end; p = m_Tree.pieces[p].next) {
            EmitChecks(m_Tree.pieces[p]);
        }
        return end;
    }

    Tree& m_Tree;
    Code& m_Out;
    std::vector<Task>& m_Tasks;
    // Entries on the stacks at this point of the code, as opposed to the peaks kept in m_Out.
    std::size_t m_Values = 0;
    std::size_t m_Texts = 0;
};

} // namespace

// The tree is not const because runs of constants are appended to its pool. The code's texts refer
// to that pool by offset, so the pool must be kept, with its contents in place, for as long as the
// code is used.
void WriteCode(Tree& tree, Code& code) {
    code.Clear();
    Writer writer(tree, code);
    writer.Program();
}

} // namespace cexpr_eval
