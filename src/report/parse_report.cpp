// Filling the parse report. A tap takes the place of the evaluator on the syntaxer for the length
// of one run: it reads where each delivered token stands from the lexer, which has just scanned
// it, and passes the token on to the interpreter's evaluator, if any. What only the end of the run
// tells (where the expression ended, where the error lies) is read from the syntaxer once the run
// is over.
//
// SPDX-License-Identifier: MIT
#include "report/parse_report.h"

#include "interface/run_entry.h"
#include "lexer/vocabulary.h"
#include "syntaxer/syntaxer.h"

#include <stdexcept>
#include <unordered_set>

namespace {

class ReportTap : public C_Expr_Semanter {
public:
    ReportTap(const C_Expr_Syntaxer& syntaxer, std::string_view text, C_Expr_Semanter* next,
              C_Expr_ParseReport& report, C_Expr_ReportTokens keep)
        : m_Syntaxer(syntaxer), m_Text(text), m_pNext(next), m_Report(report), m_Keep(keep) {}

    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        const C_Expr_Lexer& lexer = m_Syntaxer.GetLexer();
        C_Expr_ReportedToken t;
        t.token = token;
        t.varType = varType;
        t.span = {static_cast<int>(lexer.TokenStart()), static_cast<int>(lexer.GetPos())};
        const int textStart = static_cast<int>(lexer.TokenTextStart());
        t.text = {textStart, textStart + static_cast<int>(text.size())};
        // A word's content ends where its closing delimiter starts; a number has no delimiter.
        const int delimiter = token == TOKEN_NUMBER ? 0 : static_cast<int>(g_Delimiter.size());
        t.content = {t.span.start + delimiter, t.span.end - delimiter};
        // The previous token is now known to be part of the expression (only the last one read
        // can lie past its end), so its variable counts.
        if (m_Report.tokenCount > 0) {
            NoteVariable(m_Report.lastToken);
        }
        m_Report.lastToken = t;
        ++m_Report.tokenCount;
        if (m_Keep == C_Expr_ReportTokens::Keep) {
            m_Report.tokens.push_back(t);
        }
        if (m_pNext != nullptr) {
            m_pNext->AddToken(text, token, varType);
        }
    }

    // After the run: the last token is part of the expression unless the expression ended
    // before it.
    void Finish() {
        if (m_Report.tokenCount > 0 && m_Report.endedAt < 0) {
            NoteVariable(m_Report.lastToken);
        }
    }

private:
    void NoteVariable(const C_Expr_ReportedToken& t) {
        if (t.token != TOKEN_NUMVAR && t.token != TOKEN_TEXTVAR) {
            return;
        }
        if (!Seen(C_Expr_ParseReport::Slice(m_Text, t.content))) {
            m_Report.variables.push_back({t.token, t.varType, t.content});
        }
    }

    // Whether the name is in the list already (a name found new is added to it by the caller).
    // Most texts use a few variables, which a scan of the list finds without any allocation;
    // past a handful the names are kept in a set as well.
    bool Seen(std::string_view name) {
        if (m_Report.variables.size() < kScannedVariables) {
            for (const C_Expr_ReportedVariable& v : m_Report.variables) {
                if (C_Expr_ParseReport::Slice(m_Text, v.name) == name) {
                    return true;
                }
            }
            return false;
        }
        if (m_Seen.empty()) {
            for (const C_Expr_ReportedVariable& v : m_Report.variables) {
                m_Seen.insert(C_Expr_ParseReport::Slice(m_Text, v.name));
            }
        }
        return !m_Seen.insert(name).second;
    }

    const C_Expr_Syntaxer& m_Syntaxer;
    std::string_view m_Text;
    C_Expr_Semanter* m_pNext;
    C_Expr_ParseReport& m_Report;
    C_Expr_ReportTokens m_Keep;
    static constexpr std::size_t kScannedVariables = 16;
    std::unordered_set<std::string_view> m_Seen;
};

// Sets the tap for one run and takes it away however the run ends.
class TapGuard {
public:
    TapGuard(C_Expr_Syntaxer& syntaxer, C_Expr_Semanter* tap) : m_Syntaxer(syntaxer) {
        m_Syntaxer.SetTap(tap);
    }
    ~TapGuard() { m_Syntaxer.SetTap(nullptr); }
    TapGuard(const TapGuard&) = delete;
    TapGuard& operator=(const TapGuard&) = delete;

private:
    C_Expr_Syntaxer& m_Syntaxer;
};

// Empties the report for a new run, keeping what its vectors hold for reuse.
void StartReport(C_Expr_ParseReport& report) {
    report.code = C_Expr_Error::ERR_NONE;
    report.position = -1;
    report.tokens.clear();
    report.tokenCount = 0;
    report.lastToken = C_Expr_ReportedToken();
    report.endedAt = -1;
    report.errorAtEnd = false;
    report.hasOpeningDelimiter = false;
    report.detail = C_Expr_MessageDetail::None;
    report.stoppedAt = 0;
    report.offending = {-1, -1};
    report.variables.clear();
}

// What the end of a run tells: the record, where the expression ended, the offending token.
void FinishReport(const C_Expr_Syntaxer& syntaxer, std::string_view text, const C_Expr_Error& e,
                  ReportTap& tap, C_Expr_ParseReport& report) {
    report.code = e.GetErrorType();
    report.position = e.GetErrorPos();
    const bool atEnd = syntaxer.GetCurrentToken() == TOKEN_END;
    switch (report.code) {
    case C_Expr_Error::ERR_NONE:
        if (!atEnd && report.tokenCount > 0) {
            report.endedAt = static_cast<long>(report.tokenCount) - 1;
        }
        break;
    case C_Expr_Error::ERR_WORD_DELIMITER: {
        const std::size_t start = static_cast<std::size_t>(report.position);
        report.hasOpeningDelimiter = text.compare(start, g_Delimiter.size(), g_Delimiter) == 0;
        report.detail = report.hasOpeningDelimiter ? C_Expr_MessageDetail::NoClosingDelimiter
                                                   : C_Expr_MessageDetail::NoOpeningDelimiter;
        std::size_t end = text.size();
        if (!report.hasOpeningDelimiter) {
            // Without an opening delimiter the word is the run of bytes up to the next blank.
            const std::size_t blank = text.find(' ', start);
            end = blank == std::string_view::npos ? text.size() : blank;
        }
        report.offending = {report.position, static_cast<int>(end)};
        break;
    }
    case C_Expr_Error::ERR_NUMBER_FORMAT: {
        // The lexer stops just past the malformed run of digits and dots.
        const int end = static_cast<int>(syntaxer.GetLexer().GetPos());
        report.offending = {report.position, end > report.position ? end : report.position + 1};
        break;
    }
    default:
        // Codes 2, 4 and 5: found at the current token, or at the end of the text.
        report.errorAtEnd = atEnd || report.tokenCount == 0;
        if (report.errorAtEnd) {
            report.detail = C_Expr_MessageDetail::AtEnd;
            report.offending = {report.position, report.position};
        } else {
            report.offending = report.lastToken.span;
        }
        break;
    }
    // A malformed word or number was read to the end of its span; otherwise the lexer stands just
    // past the last token read.
    const bool lexical = report.code == C_Expr_Error::ERR_WORD_DELIMITER ||
                         report.code == C_Expr_Error::ERR_NUMBER_FORMAT;
    report.stoppedAt =
        lexical ? report.offending.end : static_cast<int>(syntaxer.GetLexer().GetPos());
    tap.Finish();
}

} // namespace

void C_Expr_ReportCheck(std::string_view text, C_Expr_ParseReport& report,
                        C_Expr_ReportTokens keep) {
    StartReport(report);
    C_Expr_Syntaxer syntaxer(nullptr);
    CheckRunAllowed(syntaxer, text.size());
    ReportTap tap(syntaxer, text, nullptr, report, keep);
    TapGuard tapGuard(syntaxer, &tap);
    C_Expr_RunGuard guard(syntaxer);
    syntaxer.Reset();
    const C_Expr_Error e = syntaxer.Evaluate(text);
    FinishReport(syntaxer, text, e, tap, report);
}

const C_Expr_Error& C_Expr_ReportEvaluate(C_Expr_Interpreter& interpreter, const std::string& text,
                                          C_Expr_ParseReport& report, C_Expr_ReportTokens keep) {
    // A run from inside the evaluator's own call, its destructor included (the interpreter then
    // holds no syntaxer), is refused before the tap replaces anything of the run in progress.
    C_Expr_Syntaxer* const held = interpreter.GetSyntaxer();
    if (held == nullptr) {
        ThrowRunWhileBusy();
    }
    C_Expr_Syntaxer& syntaxer = *held;
    CheckRunAllowed(syntaxer, text.size());
    StartReport(report);
    ReportTap tap(syntaxer, text, interpreter.GetSemanter(), report, keep);
    TapGuard tapGuard(syntaxer, &tap);
    const C_Expr_Error& result = interpreter.Evaluate(text);
    // The parse's own record: the interpreter's may hold the evaluator's verdict instead.
    FinishReport(syntaxer, text, syntaxer.GetRecord(), tap, report);
    return result;
}
