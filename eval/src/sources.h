// Where an evaluation reads its variables: the bindings' arrays read with no test, and the
// checked sources of every form (a list, the values a map gave, bindings with a variable that does
// not fit, a resolver), whose reads say what a variable held when it does not hold its kind. The
// run reads through them (program.cpp), and so does an explained evaluation (explain.cpp).
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_EVAL_SOURCES_H
#define CEXPR_EVAL_SOURCES_H

#include "machine.h"
#include "program_data.h"
#include "reader.h"

#include <cexpr_eval.h>

#include <cstdint>
#include <forward_list>
#include <optional>
#include <utility>

namespace cexpr_eval {

using detail::Reader;

inline Held HeldOf(const Value& v) {
    switch (Reader::KindOf(v)) {
    case Kind::Number:
        return Held::Number;
    case Kind::Text:
        return Held::Text;
    case Kind::Truth:
        break;
    }
    return Held::Truth;
}

// Fast accesses: every variable holds its kind.
struct BindingsAccess {
    static constexpr bool kChecked = false;
    const double* numbers;
    const Reader::TextView* texts;
    double Number(std::uint32_t i) const { return numbers[i]; }
    TextRef Text(std::uint32_t i) const { return {texts[i].data, texts[i].size}; }
};

// Checked sources.
inline bool ReadNumber(const Value* v, double& out, Held& held) {
    if (v == nullptr || Reader::KindOf(*v) != Kind::Number) {
        held = v == nullptr ? Held::Nothing : HeldOf(*v);
        return false;
    }
    out = Reader::NumberOf(*v);
    return true;
}

inline bool ReadText(const Value* v, TextRef& out, Held& held) {
    if (v == nullptr || Reader::KindOf(*v) != Kind::Text) {
        held = v == nullptr ? Held::Nothing : HeldOf(*v);
        return false;
    }
    out = Reader::TextOf(*v);
    return true;
}

class ListSource final : public CheckedSource {
public:
    ListSource(const Value* values, std::size_t count) : m_Values(values), m_Count(count) {}
    bool Number(std::uint32_t i, double& out, Held& held) override {
        return ReadNumber(i < m_Count ? &m_Values[i] : nullptr, out, held);
    }
    bool Text(std::uint32_t i, TextRef& out, Held& held) override {
        return ReadText(i < m_Count ? &m_Values[i] : nullptr, out, held);
    }

private:
    const Value* m_Values;
    std::size_t m_Count;
};

class FrameSource final : public CheckedSource {
public:
    explicit FrameSource(const Value* const* values) : m_Values(values) {}
    bool Number(std::uint32_t i, double& out, Held& held) override {
        return ReadNumber(m_Values[i], out, held);
    }
    bool Text(std::uint32_t i, TextRef& out, Held& held) override {
        return ReadText(m_Values[i], out, held);
    }

private:
    const Value* const* m_Values;
};

class BindingsSource final : public CheckedSource {
public:
    explicit BindingsSource(const Bindings& b)
        : m_Access{Reader::Numbers(b), Reader::Texts(b)}, m_Held(Reader::Held(b)) {}
    bool Number(std::uint32_t i, double& out, Held& held) override {
        held = static_cast<Held>(m_Held[i]);
        if (held != Held::Number) {
            return false;
        }
        out = m_Access.Number(i);
        return true;
    }
    bool Text(std::uint32_t i, TextRef& out, Held& held) override {
        held = static_cast<Held>(m_Held[i]);
        if (held != Held::Text) {
            return false;
        }
        out = m_Access.Text(i);
        return true;
    }

private:
    BindingsAccess m_Access;
    const std::uint8_t* m_Held;
};

// Asks the resolver at each read. A text stays on the stack as a view, so the values it gives
// are kept until the evaluation ends.
class ResolverSource final : public CheckedSource {
public:
    ResolverSource(const Program::Data& data, const Resolver& resolver)
        : m_Data(data), m_Resolver(resolver) {}
    bool Number(std::uint32_t i, double& out, Held& held) override {
        const Value* v = Ask(i);
        return ReadNumber(v, out, held);
    }
    bool Text(std::uint32_t i, TextRef& out, Held& held) override {
        const Value* v = Ask(i);
        return ReadText(v, out, held);
    }
    const char* UnknownNote() const override {
        return m_Resolver ? "" : " (the resolver is empty)";
    }

private:
    const Value* Ask(std::uint32_t i) {
        if (!m_Resolver) {
            return nullptr;
        }
        std::optional<Value> value = m_Resolver(m_Data.variables[i].name.View());
        if (!value) {
            return nullptr;
        }
        if (Reader::KindOf(*value) != Kind::Text) {
            m_Scratch = std::move(*value);
            return &m_Scratch;
        }
        m_Kept.push_front(std::move(*value));
        return &m_Kept.front();
    }

    const Program::Data& m_Data;
    const Resolver& m_Resolver;
    Value m_Scratch;
    std::forward_list<Value> m_Kept;
};

inline Kind KindOf(Held held) {
    switch (held) {
    case Held::Number:
        return Kind::Number;
    case Held::Text:
        return Kind::Text;
    case Held::Nothing:
    case Held::Truth:
        break;
    }
    return Kind::Truth;
}

} // namespace cexpr_eval

#endif
