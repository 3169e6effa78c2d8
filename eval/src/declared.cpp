// The declared names, and the compile-time check of a text's variables: one lookup for each
// variable of the report's list, and only for one that is not declared a pass over the tokens to
// find its first use, and the closest declared name.
//
// SPDX-License-Identifier: MIT
#include "declared.h"

#include "messages.h"
#include "reader.h"

#include <stdexcept>
#include <string>

namespace cexpr_eval {

Declarations::Declarations() = default;

Declarations::Declarations(std::initializer_list<std::string_view> names) {
    Declare(names);
}

Declarations::Declarations(const std::vector<std::string>& names) {
    Declare(names);
}

Declarations::Declarations(const Declarations& other) noexcept = default;
Declarations::Declarations(Declarations&& other) noexcept = default;
Declarations& Declarations::operator=(const Declarations& other) noexcept = default;
Declarations& Declarations::operator=(Declarations&& other) noexcept = default;
Declarations::~Declarations() = default;

template <class Names>
void Declarations::Declare(const Names& names) {
    cexpr_declarations::DeclarationsBuilder builder;
    for (const auto& name : names) {
        const std::string_view full(name);
        const C_Expr_TokensVarType prefix = cexpr_declarations::PrefixOf(full);
        if (prefix == VARTYPE_NONE) {
            throw std::invalid_argument("cexpr_eval: a declared name must start with a variable "
                                        "prefix (LVF_ GVF_ LBB_ GBB_ LBT_ GBT_): " +
                                        std::string(full));
        }
        // A name declared already is kept once.
        builder.BeginVariable(full, prefix);
    }
    m_Data = std::make_shared<const Data>(Data{builder.Finish()});
}

std::size_t Declarations::size() const noexcept {
    return m_Data ? m_Data->model.Size() : 0;
}

bool Declarations::contains(std::string_view name) const noexcept {
    return m_Data && m_Data->model.IsDeclared(name);
}

std::optional<Error> UndeclaredVariable(const C_Expr_ParseReport& report, std::string_view text,
                                        const Declarations& declared) {
    const Declarations::Data* data = detail::Reader::DataOf(declared);
    for (const C_Expr_ReportedVariable& v : report.variables) {
        const std::string_view name = C_Expr_ParseReport::Slice(text, v.name);
        if (data != nullptr && data->model.IsDeclared(name)) {
            continue;
        }
        // The list is in order of first use, so this variable's first use is the first use of
        // any undeclared one: the token whose content is the name's span.
        Error error;
        error.failure = Failure::UnknownVariable;
        error.code = C_Expr_Error::ERR_TYPE_MISMATCH;
        std::optional<std::string_view> closest;
        if (data != nullptr) {
            if (const auto suggestion = data->model.Suggest(name)) {
                closest = data->model.At(suggestion->index).Name();
            }
        }
        error.message = UndeclaredVariableMessage(name, closest);
        for (std::size_t i = 0; i < report.tokens.size(); ++i) {
            const C_Expr_ReportedToken& t = report.tokens[i];
            if (t.content.start == v.name.start && t.content.end == v.name.end) {
                error.token = static_cast<int>(i);
                error.span = {t.span.start, t.span.end};
                break;
            }
        }
        return error;
    }
    return std::nullopt;
}

} // namespace cexpr_eval
