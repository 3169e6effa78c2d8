// The module's explained evaluation: the value of every sub-expression of a text, as the
// evaluator component's Program::Explain gives it. The result goes into the record that
// cexpr_evaluate fills (evaluation.h); the parts stay where the explanation holds them, and
// api.js reads them in place, at the offsets cexpr_explain_layout gives, until it calls
// cexpr_explain_release. A part's text value is a view into the explanation, which JavaScript
// cannot read, so the texts are also listed as address and length, in the order of the parts.
//
// SPDX-License-Identifier: MIT
#include "cexpr_eval.h"
#include "evaluation.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <emscripten/emscripten.h>

namespace {

using cexpr_eval::Part;

// A text value: its address and its length in bytes.
struct TextRecord {
    const char* data;
    std::int32_t length;
};

struct ExplainHeader {
    const void* result; // the header cexpr_evaluate returns
    std::int32_t partCount;
    const Part* parts;
    std::int32_t root;
    std::int32_t failed;
    std::int32_t textCount;
    const TextRecord* texts;
};

static_assert(std::is_standard_layout_v<Part> && std::is_standard_layout_v<ExplainHeader> &&
              sizeof(ExplainHeader) % 4 == 0 && sizeof(TextRecord) == 8);
// api.js reads these as bytes, the rest of a part as 32-bit words and its number as a double.
static_assert(sizeof(cexpr_eval::Role) == 1 && sizeof(cexpr_eval::Outcome) == 1 &&
              sizeof(bool) == 1 && sizeof(cexpr_eval::Kind) == 4 && sizeof(C_Expr_Tokens) == 4);
static_assert(sizeof(Part) % 8 == 0 && offsetof(Part, number) % 8 == 0 &&
              offsetof(Part, token) % 4 == 0 && offsetof(Part, span) % 4 == 0 &&
              offsetof(Part, extent) % 4 == 0 && offsetof(Part, left) % 4 == 0 &&
              offsetof(Part, right) % 4 == 0 && offsetof(Part, parent) % 4 == 0 &&
              offsetof(Part, kind) % 4 == 0 && offsetof(Part, type) % 4 == 0 &&
              offsetof(cexpr_eval::Span, end) == 4);

// In bytes: the header's fields, then a part's, each group led by its size.
constexpr std::int32_t kLayout[] = {
    sizeof(ExplainHeader),
    offsetof(ExplainHeader, result),
    offsetof(ExplainHeader, partCount),
    offsetof(ExplainHeader, parts),
    offsetof(ExplainHeader, root),
    offsetof(ExplainHeader, failed),
    offsetof(ExplainHeader, textCount),
    offsetof(ExplainHeader, texts),
    sizeof(Part),
    offsetof(Part, role),
    offsetof(Part, type),
    offsetof(Part, token),
    offsetof(Part, span),
    offsetof(Part, extent),
    offsetof(Part, left),
    offsetof(Part, right),
    offsetof(Part, parent),
    offsetof(Part, kind),
    offsetof(Part, outcome),
    offsetof(Part, decided),
    offsetof(Part, condition),
    offsetof(Part, number),
    offsetof(Part, truth),
};

std::optional<cexpr_eval::Explanation> g_Explanation;
std::vector<TextRecord> g_Texts;
ExplainHeader g_Header;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_explain_layout() {
    return kLayout;
}
EMSCRIPTEN_KEEPALIVE int cexpr_explain_layout_size() {
    return static_cast<int>(std::size(kLayout));
}

// The roles and outcomes of parts by the component's names, which explain.js hyphenates.
EMSCRIPTEN_KEEPALIVE int cexpr_role_count() {
    return cexpr_eval::RoleCount;
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_role_name(int role) {
    return cexpr_wasm::EnumeratorName(role, cexpr_eval::RoleCount, &cexpr_eval::RoleName);
}
EMSCRIPTEN_KEEPALIVE int cexpr_outcome_count() {
    return cexpr_eval::OutcomeCount;
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_outcome_name(int outcome) {
    return cexpr_wasm::EnumeratorName(outcome, cexpr_eval::OutcomeCount, &cexpr_eval::OutcomeName);
}

// Explains the text with the variables (encoded as for cexpr_evaluate). A text that does not
// compile has its failure and no parts.
EMSCRIPTEN_KEEPALIVE const ExplainHeader*
cexpr_explain(const char* text, int length, const std::uint8_t* variables, int variablesLength) {
    g_Explanation.reset();
    ExplainHeader& h = g_Header;
    h = ExplainHeader{};
    h.root = h.failed = -1;
    const cexpr_eval::Result<cexpr_eval::Program> program =
        cexpr_eval::Compile(std::string_view(text, static_cast<std::size_t>(length)));
    if (!program) {
        h.result = cexpr_wasm::PutResult(program.error());
        return &h;
    }
    const cexpr_eval::Explanation& e = g_Explanation.emplace(
        program->Explain(cexpr_wasm::ReadVariables(variables, variablesLength)));
    h.result = cexpr_wasm::PutResult(e.result());
    g_Texts.clear();
    for (const Part& p : e) {
        if (p.outcome == cexpr_eval::Outcome::Computed && p.kind == cexpr_eval::Kind::Text) {
            g_Texts.push_back({p.text.data(), static_cast<std::int32_t>(p.text.size())});
        }
    }
    h.partCount = static_cast<std::int32_t>(e.size());
    h.parts = e.parts().data();
    h.root = e.root();
    h.failed = e.failed();
    h.textCount = static_cast<std::int32_t>(g_Texts.size());
    h.texts = g_Texts.data();
    return &h;
}

// Gives back the last explanation, once read: a long text's parts do not stay.
EMSCRIPTEN_KEEPALIVE void cexpr_explain_release() {
    g_Explanation.reset();
    std::vector<TextRecord>().swap(g_Texts);
    g_Header = ExplainHeader{};
}

} // extern "C"
