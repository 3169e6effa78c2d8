// The compiler is an evaluator handed to a core interpreter: it receives the tokens as the core
// reads them and groups them by precedence as they arrive (shunting-yard on explicit stacks, so
// that no text's depth reaches the call stack). Instead of computing, it writes postfix code, and
// it works out the kind of every operand as it goes, so that an operator applied to operands of
// the wrong kind becomes a failure instruction at the place where the computation would reach it.
// After the first failure, known or left-over token, nothing more is written: an evaluation never
// gets further.
//
// SPDX-License-Identifier: MIT
#include "compiler.h"

#include "numbers.h"
#include "numeric_ops.h"
#include "program_data.h"

#include "report/names.h"
#include "report/parse_report.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cexpr_eval {

namespace {

// Tighter operators have higher levels; the brackets are not in the table.
int LevelOf(C_Expr_Tokens token) {
    switch (token) {
    case TOKEN_MULT:
    case TOKEN_DIV:
    case TOKEN_IMULT:
    case TOKEN_IDIV:
    case TOKEN_MOD:
        return 6;
    case TOKEN_ADD:
    case TOKEN_SUB:
        return 5;
    case TOKEN_EQU:
    case TOKEN_DIFF:
    case TOKEN_GT:
    case TOKEN_LT:
    case TOKEN_LE:
    case TOKEN_GE:
        return 4;
    case TOKEN_NOT:
        return 3;
    case TOKEN_AND:
        return 2;
    case TOKEN_XOR:
        return 1;
    case TOKEN_OR:
        return 0;
    default:
        return -1;
    }
}

// "%%ADD%%" for TOKEN_ADD.
std::string Keyword(C_Expr_Tokens token) {
    return cexpr_names::WrittenKeyword(token);
}

// The token as it is written in the text.
std::string Written(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType) {
    switch (token) {
    case TOKEN_NUMBER:
        return text;
    case TOKEN_NUMVAR:
    case TOKEN_TEXTVAR:
        return "%%" + std::string(cexpr_names::VarPrefix(varType)) + text + "%%";
    case TOKEN_TEXT:
        return "%%" + text + "%%";
    default:
        return Keyword(token);
    }
}

Op ArithmeticOp(C_Expr_Tokens token) {
    return static_cast<Op>(static_cast<int>(Op::Mult) + (token - TOKEN_MULT));
}

Op LogicalOp(C_Expr_Tokens token) {
    return static_cast<Op>(static_cast<int>(Op::And) + (token - TOKEN_AND));
}

Op ComparisonOp(C_Expr_Tokens token, bool texts) {
    const Op first = texts ? Op::TextEqu : Op::NumEqu;
    return static_cast<Op>(static_cast<int>(first) + (token - TOKEN_EQU));
}

class Compiler : public C_Expr_Semanter {
public:
    explicit Compiler(Program::Data& data) : m_Data(data) {}

    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        const int index = m_TokenCount++;
        if (m_bDone) {
            return;
        }
        const bool isOperand = token == TOKEN_NUMBER || token == TOKEN_TEXT ||
                               token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR;
        if (m_bExpectOperand) {
            if (isOperand) {
                PushOperand(text, token, varType, index);
            } else if (token == TOKEN_OBRA || token == TOKEN_NOT) {
                m_Operators.push_back({token, index});
            } else {
                // The core lets no such stream through; hand-fed streams are treated alike.
                FailAt(Failure::LeftoverTokens,
                       "an operand was expected, not " + Written(text, token, varType), index);
            }
            return;
        }
        if (token == TOKEN_CBRA) {
            CloseBracket(index);
        } else if (LevelOf(token) >= 0 && token != TOKEN_NOT) {
            PushBinary(token, index);
        } else {
            FailAt(Failure::LeftoverTokens,
                   "the expression is complete before " + Written(text, token, varType) +
                       "; the tokens from there on were not evaluated",
                   index);
        }
    }

    // After the run: the operators still pending apply, innermost first.
    void Finish() {
        if (m_bDone) {
            return;
        }
        if (m_bExpectOperand) {
            FailAt(Failure::LeftoverTokens, "the tokens end where an operand was expected",
                   m_TokenCount - 1);
            return;
        }
        while (!m_Operators.empty()) {
            if (m_Operators.back().token == TOKEN_OBRA) {
                FailAt(Failure::LeftoverTokens, "a bracket is not closed",
                       m_Operators.back().index);
                return;
            }
            if (!ApplyTop()) {
                return;
            }
        }
        m_Data.result = m_Kinds.back();
    }

    // The token indexes of each instruction (its own and its operands'), for their spans once
    // the parse is over.
    struct Tokens {
        int token;
        int left;
        int right;
    };
    const std::vector<Tokens>& InstructionTokens() const { return m_InstructionTokens; }

private:
    struct Pending {
        C_Expr_Tokens token;
        int index;
    };

    void Emit(Op op, std::uint32_t arg, int token, std::uint32_t arg2 = 0, int leftToken = -1,
              int rightToken = -1) {
        m_Data.code.push_back({op, arg, arg2});
        m_InstructionTokens.push_back({token, leftToken, rightToken});
    }

    void DropLast() {
        m_Data.code.pop_back();
        m_InstructionTokens.pop_back();
    }

    void EmitConstant(double number, int token) {
        Emit(Op::PushNumber, static_cast<std::uint32_t>(m_Data.numbers.size()), token);
        m_Data.numbers.push_back(number);
    }

    // Takes the last instruction into the operator that follows when it pushes a constant or a
    // numeric variable: it is then the whole of that operand. Gives the operand's form.
    int TakeOperand(std::uint32_t& arg, int& token) {
        if (m_Data.code.empty()) {
            return kStack;
        }
        const Instruction last = m_Data.code.back();
        if (last.op != Op::PushNumber && last.op != Op::PushNumVar) {
            return kStack;
        }
        arg = last.arg;
        token = m_InstructionTokens.back().token;
        DropLast();
        return last.op == Op::PushNumber ? kConstant : kVariable;
    }

    // An operator on numbers or truth values. Its right operand, and then its left one, go into
    // the instruction when they are single pushes; when both are constants the operator is
    // computed here, unless it would fail.
    void EmitNumeric(Op op, int token) {
        std::uint32_t right = 0;
        int rightToken = -1;
        const int rightForm = TakeOperand(right, rightToken);
        std::uint32_t left = 0;
        int leftToken = -1;
        const int leftForm = rightForm == kStack ? kStack : TakeOperand(left, leftToken);
        if (leftForm == kConstant && rightForm == kConstant) {
            double value = m_Data.numbers[left];
            if (Compute(op, value, m_Data.numbers[right])) {
                EmitConstant(value, token);
                return;
            }
        }
        Emit(NumericForm(op, leftForm, rightForm), left, token, right, leftToken, rightToken);
    }

    // The constant a constant push gives as text, as a join would write it; false for any other
    // instruction, and for NaN, whose join fails.
    bool ConstantText(const Instruction& in, std::string& text) const {
        if (in.op == Op::PushText) {
            text = m_Data.texts[in.arg];
            return true;
        }
        if (in.op == Op::PushNumber && !std::isnan(m_Data.numbers[in.arg])) {
            AppendNumber(text, m_Data.numbers[in.arg]);
            return true;
        }
        return false;
    }

    // The last two instructions, when both push constants, are the whole of the two operands of
    // the operator that follows them (an operand's code ends with what computes it).
    bool LastTwo(Instruction& left, Instruction& right) const {
        const std::size_t size = m_Data.code.size();
        if (size < 2) {
            return false;
        }
        left = m_Data.code[size - 2];
        right = m_Data.code[size - 1];
        return true;
    }

    // A join of two constants is a constant text, made here; it then costs no allocation when
    // the program runs.
    bool FoldJoin(int token) {
        Instruction left{};
        Instruction right{};
        std::string leftText;
        std::string rightText;
        if (!LastTwo(left, right) || !ConstantText(left, leftText) ||
            !ConstantText(right, rightText)) {
            return false;
        }
        DropLast();
        DropLast();
        Emit(Op::PushText, static_cast<std::uint32_t>(m_Data.texts.size()), token);
        m_Data.texts.push_back(leftText + rightText);
        return true;
    }

    // A comparison of two constant texts is a constant truth value.
    bool FoldTextComparison(C_Expr_Tokens token, int index) {
        Instruction left{};
        Instruction right{};
        if (!LastTwo(left, right) || left.op != Op::PushText || right.op != Op::PushText) {
            return false;
        }
        // string compares with char_traits<char>, which compares bytes as unsigned.
        const int c = m_Data.texts[left.arg].compare(m_Data.texts[right.arg]);
        bool truth = false;
        switch (token) {
        case TOKEN_EQU:
            truth = c == 0;
            break;
        case TOKEN_DIFF:
            truth = c != 0;
            break;
        case TOKEN_GT:
            truth = c > 0;
            break;
        case TOKEN_LT:
            truth = c < 0;
            break;
        case TOKEN_LE:
            truth = c <= 0;
            break;
        default:
            truth = c >= 0;
            break;
        }
        DropLast();
        DropLast();
        EmitConstant(truth, index);
        return true;
    }

    void Push(Kind kind) {
        m_Kinds.push_back(kind);
        if (kind == Kind::Text) {
            m_Data.textDepth = std::max(m_Data.textDepth, ++m_TextCount);
        } else {
            m_Data.numberDepth = std::max(m_Data.numberDepth, ++m_NumberCount);
        }
    }

    Kind Pop() {
        const Kind kind = m_Kinds.back();
        m_Kinds.pop_back();
        --(kind == Kind::Text ? m_TextCount : m_NumberCount);
        return kind;
    }

    std::uint32_t VariableIndex(std::string name, Kind kind) {
        const auto found = m_VariableIndex.find(name);
        if (found != m_VariableIndex.end()) {
            return found->second;
        }
        const auto index = static_cast<std::uint32_t>(m_Data.variables.size());
        m_VariableIndex.emplace(name, index);
        m_Data.variables.push_back({std::move(name), kind});
        return index;
    }

    void PushOperand(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType,
                     int index) {
        switch (token) {
        case TOKEN_NUMBER:
            EmitConstant(ReadNumber(text), index);
            Push(Kind::Number);
            break;
        case TOKEN_TEXT:
            Emit(Op::PushText, static_cast<std::uint32_t>(m_Data.texts.size()), index);
            m_Data.texts.push_back(text);
            Push(Kind::Text);
            break;
        default: {
            const Kind kind = token == TOKEN_NUMVAR ? Kind::Number : Kind::Text;
            const std::uint32_t variable =
                VariableIndex(cexpr_names::VarPrefix(varType) + text, kind);
            Emit(kind == Kind::Number ? Op::PushNumVar : Op::PushTextVar, variable, index);
            Push(kind);
            break;
        }
        }
        m_bExpectOperand = false;
    }

    void PushBinary(C_Expr_Tokens token, int index) {
        const int level = LevelOf(token);
        // Left to right within a level: pending operators of the same level or tighter apply
        // first.
        while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA &&
               LevelOf(m_Operators.back().token) >= level) {
            if (!ApplyTop()) {
                return;
            }
        }
        m_Operators.push_back({token, index});
        m_bExpectOperand = true;
    }

    void CloseBracket(int index) {
        while (!m_Operators.empty() && m_Operators.back().token != TOKEN_OBRA) {
            if (!ApplyTop()) {
                return;
            }
        }
        if (m_Operators.empty()) {
            FailAt(Failure::LeftoverTokens,
                   "the expression is complete before %%CBRA%%, which closes no bracket; the "
                   "tokens from there on were not evaluated",
                   index);
            return;
        }
        m_Operators.pop_back();
    }

    bool WrongKinds(const Pending& op, const char* needs, Kind left, Kind right) {
        FailAt(Failure::WrongKind,
               Keyword(op.token) + " needs " + needs + ", not " + describe(left) + " and " +
                   describe(right),
               op.index);
        return false;
    }

    bool ApplyTop() {
        const Pending op = m_Operators.back();
        m_Operators.pop_back();
        const std::size_t needed = op.token == TOKEN_NOT ? 1 : 2;
        if (m_Kinds.size() < needed) {
            FailAt(Failure::LeftoverTokens, "an operand is missing", op.index);
            return false;
        }
        if (op.token == TOKEN_NOT) {
            const Kind operand = Pop();
            if (operand != Kind::Truth) {
                FailAt(Failure::WrongKind,
                       std::string("%%NOT%% needs a truth value, not ") + describe(operand),
                       op.index);
                return false;
            }
            if (m_Data.code.back().op == Op::PushNumber) {
                const double operand = m_Data.numbers[m_Data.code.back().arg];
                DropLast();
                EmitConstant(operand == 0, op.index);
            } else {
                Emit(Op::Not, 0, op.index);
            }
            Push(Kind::Truth);
            return true;
        }
        const Kind right = Pop();
        const Kind left = Pop();
        const int level = LevelOf(op.token);
        if (op.token == TOKEN_ADD && (left == Kind::Text || right == Kind::Text) &&
            left != Kind::Truth && right != Kind::Truth) {
            const std::uint32_t numbers = (left == Kind::Number ? kJoinLeftNumber : 0) |
                                          (right == Kind::Number ? kJoinRightNumber : 0);
            if (!FoldJoin(op.index)) {
                Emit(Op::Join, numbers, op.index);
            }
            Push(Kind::Text);
            return true;
        }
        if (level >= 5) {
            if (left != Kind::Number || right != Kind::Number) {
                return WrongKinds(op,
                                  op.token == TOKEN_ADD ? "two numbers or a text" : "two numbers",
                                  left, right);
            }
            EmitNumeric(ArithmeticOp(op.token), op.index);
            Push(Kind::Number);
            return true;
        }
        if (level == 4) {
            if (left != right || left == Kind::Truth) {
                return WrongKinds(op, "two numbers or two texts", left, right);
            }
            if (left == Kind::Text) {
                if (!FoldTextComparison(op.token, op.index)) {
                    Emit(ComparisonOp(op.token, true), 0, op.index);
                }
            } else {
                EmitNumeric(ComparisonOp(op.token, false), op.index);
            }
            Push(Kind::Truth);
            return true;
        }
        if (left != Kind::Truth || right != Kind::Truth) {
            return WrongKinds(op, "two truth values", left, right);
        }
        EmitNumeric(LogicalOp(op.token), op.index);
        Push(Kind::Truth);
        return true;
    }

    void FailAt(Failure failure, std::string message, int index) {
        Emit(Op::Fail, static_cast<std::uint32_t>(m_Data.failures.size()), index);
        m_Data.failures.push_back({failure, std::move(message)});
        m_bDone = true;
    }

    Program::Data& m_Data;
    std::vector<Pending> m_Operators;
    std::vector<Kind> m_Kinds; // the kinds of the operands on the stacks, in order
    std::size_t m_NumberCount = 0;
    std::size_t m_TextCount = 0;
    std::unordered_map<std::string, std::uint32_t> m_VariableIndex;
    std::vector<Tokens> m_InstructionTokens;
    bool m_bExpectOperand = true;
    bool m_bDone = false;
    int m_TokenCount = 0;
};

Error SyntaxError(const C_Expr_ParseReport& report) {
    Error error;
    error.failure = Failure::Syntax;
    error.code = report.code;
    error.position = report.position;
    error.message = cexpr_names::ReportMessage(report);
    const bool atToken = (report.code == C_Expr_Error::ERR_CBRA_EXPECTED ||
                          report.code == C_Expr_Error::ERR_TYPE_MISMATCH ||
                          report.code == C_Expr_Error::ERR_UNEXPECTED_TOKEN) &&
                         !report.errorAtEnd;
    error.token = atToken ? static_cast<int>(report.tokenCount) - 1 : -1;
    error.span = {report.offending.start, report.offending.end};
    return error;
}

} // namespace

Result<std::shared_ptr<const Program::Data>> CompileData(std::string_view text) {
    auto data = std::make_shared<Program::Data>();
    auto owned = std::make_unique<Compiler>(*data);
    Compiler* const compiler = owned.get();
    // The interpreter takes the compiler over only once it is built.
    C_Expr_Interpreter interpreter(compiler);
    owned.release();
    C_Expr_ParseReport report;
    const std::string copy(text);
    C_Expr_ReportEvaluate(interpreter, copy, report);
    if (!report.Ok()) {
        return SyntaxError(report);
    }
    compiler->Finish();
    // The compiler numbered the variables in order of first use up to where its code ends, which
    // is where the report's list starts; the list itself is the report's, to the expression's end.
    data->variables.clear();
    for (const C_Expr_ReportedVariable& v : report.variables) {
        data->variables.push_back({std::string(C_Expr_ParseReport::Slice(copy, v.name)),
                                   v.token == TOKEN_NUMVAR ? Kind::Number : Kind::Text});
    }
    data->sites.reserve(data->code.size());
    const auto spanOf = [&](int token) {
        const C_Expr_Span span =
            token >= 0 && static_cast<std::size_t>(token) < report.tokens.size()
                ? report.tokens[static_cast<std::size_t>(token)].span
                : C_Expr_Span{-1, -1};
        return Span{span.start, span.end};
    };
    for (const auto& t : compiler->InstructionTokens()) {
        data->sites.push_back(
            {t.token, spanOf(t.token), t.left, spanOf(t.left), t.right, spanOf(t.right)});
    }
    // Folding may leave no text in the code: the run then needs no text stack.
    const bool texts = std::any_of(data->code.begin(), data->code.end(), [](const Instruction& in) {
        return in.op == Op::PushText || in.op == Op::PushTextVar;
    });
    if (!texts) {
        data->textDepth = 0;
    }
    // A failure of the result itself (NaN) lies at the last instruction that computes it.
    data->code.push_back({EndOf(data->result), 0, 0});
    data->sites.push_back(data->sites.back());
    data->code.shrink_to_fit();
    return std::shared_ptr<const Program::Data>(std::move(data));
}

} // namespace cexpr_eval
