// The entries of an evaluation, one for each way of supplying variables. Each checks, once, that
// every variable of the program holds the kind its prefix needs, and then runs the program with a
// fast access that reads them with no test; when one does not, it runs with a checked access,
// which fails at the first read of such a variable (or at an earlier step that fails first).
// Also the program's and the bindings' own members, and the failures the run reports.
//
// SPDX-License-Identifier: MIT
#include "machine.h"
#include "messages.h"
#include "program_data.h"
#include "reader.h"
#include "sources.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cexpr_eval {

using detail::Reader;

namespace {

struct ListAccess {
    static constexpr bool kChecked = false;
    const Value* values;
    double Number(std::uint32_t i) const { return Reader::NumberOf(values[i]); }
    TextRef Text(std::uint32_t i) const { return Reader::TextOf(values[i]); }
};

template <class Access>
Result<Value> RunFast(const Program::Data& data, Access access) {
    if (data.usesTexts) {
        return Run<Access, machine::Stacks::All>(data, access);
    }
    return data.usesValues ? Run<Access, machine::Stacks::Values>(data, access)
                           : Run<Access, machine::Stacks::None>(data, access);
}

Result<Value> RunChecked(const Program::Data& data, CheckedSource& source) {
    CheckedAccess access{source};
    return Run<CheckedAccess, machine::Stacks::All>(data, access);
}

// A rare path kept out of the function that calls it, so that the hot path keeps its registers.
#if defined(__GNUC__)
#define CEXPR_EVAL_RARE __attribute__((noinline, cold))
#else
#define CEXPR_EVAL_RARE
#endif

// The map form's fast access: the values its lookups found, each read where the run uses it
// (a load more than from bindings, which costs less than copying every value before the run).
struct FoundAccess {
    static constexpr bool kChecked = false;
    const Value* const* values;
    double Number(std::uint32_t i) const { return Reader::NumberOf(*values[i]); }
    TextRef Text(std::uint32_t i) const { return Reader::TextOf(*values[i]); }
};

// The variables whose values the map form finds into the call's frame; more go to the heap.
constexpr std::size_t kFrameVariables = 64;

} // namespace

Error Failed(const Program::Data& data, const Instruction* ip, Failure failure,
             std::string message) {
    const Site& site = data.sites[static_cast<std::size_t>(ip - data.code)];
    Error error;
    error.failure = failure;
    error.code = failure == Failure::LeftoverTokens ? C_Expr_Error::ERR_UNEXPECTED_TOKEN
                                                    : C_Expr_Error::ERR_TYPE_MISMATCH;
    error.position = -1;
    error.message = std::move(message);
    error.token = site.token;
    if (site.token >= 0 && static_cast<std::size_t>(site.token) < data.tokenCount) {
        error.span = TokenSpan(data, static_cast<std::size_t>(site.token));
    }
    return error;
}

Error VariableFailed(const Program::Data& data, const Instruction* ip, Operand operand,
                     std::uint32_t index, Held held, Kind needed, const CheckedSource& source) {
    const std::string_view name = data.variables[index].name.View();
    Error error = held == Held::Nothing
                      ? Failed(data, ip, Failure::UnknownVariable,
                               UnknownVariableMessage(name) + source.UnknownNote())
                      : Failed(data, ip, Failure::WrongKind,
                               WrongKindVariableMessage(name, KindOf(held), needed));
    const Site& site = data.sites[static_cast<std::size_t>(ip - data.code)];
    error.token = operand == Operand::A ? site.left : site.right;
    error.span = TokenSpan(data, static_cast<std::size_t>(error.token));
    return error;
}

Error DivisionFailed(const Program::Data& data, const Instruction* ip, Binary op, double divisor) {
    return Failed(data, ip, Failure::DivisionByZero, DivisionByZeroMessage(op, divisor));
}

Error KnownFailed(const Program::Data& data, const Instruction* ip) {
    const KnownFailure& known = data.failures[ip->a];
    return Failed(data, ip, known.failure, std::string(known.message.View()));
}

Program::Program(const Program& other) noexcept : m_Data(other.m_Data) {
    m_Data->references.fetch_add(1, std::memory_order_relaxed);
}

Program::Program(Program&& other) noexcept : m_Data(std::exchange(other.m_Data, nullptr)) {}

Program& Program::operator=(const Program& other) noexcept {
    Program copy(other);
    std::swap(m_Data, copy.m_Data);
    return *this;
}

Program& Program::operator=(Program&& other) noexcept {
    Program moved(std::move(other));
    std::swap(m_Data, moved.m_Data);
    return *this;
}

Program::~Program() {
    if (m_Data != nullptr && m_Data->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreeProgramData(m_Data);
    }
}

const std::vector<Variable>& Program::Variables() const {
    const Data& data = *m_Data;
    return data.list.Get([&data] {
        auto list = std::make_unique<std::vector<Variable>>();
        list->reserve(data.variableCount);
        for (std::size_t i = 0; i < data.variableCount; ++i) {
            list->push_back({std::string(data.variables[i].name.View()), data.variables[i].kind});
        }
        return list.release();
    });
}

Result<Value> Program::Evaluate() const {
    const cexpr_eval::Variables none;
    return Evaluate(none);
}

namespace {

// The map form: every variable is looked up once, in one loop before the run, and the run reads
// the values where the table keeps them. A name of up to sixteen bytes (most) is decided by its
// key alone; a longer one also compares its tail.
//
// Where a variable is missing or of another kind, every variable is looked up again from the
// first that does not fit, and the run reads through the checked source, which reports the first
// read of such a variable.
CEXPR_EVAL_RARE Result<Value> EvaluateUnfit(const Program::Data& data, const Reader::Table& table,
                                            std::size_t from, const Value** found) {
    const VariableInfo* const keyed = data.variables;
    for (std::size_t i = from; i < data.variableCount; ++i) {
        found[i] = Reader::Find(table, keyed[i].name.View(), keyed[i].key);
    }
    FrameSource source(found);
    return RunChecked(data, source);
}

inline Result<Value> EvaluateFound(const Program::Data& data, const Reader::Table& table,
                                   const Value** found) {
    const std::size_t count = data.variableCount;
    const VariableInfo* const keyed = KeyedVariables(data);
    for (std::size_t i = 0; i < count; ++i) {
        const VariableInfo& v = keyed[i];
        const Reader::Slot* slot = Reader::FindKey(table, v.key);
        if (slot == nullptr || (v.key.size > 16 && !Reader::SameTail(*slot, v.name.View()))) {
            return EvaluateUnfit(data, table, i, found);
        }
        const Value* value = &slot->entry->second;
        if (Reader::KindOf(*value) != v.kind) {
            return EvaluateUnfit(data, table, i, found);
        }
        found[i] = value;
    }
    return RunFast(data, FoundAccess{found});
}

// A program with more variables than the frame holds finds them into the heap.
Result<Value> EvaluateFoundOnHeap(const Program::Data& data, const Reader::Table& table) {
    std::vector<const Value*> found(data.variableCount);
    return EvaluateFound(data, table, found.data());
}

} // namespace

Result<Value> Program::Evaluate(const cexpr_eval::Variables& variables) const {
    const Data& data = *m_Data;
    const Reader::Table table = Reader::TableOf(variables);
    if (data.variableCount > kFrameVariables) {
        return EvaluateFoundOnHeap(data, table);
    }
    const Value* found[kFrameVariables];
    return EvaluateFound(data, table, found);
}

Result<Value> Program::Evaluate(const Value* values, std::size_t count) const {
    const Data& data = *m_Data;
    const std::size_t needed = data.variableCount;
    if (count >= needed) {
        std::size_t i = 0;
        while (i < needed && Reader::KindOf(values[i]) == data.kinds[i]) {
            ++i;
        }
        if (i == needed) {
            return RunFast(data, ListAccess{values});
        }
    }
    ListSource source(values, count);
    return RunChecked(data, source);
}

Result<Value> Program::Evaluate(const Bindings& bindings) const {
    if (bindings.m_Program.m_Data != m_Data) {
        throw std::invalid_argument("cexpr_eval: the bindings were made for another program");
    }
    if (bindings.m_Unfit == 0) {
        return RunFast(*m_Data, BindingsAccess{bindings.m_Numbers, bindings.m_Texts});
    }
    BindingsSource source(bindings);
    return RunChecked(*m_Data, source);
}

Result<Value> Program::EvaluateWith(const Resolver& resolver) const {
    ResolverSource source(*m_Data, resolver);
    return RunChecked(*m_Data, source);
}

Bindings::Bindings(const Program& program)
    : m_Program(program), m_Count(program.m_Data->variableCount), m_Unfit(m_Count) {
    Allocate();
    std::fill(m_Held, m_Held + m_Count, std::uint8_t{0});
}

Bindings::Bindings(const Bindings& other)
    : m_Program(other.m_Program), m_Count(other.m_Count), m_Unfit(other.m_Unfit) {
    Allocate();
    std::copy(other.m_Numbers, other.m_Numbers + m_Count, m_Numbers);
    std::copy(other.m_Texts, other.m_Texts + m_Count, m_Texts);
    std::copy(other.m_Held, other.m_Held + m_Count, m_Held);
}

Bindings::Bindings(Bindings&& other) noexcept : m_Program(other.m_Program), m_Count(0), m_Unfit(0) {
    TakeFrom(other);
}

Bindings& Bindings::operator=(const Bindings& other) {
    if (this != &other) {
        Bindings copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Bindings& Bindings::operator=(Bindings&& other) noexcept {
    if (this != &other) {
        m_Program = other.m_Program;
        TakeFrom(other);
    }
    return *this;
}

void Bindings::TakeFrom(Bindings& other) noexcept {
    m_Count = other.m_Count;
    m_Unfit = other.m_Unfit;
    if (other.m_Heap != nullptr) {
        m_Heap = std::move(other.m_Heap);
        m_Numbers = other.m_Numbers;
        m_Texts = other.m_Texts;
        m_Held = other.m_Held;
    } else {
        m_Heap.reset();
        m_Numbers = m_InlineNumbers;
        m_Texts = m_InlineTexts;
        m_Held = m_InlineHeld;
        std::copy(other.m_Numbers, other.m_Numbers + m_Count, m_Numbers);
        std::copy(other.m_Texts, other.m_Texts + m_Count, m_Texts);
        std::copy(other.m_Held, other.m_Held + m_Count, m_Held);
    }
    // What is moved from holds no variable.
    other.m_Count = 0;
    other.m_Unfit = 0;
    other.m_Numbers = other.m_InlineNumbers;
    other.m_Texts = other.m_InlineTexts;
    other.m_Held = other.m_InlineHeld;
}

Bindings::~Bindings() = default;

void Bindings::Allocate() {
    if (m_Count <= kInline) {
        m_Numbers = m_InlineNumbers;
        m_Texts = m_InlineTexts;
        m_Held = m_InlineHeld;
        return;
    }
    // One block: the numbers, the text views, then what each holds.
    const std::size_t numbers = m_Count * sizeof(double);
    const std::size_t texts = m_Count * sizeof(TextView);
    m_Heap.reset(new unsigned char[numbers + texts + m_Count]);
    m_Numbers = reinterpret_cast<double*>(m_Heap.get());
    m_Texts = reinterpret_cast<TextView*>(m_Heap.get() + numbers);
    m_Held = m_Heap.get() + numbers + texts;
}

void Bindings::Hold(std::size_t index, Kind kind) {
    if (index >= m_Count) {
        throw std::out_of_range("cexpr_eval: the program has no variable at that index");
    }
    const auto needed =
        static_cast<std::uint8_t>(static_cast<int>(m_Program.m_Data->variables[index].kind) + 1);
    const auto held = static_cast<std::uint8_t>(static_cast<int>(kind) + 1);
    if (m_Held[index] == needed && held != needed) {
        ++m_Unfit;
    } else if (m_Held[index] != needed && held == needed) {
        --m_Unfit;
    }
    m_Held[index] = held;
}

void Bindings::SetNumber(std::size_t index, double number) {
    Hold(index, Kind::Number);
    m_Numbers[index] = number;
}

void Bindings::SetText(std::size_t index, std::string_view text) {
    Hold(index, Kind::Text);
    m_Texts[index] = {text.data(), text.size()};
}

void Bindings::SetTruth(std::size_t index, bool truth) {
    Hold(index, Kind::Truth);
    // Only that the variable holds a truth value matters; the number slot keeps it for a reader.
    m_Numbers[index] = truth ? 1 : 0;
}

void Bindings::Unset(std::size_t index) {
    if (index >= m_Count) {
        throw std::out_of_range("cexpr_eval: the program has no variable at that index");
    }
    const auto needed =
        static_cast<std::uint8_t>(static_cast<int>(m_Program.m_Data->variables[index].kind) + 1);
    if (m_Held[index] == needed) {
        ++m_Unfit;
    }
    m_Held[index] = 0;
}

std::size_t Bindings::IndexOf(std::string_view name) const {
    const Program::Data& data = *m_Program.m_Data;
    for (std::size_t i = 0; i < data.variableCount; ++i) {
        if (data.variables[i].name.View() == name) {
            return i;
        }
    }
    return m_Count;
}

bool Bindings::SetNumber(std::string_view name, double number) {
    const std::size_t index = IndexOf(name);
    if (index == m_Count) {
        return false;
    }
    SetNumber(index, number);
    return true;
}

bool Bindings::SetText(std::string_view name, std::string_view text) {
    const std::size_t index = IndexOf(name);
    if (index == m_Count) {
        return false;
    }
    SetText(index, text);
    return true;
}

Result<Value> Evaluate(std::string_view text, const Variables& variables) {
    const Result<Program> program = Compile(text);
    if (!program) {
        return program.error();
    }
    return program->Evaluate(variables);
}

namespace detail {

Result<Value> EvaluateWith(std::string_view text, const Resolver& resolver) {
    const Result<Program> program = Compile(text);
    if (!program) {
        return program.error();
    }
    return program->Evaluate(resolver);
}

} // namespace detail

} // namespace cexpr_eval
