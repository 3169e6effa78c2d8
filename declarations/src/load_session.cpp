// The checks of names and values, and the wording of what a source gets wrong.
//
// SPDX-License-Identifier: MIT
#include "load_session.h"

#include <utility>

namespace cexpr_declarations::detail {

namespace {

// Checks names and values by having the word reader read them, feeds what passes to the
// DeclarationsBuilder and collects a diagnostic for what does not. BeginVariable comes first;
// SetDoc, AddValue and CurrentKind then refer to the variable it accepted, so a caller must not go
// on with one it refused. Finish comes last, since it moves both the model and the diagnostics out
// of the session.
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out.append(text);
    out += '"';
    return out;
}

bool IsVariable(C_Expr_Tokens token) {
    return token == TOKEN_NUMVAR || token == TOKEN_TEXTVAR;
}

} // namespace

std::string PointerTo(std::string_view parent, std::string_view key) {
    std::string out(parent);
    out.reserve(parent.size() + key.size() + 1);
    out += '/';
    // Escaping in one pass over the key keeps the '~' of an escape from being escaped again:
    // "a~/b" under "/variables" gives "/variables/a~0~1b".
    for (const char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

LoadSession::LoadSession(std::string source, std::optional<std::string_view> text)
    : m_Source(std::move(source)) {
    // Without a text m_Places stays empty, and Report then leaves a diagnostic's start and end at
    // their defaults.
    if (text) {
        m_Places.emplace(*text);
    }
}

void LoadSession::Report(Severity severity, Code code, const Member& where, std::string message) {
    FileDiagnostic d;
    d.severity = severity;
    d.code = code;
    d.file = m_Source;
    d.key = where.key;
    d.message = std::move(message);
    if (m_Places) {
        d.start = m_Places->At(where.start);
        d.end = m_Places->At(where.end);
    }
    m_Result.diagnostics.push_back(std::move(d));
}

bool LoadSession::BeginVariable(std::string_view name, const Member& where) {
    const WordKind word = m_Words.Read(name);
    // Both tests are needed: a text can be one whole word and still be a plain literal or a
    // keyword.
    if (!word.whole || !IsVariable(word.token)) {
        std::string why;
        // PrefixOf only picks the wording; the refusal itself rests on the word reader.
        if (PrefixOf(name) == VARTYPE_NONE) {
            why = " has no variable prefix (LVF_, GVF_, LBB_, GBB_, LBT_ or GBT_)";
        } else {
            why = " is not a name a text can write (a word ends at the first %% and cannot end "
                  "with %)";
        }
        Report(Severity::Error, Code::BadName, where,
               Quoted(name) + why + "; the variable is not declared");
        return false;
    }
    // The builder returns false here just for a name it already holds, whose doc and values stay
    // as they were.
    if (!m_Builder.BeginVariable(name, word.varType)) {
        Report(Severity::Error, Code::DuplicateKey, where,
               Quoted(name) + " is declared twice; the first declaration is kept");
        return false;
    }
    // Set after both checks, so a refused variable leaves the kind and name of the last accepted
    // one.
    m_CurrentKind = KindOf(word.varType);
    m_CurrentName.assign(name);
    return true;
}

void LoadSession::ValuesOnNumeric(const Member& where) {
    Report(Severity::Error, Code::ValuesOnNumeric, where,
           "\"values\" on the numeric variable " + m_CurrentName +
               ": only text variables (LBT_, GBT_) take values; ignored");
}

void LoadSession::EmptyValues(const Member& where) {
    Report(Severity::Error, Code::BadValues, where,
           "\"values\" is empty; a variable with values needs at least one; ignored");
}

void LoadSession::SetDoc(std::string_view doc) {
    m_Builder.SetDoc(doc);
}

void LoadSession::AddValue(std::string_view value, const Member& where) {
    const WordKind word = m_Words.Read(value);
    if (!word.whole || word.token != TOKEN_TEXT) {
        std::string why;
        // The order decides the wording: a value that is not one whole word gets that reason,
        // whatever its token.
        if (!word.whole) {
            why = "a word ends at the first %% and cannot end with %";
        } else if (IsVariable(word.token)) {
            why = "it starts with a variable prefix";
        } else {
            why = "it is a keyword";
        }
        Report(Severity::Error, Code::BadValue, where,
               "the value " + Quoted(value) + " cannot be written as a text literal (" + why +
                   "); ignored");
        return;
    }
    // False also means that no variable is open, as after a duplicate name. Callers that skip
    // refused variables never add a value then, so here it means a repeat, which leaves the model
    // unchanged.
    if (!m_Builder.AddValue(value)) {
        Report(Severity::Warning, Code::DuplicateValue, where,
               "the value " + Quoted(value) + " is listed twice");
    }
}

LoadResult LoadSession::Finish(bool usable) {
    Declarations built = m_Builder.Finish();
    if (usable) {
        m_Result.declarations = std::move(built);
    }
    // A member is not moved implicitly on return; without std::move the diagnostics and the model
    // would be copied.
    return std::move(m_Result);
}

} // namespace cexpr_declarations::detail
