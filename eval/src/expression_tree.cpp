// Building the tree: operators wait on a stack until an operator of their level or looser comes
// (left to right within a level), a closing bracket or the end; then they take the operands on
// top of the operand stack. A token that cannot continue the expression ends it at once, and the
// operators still waiting are not applied.
//
// SPDX-License-Identifier: MIT
#include "expression_tree.h"

#include "messages.h"
#include "numbers.h"
#include "operators.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace cexpr_eval {

// Resets every member, so a tree can be reused for the next text. The keys of names are views into
// the earlier text and the builder fills that table only when it finds it empty, so entries left
// here would be taken for the new text's variables.
void Tree::Clear() {
    source = {};
    nodes.clear();
    pieces.clear();
    checks.clear();
    texts.clear();
    pool.clear();
    roots.clear();
    pending.clear();
    operands.clear();
    // Clearing a hash table can cost time in proportion to its buckets even when it holds nothing,
    // so a table that was not used is left alone.
    if (!names.empty()) {
        names.clear();
    }
    failed = false;
    failure = Failure::LeftoverTokens;
    message.clear();
    failToken = -1;
}

namespace {

// Past this many variables their names are found through a hash table rather than a scan.
constexpr std::size_t kScannedVariables = 16;

// Works in place on the stacks and the name table of the tree, so the tree must have been cleared
// before, and one builder serves for one run. Operands are held as indexes into the tree's nodes,
// never as pointers, because the node vector grows all the while.
class Builder {
public:
    Builder(const C_Expr_ParseReport& report, std::string_view text, Tree& tree)
        : m_Report(report), m_Text(text), m_Tree(tree), m_Operators(tree.pending),
          m_Operands(tree.operands), m_Names(tree.names) {}

    // Takes the tokens one by one until the first failure, which is final: neither a later token
    // nor Finish may run after it, since the roots were fixed when it was recorded. A report
    // without tokens goes straight to Finish with -1 and fails there, as an operand is still
    // expected.
    void Run() {
        const std::size_t count = m_Report.tokenCount;
        for (std::size_t i = 0; i < count && !m_Tree.failed; ++i) {
            Take(static_cast<std::int32_t>(i));
        }
        if (!m_Tree.failed) {
            Finish(static_cast<std::int32_t>(count) - 1);
        }
    }

private:
    using Pending = PendingOperator;

    const C_Expr_ReportedToken& TokenAt(std::int32_t index) const {
        return m_Report.tokens[static_cast<std::size_t>(index)];
    }

    // The token as it is written in the text.
    std::string_view Written(std::int32_t index) const {
        return C_Expr_ParseReport::Slice(m_Text, TokenAt(index).span);
    }

    // Alternates between two states: an operand is expected, or one is complete and only a binary
    // operator or a closing bracket may follow. An opening bracket and NOT leave the first state
    // as it is, since an operand must still come after them.
    void Take(std::int32_t index) {
        const C_Expr_ReportedToken& t = TokenAt(index);
        const bool isOperand = t.token == TOKEN_NUMBER || t.token == TOKEN_TEXT ||
                               t.token == TOKEN_NUMVAR || t.token == TOKEN_TEXTVAR;
        if (m_ExpectOperand) {
            if (isOperand) {
                m_Operands.push_back(Leaf(t, index));
                m_ExpectOperand = false;
            } else if (t.token == TOKEN_OBRA || t.token == TOKEN_NOT) {
                // NOT is pushed without applying anything first: it is a prefix, so what waits
                // below it still lacks its right operand.
                m_OpenBrackets += t.token == TOKEN_OBRA ? 1 : 0;
                m_Operators.push_back({t.token, index});
            } else {
                // The core lets no such stream through; a stream of another origin is treated
                // alike.
                Fail(Failure::LeftoverTokens,
                     "an operand was expected, not " + std::string(Written(index)), index);
            }
            return;
        }
        // The count guarantees that CloseBracket finds an opening bracket on the stack.
        if (t.token == TOKEN_CBRA && m_OpenBrackets > 0) {
            CloseBracket();
        } else if (t.token == TOKEN_CBRA) {
            Fail(Failure::LeftoverTokens,
                 "the expression is complete before %%CBRA%%, which closes no bracket; the "
                 "tokens from there on were not evaluated",
                 index);
        } else if (LevelOf(t.token) >= 0 && t.token != TOKEN_NOT) {
            PushBinary(t.token, index);
        } else {
            Fail(Failure::LeftoverTokens,
                 "the expression is complete before " + std::string(Written(index)) +
                     "; the tokens from there on were not evaluated",
                 index);
        }
    }

    // After the last token: the operators still pending apply, innermost first.
    void Finish(std::int32_t last) {
        if (m_ExpectOperand) {
            Fail(Failure::LeftoverTokens, "the tokens end where an operand was expected", last);
            return;
        }
        // Operators above an unclosed bracket are applied before the bracket is reported: for "( 1
        // ADD 2" the ADD gives 3 first, and that 3 is the root of the failed program.
        while (!m_Operators.empty()) {
            if (m_Operators.back().token == TOKEN_OBRA) {
                Fail(Failure::LeftoverTokens, "a bracket is not closed", m_Operators.back().index);
                return;
            }
            if (!ApplyTop()) {
                return;
            }
        }
        // Each binary operator turns two operands into one and NOT turns one into one, so exactly
        // one operand is left here.
        m_Tree.roots.push_back(m_Operands.back());
    }

    // Applies every waiting operator that binds at least as tightly, back to the nearest open
    // bracket, then waits itself. Equal levels apply first, which groups to the left: 8 SUB 3 SUB
    // 2 makes 5, then 3. In 2 ADD 3 MULT 4 the ADD (5) is looser than MULT (6), so it stays until
    // the product is made.
    void PushBinary(C_Expr_Tokens token, std::int32_t index) {
        const int level = LevelOf(token);
        while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA &&
               LevelOf(m_Operators.back().token) >= level) {
            if (!ApplyTop()) {
                return;
            }
        }
        m_Operators.push_back({token, index});
        m_ExpectOperand = true;
    }

    // Must be called only while a bracket is open, as the loop has no test for an empty stack. The
    // bracket leaves no node: its content simply stays on top of the operands, and the state
    // remains that of a complete operand.
    void CloseBracket() {
        while (m_Operators.back().token != TOKEN_OBRA) {
            if (!ApplyTop()) {
                return;
            }
        }
        m_Operators.pop_back();
        --m_OpenBrackets;
    }

    // Growing the vector may move the nodes, so a reference to a node must not be used after this
    // call; callers that need the node later copy it.
    std::uint32_t Add(const Node& node) {
        m_Tree.nodes.push_back(node);
        return static_cast<std::uint32_t>(m_Tree.nodes.size() - 1);
    }

    // Makes a leaf for a literal or a folded result; a folded one carries its operator's token.
    // The Binary::Mult here and in the other nodes that are no operator only fills the field.
    std::uint32_t Constant(Kind kind, double number, std::int32_t token) {
        return Add({kind == Kind::Truth ? NodeType::Truth : NodeType::Number, kind, Binary::Mult,
                    true, token, kNone, kNone, number});
    }

    // Called for the four operand tokens only, so the default case is a variable of either kind.
    std::uint32_t Leaf(const C_Expr_ReportedToken& t, std::int32_t index) {
        switch (t.token) {
        case TOKEN_NUMBER:
            return Constant(Kind::Number, ReadNumber(C_Expr_ParseReport::Slice(m_Text, t.text)),
                            index);
        case TOKEN_TEXT: {
            // The text is kept as a place in the source, not copied.
            m_Tree.texts.push_back({false, static_cast<std::size_t>(t.text.start),
                                    static_cast<std::size_t>(t.text.end - t.text.start)});
            const auto text = static_cast<std::uint32_t>(m_Tree.texts.size() - 1);
            return Add({NodeType::Text, Kind::Text, Binary::Mult, true, index, text, kNone, 0});
        }
        default: {
            const bool numeric = t.token == TOKEN_NUMVAR;
            // The full name is the word's content: the span without its two delimiters.
            const C_Expr_Span name{t.span.start + 2, t.span.end - 2};
            return Add({numeric ? NodeType::NumVar : NodeType::TextVar,
                        numeric ? Kind::Number : Kind::Text, Binary::Mult, false, index,
                        VariableIndex(C_Expr_ParseReport::Slice(m_Text, name)), kNone, 0});
        }
        }
    }

    // The variable's place in the report's list, which holds every variable of the tokens the
    // tree takes.
    std::uint32_t VariableIndex(std::string_view name) {
        const std::vector<C_Expr_ReportedVariable>& variables = m_Report.variables;
        if (variables.size() <= kScannedVariables) {
            const auto size = static_cast<int>(name.size());
            for (std::size_t i = 0; i < variables.size(); ++i) {
                const C_Expr_Span span = variables[i].name;
                // Most names differ in length; those are not compared.
                if (span.end - span.start == size &&
                    C_Expr_ParseReport::Slice(m_Text, span) == name) {
                    return static_cast<std::uint32_t>(i);
                }
            }
            return kNone;
        }
        // The table is built once per text, at the first variable looked up. For a repeated name
        // emplace keeps the first entry, so the table and the scan above give the same index.
        if (m_Names.empty()) {
            m_Names.reserve(variables.size());
            for (std::size_t i = 0; i < variables.size(); ++i) {
                m_Names.emplace(C_Expr_ParseReport::Slice(m_Text, variables[i].name),
                                static_cast<std::uint32_t>(i));
            }
        }
        const auto found = m_Names.find(name);
        return found == m_Names.end() ? kNone : found->second;
    }

    // Records the failure and copies the operand stack as the roots, so it has to be called before
    // the failing operator's operands are popped. The roots are in text order, and the one left of
    // a failing operator comes first.
    void Fail(Failure failure, std::string message, std::int32_t index) {
        m_Tree.failed = true;
        m_Tree.failure = failure;
        m_Tree.message = std::move(message);
        m_Tree.failToken = index;
        m_Tree.roots.assign(m_Operands.begin(), m_Operands.end());
    }

    // Returns false so that ApplyTop can pass the failure on in one statement.
    bool WrongKinds(const Pending& op, const char* needs, Kind left, Kind right) {
        Fail(Failure::WrongKind,
             Keyword(op.token) + " needs " + needs + ", not " + describe(left) + " and " +
                 describe(right),
             op.index);
        return false;
    }

    // Applies the operator on top of the stack to the operands on top of theirs. On a failure the
    // operands stay where they are, as roots of the failed program.
    bool ApplyTop() {
        // A copy, because the entry is popped further down and in ApplyNot while its token index
        // is still needed. The callers have already ruled out an opening bracket on top.
        const Pending op = m_Operators.back();
        if (op.token == TOKEN_NOT) {
            return ApplyNot(op);
        }
        if (m_Operands.size() < 2) {
            Fail(Failure::LeftoverTokens, "an operand is missing", op.index);
            return false;
        }
        const std::uint32_t left = m_Operands[m_Operands.size() - 2];
        const std::uint32_t right = m_Operands.back();
        const Kind leftKind = m_Tree.nodes[left].kind;
        const Kind rightKind = m_Tree.nodes[right].kind;
        const auto binary = static_cast<Binary>(op.token);
        std::uint32_t made = kNone;
        // ADD joins when at least one side is a text and neither is a truth value. "a" ADD 1 is a
        // join, while "a" ADD (1 GT 2) falls through to the arithmetic branch and fails there.
        if (op.token == TOKEN_ADD && (leftKind == Kind::Text || rightKind == Kind::Text) &&
            leftKind != Kind::Truth && rightKind != Kind::Truth) {
            made = Join(left, right, op.index);
        } else if (IsArithmetic(binary)) {
            if (leftKind != Kind::Number || rightKind != Kind::Number) {
                return WrongKinds(op,
                                  op.token == TOKEN_ADD ? "two numbers or a text" : "two numbers",
                                  leftKind, rightKind);
            }
            made = Numeric(binary, left, right, op.index, Kind::Number);
        } else if (IsComparison(binary)) {
            // Two truth values are refused although their kinds agree. Thus 1 LT 2 LT 3 fails: the
            // first LT makes a truth value, which the second cannot compare with 3.
            if (leftKind != rightKind || leftKind == Kind::Truth) {
                return WrongKinds(op, "two numbers or two texts", leftKind, rightKind);
            }
            made = leftKind == Kind::Text ? TextComparison(binary, left, right, op.index)
                                          : Numeric(binary, left, right, op.index, Kind::Truth);
        } else {
            if (leftKind != Kind::Truth || rightKind != Kind::Truth) {
                return WrongKinds(op, "two truth values", leftKind, rightKind);
            }
            made = Numeric(binary, left, right, op.index, Kind::Truth);
        }
        // Folding can fail although the kinds fit, by a division by zero or a NaN in a join; made
        // is then kNone and must not reach the operand stack.
        if (m_Tree.failed) {
            return false;
        }
        m_Operators.pop_back();
        m_Operands.pop_back();
        m_Operands.back() = made;
        return true;
    }

    bool ApplyNot(const Pending& op) {
        if (m_Operands.empty()) {
            Fail(Failure::LeftoverTokens, "an operand is missing", op.index);
            return false;
        }
        const std::uint32_t operand = m_Operands.back();
        // A copy, since adding the result may move the nodes.
        const Node n = m_Tree.nodes[operand];
        if (n.kind != Kind::Truth) {
            Fail(Failure::WrongKind,
                 std::string("%%NOT%% needs a truth value, not ") + describe(n.kind), op.index);
            return false;
        }
        m_Operators.pop_back();
        m_Operands.back() = n.constant ? Constant(Kind::Truth, n.number == 0 ? 1 : 0, op.index)
                                       : Add({NodeType::Not, Kind::Truth, Binary::Mult, false,
                                              op.index, operand, kNone, 0});
        return true;
    }

    // An operator on numbers or truth values, computed here when both operands are constants.
    std::uint32_t Numeric(Binary op, std::uint32_t left, std::uint32_t right, std::int32_t index,
                          Kind result) {
        // These references hold only until Constant or Add is called, which is why the value is
        // computed before. Truth operands are read through the same number field, as 0 or 1.
        const Node& l = m_Tree.nodes[left];
        const Node& r = m_Tree.nodes[right];
        if (l.constant && r.constant) {
            double value = 0;
            if (IsArithmetic(op)) {
                if (!Arithmetic(op, l.number, r.number, value)) {
                    Fail(Failure::DivisionByZero, DivisionByZeroMessage(op, r.number), index);
                    return kNone;
                }
            } else if (IsComparison(op)) {
                value = Compare(op, l.number, r.number);
            } else {
                value = Logical(op, l.number != 0, r.number != 0);
            }
            // The operands' nodes stay in the vector, no longer referred to: 2 ADD 3 MULT 4 leaves
            // five nodes, with the last, 14, as the root. Only neighbours in the grouping fold, so
            // a variable followed by ADD 2 ADD 3 keeps both ADDs.
            return Constant(result, value, index);
        }
        return Add({NodeType::Operator, result, op, false, index, left, right, 0});
    }

    std::uint32_t TextComparison(Binary op, std::uint32_t left, std::uint32_t right,
                                 std::int32_t index) {
        if (m_Tree.nodes[left].constant && m_Tree.nodes[right].constant) {
            // Both texts are made before any view of them is taken. The second call may grow the
            // pool and move its bytes, but a TreeText holds offsets, which stay valid.
            const TreeText l = ConstantText(m_Tree, left);
            const TreeText r = ConstantText(m_Tree, right);
            return Constant(Kind::Truth, CompareTexts(op, m_Tree.Bytes(l), m_Tree.Bytes(r)), index);
        }
        return Add({NodeType::Operator, Kind::Truth, op, false, index, left, right, 0});
    }

    std::uint32_t NewPiece(std::uint32_t node, std::int32_t addToken, bool later) {
        m_Tree.pieces.push_back({node, kNone, addToken, later, kNone, kNone});
        return static_cast<std::uint32_t>(m_Tree.pieces.size() - 1);
    }

    // Appends to the piece's list of checks, since one piece can end several right operands. With
    // number variables x and y and a text variable s, x ADD (y ADD s) attaches the check of y to s
    // first, then that of x. This is the order in which the ADDs stand in postfix form, and it
    // takes the later pushed number back first.
    void AttachCheck(std::uint32_t piece, std::int32_t addToken) {
        m_Tree.checks.push_back({kNone, addToken});
        const auto check = static_cast<std::uint32_t>(m_Tree.checks.size() - 1);
        Piece& p = m_Tree.pieces[piece];
        if (p.checks == kNone) {
            p.checks = check;
        } else {
            m_Tree.checks[p.lastCheck].next = check;
        }
        p.lastCheck = check;
    }

    // ADD joining two operands of which one at least is a text, as one join over the pieces of
    // both: a join operand gives its pieces, any other operand is one piece.
    std::uint32_t Join(std::uint32_t left, std::uint32_t right, std::int32_t index) {
        // Copies, because the Add below may move the nodes and the node of a join operand is
        // overwritten at the end.
        const Node l = m_Tree.nodes[left];
        const Node r = m_Tree.nodes[right];
        if ((l.type == NodeType::Number && std::isnan(l.number)) ||
            (r.type == NodeType::Number && std::isnan(r.number))) {
            Fail(Failure::NotANumber, kJoinedNotANumberMessage, index);
            return kNone;
        }
        // A number left of the ADD is checked where the ADD stands, after its right operand;
        // at once when that operand cannot fail (constants only), not at all when the number is a
        // constant (NaN failed above).
        const bool later = l.kind == Kind::Number && !l.constant && !r.constant;
        // For a join operand these are already its first and last piece; otherwise both are
        // replaced by the one new piece.
        std::uint32_t leftFirst = l.left;
        std::uint32_t leftLast = l.right;
        if (l.type != NodeType::Join) {
            leftFirst = leftLast = NewPiece(left, index, later);
        }
        std::uint32_t rightFirst = r.left;
        std::uint32_t rightLast = r.right;
        if (r.type != NodeType::Join) {
            rightFirst = rightLast = NewPiece(right, index, false);
        }
        // Linking the two lists takes the same time however long they are, as only the ends are
        // touched.
        m_Tree.pieces[leftLast].next = rightFirst;
        if (later) {
            AttachCheck(rightLast, index);
        }
        const bool constant = l.constant && r.constant;
        // The node of a join operand becomes the whole join.
        std::uint32_t node = kNone;
        // When both operands are joins the left node is kept and the right one is no longer
        // referred to. Overwriting is possible because a node is the operand of one operator only,
        // and each piece keeps the token of its own ADD.
        if (l.type == NodeType::Join) {
            node = left;
        } else if (r.type == NodeType::Join) {
            node = right;
        } else {
            node = Add({NodeType::Join, Kind::Text, Binary::Add, constant, index, kNone, kNone, 0});
        }
        // Taken only now, after the Add above that may have moved the nodes.
        Node& joined = m_Tree.nodes[node];
        joined.left = leftFirst;
        joined.right = rightLast;
        joined.constant = constant;
        joined.token = index;
        return node;
    }

    const C_Expr_ParseReport& m_Report;
    std::string_view m_Text;
    Tree& m_Tree;
    std::vector<Pending>& m_Operators;
    std::vector<std::uint32_t>& m_Operands;
    std::unordered_map<std::string_view, std::uint32_t>& m_Names;
    // The number of opening brackets now waiting in m_Operators.
    std::size_t m_OpenBrackets = 0;
    bool m_ExpectOperand = true;
};

} // namespace

// The report's spans must refer to this very text, and its bytes must outlive the use of the tree,
// which keeps views of them in source and names. Clearing comes first because the builder starts
// from whatever the tree's stacks hold.
void BuildTree(const C_Expr_ParseReport& report, std::string_view text, Tree& tree) {
    tree.Clear();
    tree.source = text;
    Builder builder(report, text, tree);
    builder.Run();
}

// The node must be constant and of kind Text. A literal is returned without touching the pool; a
// join is written anew at the pool's end on each call, so "a" ADD "bc" with an empty pool gives
// offset 0 and size 3.
TreeText ConstantText(Tree& tree, std::uint32_t node) {
    const Node& n = tree.nodes[node];
    if (n.type == NodeType::Text) {
        return tree.texts[n.left];
    }
    const std::size_t start = tree.pool.size();
    for (std::uint32_t p = n.left; p != kNone; p = tree.pieces[p].next) {
        const Node& piece = tree.nodes[tree.pieces[p].node];
        // A piece of a constant join is either a number, literal or folded, or a text leaf: truth
        // values are refused by ADD, and nested joins were dissolved into their pieces.
        if (piece.type == NodeType::Number) {
            AppendNumber(tree.pool, piece.number);
        } else {
            // Text leaves are the source's literals, never the pool's.
            tree.pool.append(tree.Bytes(tree.texts[piece.left]));
        }
    }
    return {true, start, tree.pool.size() - start};
}

} // namespace cexpr_eval
