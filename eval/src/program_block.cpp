// The block's layout: the header (Program::Data), then the arrays in order of falling alignment,
// then the bytes: the source text (which the variables' names and the texts written in it point
// into), the texts made while compiling, and the failure's message. The tokens' spans are made
// from the source text when a failure first needs one, by the core's report of it, whose tokens
// are those the compile read.
//
// SPDX-License-Identifier: MIT
#include "program_block.h"

#include <cstring>
#include <memory>
#include <new>

namespace cexpr_eval {

namespace {

std::size_t Aligned(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

} // namespace

const Program::Data* PackProgram(const Code& code, std::string_view pool,
                                 const PackedFailure* failed, const C_Expr_ParseReport& report,
                                 std::string_view text) {
    const std::size_t failures = failed != nullptr ? 1 : 0;
    // The variables' names and the texts of the source are read from the block's copy of the
    // source: only texts made while compiling (the pool's) and the message are copied besides.
    std::size_t bytes = (failed != nullptr ? failed->message.size() : 0) + text.size();
    for (const TreeText& t : code.texts) {
        bytes += t.pooled ? t.size : 0;
    }
    const std::size_t variableCount = report.variables.size();
    const std::size_t variablesAt = Aligned(sizeof(Program::Data), alignof(VariableInfo));
    const std::size_t kindsAt =
        Aligned(variablesAt + variableCount * sizeof(VariableInfo), alignof(Kind));
    const std::size_t codeAt =
        Aligned(kindsAt + variableCount * sizeof(Kind), alignof(Instruction));
    const std::size_t textsAt =
        Aligned(codeAt + code.code.size() * sizeof(Instruction), alignof(TextRef));
    const std::size_t failuresAt =
        Aligned(textsAt + code.texts.size() * sizeof(TextRef), alignof(KnownFailure));
    const std::size_t sitesAt =
        Aligned(failuresAt + failures * sizeof(KnownFailure), alignof(Site));
    const std::size_t bytesAt = sitesAt + code.sites.size() * sizeof(Site);
    const std::size_t size = bytesAt + bytes;

    char* const block = static_cast<char*>(::operator new(size));
    // Every member has its initializer: no zeroing of the whole header first.
    auto* const data = new (block) Program::Data;
    char* const source = block + bytesAt;
    if (!text.empty()) {
        std::memcpy(source, text.data(), text.size());
    }
    char* chars = source + text.size();
    auto* const variables = reinterpret_cast<VariableInfo*>(block + variablesAt);
    auto* const kinds = reinterpret_cast<Kind*>(block + kindsAt);
    const C_Expr_ReportedVariable* const reported = report.variables.data();
    for (std::size_t i = 0; i < variableCount; ++i) {
        const C_Expr_Span name = reported[i].name;
        const Kind kind = reported[i].token == TOKEN_NUMVAR ? Kind::Number : Kind::Text;
        variables[i] = {
            {source + name.start, static_cast<std::size_t>(name.end - name.start)}, {}, kind};
        kinds[i] = kind;
    }
    auto* const instructions = reinterpret_cast<Instruction*>(block + codeAt);
    std::memcpy(instructions, code.code.data(), code.code.size() * sizeof(Instruction));
    auto* const sites = reinterpret_cast<Site*>(block + sitesAt);
    std::memcpy(sites, code.sites.data(), code.sites.size() * sizeof(Site));
    const std::size_t tokens = report.tokens.size();
    auto* const texts = reinterpret_cast<TextRef*>(block + textsAt);
    for (std::size_t i = 0; i < code.texts.size(); ++i) {
        const TreeText& t = code.texts[i];
        if (!t.pooled) {
            texts[i] = {source + t.offset, t.size};
            continue;
        }
        if (t.size != 0) {
            std::memcpy(chars, pool.data() + t.offset, t.size);
        }
        texts[i] = {chars, t.size};
        chars += t.size;
    }
    auto* const failure = reinterpret_cast<KnownFailure*>(block + failuresAt);
    if (failed != nullptr) {
        std::memcpy(chars, failed->message.data(), failed->message.size());
        failure->failure = failed->failure;
        failure->message = {chars, failed->message.size()};
    }
    data->source = {source, text.size()};

    data->code = instructions;
    data->sites = sites;
    data->texts = texts;
    data->failures = failure;
    data->variables = variables;
    data->kinds = kinds;
    data->variableCount = variableCount;
    data->codeSize = code.code.size();
    data->tokenCount = tokens;
    data->valueDepth = code.valueDepth;
    data->textDepth = code.textDepth;
    data->usesValues = code.valueDepth > 0;
    data->usesTexts = code.textDepth > 0;
    return data;
}

void MakeKeys(const Program::Data& data) {
    // Making keys cannot fail: with MinGW's threads a call_once whose callable throws would
    // leave the flag's address locked (made_once.h).
    std::call_once(data.keying, [&data]() noexcept {
        // The block's entries are not const objects: only the header hands them out as such.
        auto* const variables = const_cast<VariableInfo*>(data.variables);
        for (std::size_t i = 0; i < data.variableCount; ++i) {
            variables[i].key = detail::Reader::KeyOf(variables[i].name.View());
        }
        data.keyed.store(true, std::memory_order_release);
    });
}

Span TokenSpan(const Program::Data& data, std::size_t token) {
    const std::vector<Span>& spans = data.spans.Get([&data] {
        C_Expr_ParseReport report;
        C_Expr_ReportCheck(data.source.View(), report, C_Expr_ReportTokens::Keep);
        auto made = std::make_unique<std::vector<Span>>();
        made->reserve(report.tokens.size());
        for (const C_Expr_ReportedToken& t : report.tokens) {
            made->push_back({t.span.start, t.span.end});
        }
        return made.release();
    });
    return spans[token];
}

void FreeProgramData(const Program::Data* data) noexcept {
    if (data == nullptr) {
        return;
    }
    data->~Data();
    ::operator delete(const_cast<Program::Data*>(data));
}

} // namespace cexpr_eval
