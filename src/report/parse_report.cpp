// Filling the parse report. For the length of one run the syntaxer records into a token log
// (syntaxer/token_log.h) as it takes each token, in the recording forms of its reads, which are
// compiled here from the grammar's rules so that the shared library holds none of them. What only
// the end of the run tells (the last token when only a count was kept, where the expression ended,
// where the error lies, which variables are distinct) is read from the log, the syntaxer and its
// lexer once the run is over.
//
// SPDX-License-Identifier: MIT
#include "report/parse_report.h"

#include "interface/run_entry.h"
#include "lexer/vocabulary.h"
#include "lexer/word_classes.h"
#include "syntaxer/grammar.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace {

template <unsigned KeepTokens>
void RunRecording(C_Expr_Syntaxer& syntaxer, bool deliver) {
    if (deliver) {
        syntaxer.Read<READS_DELIVER | READS_LOG | KeepTokens>();
    } else {
        syntaxer.Read<READS_LOG | KeepTokens>();
    }
}

// Sets the log on the syntaxer for one run and takes it away however the run ends. The log holds
// the report's vectors for the run (they keep their capacity from run to run) and gives them back.
class LogGuard {
public:
    LogGuard(C_Expr_Syntaxer& syntaxer, C_Expr_TokenLog& log, C_Expr_ParseReport& report,
             C_Expr_ReportTokens keep)
        : m_Syntaxer(syntaxer), m_Log(log), m_Report(report) {
        m_Log.run = keep == C_Expr_ReportTokens::Keep ? RunRecording<READS_LOG_TOKENS>
                                                      : RunRecording<READS_PARSE>;
        m_Log.tokens.swap(m_Report.tokens);
        m_Log.variables.swap(m_Report.variables);
        m_Syntaxer.SetLog(&m_Log);
    }
    ~LogGuard() {
        m_Syntaxer.SetLog(nullptr);
        m_Log.tokens.swap(m_Report.tokens);
        m_Log.variables.swap(m_Report.variables);
    }
    LogGuard(const LogGuard&) = delete;
    LogGuard& operator=(const LogGuard&) = delete;

private:
    C_Expr_Syntaxer& m_Syntaxer;
    C_Expr_TokenLog& m_Log;
    C_Expr_ParseReport& m_Report;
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

// The last token of a run that only counted them, from what the lexer still holds of it: the
// token itself when the run stopped at it or at a malformed token after it. When the run read to
// the end of the text, the lexer holds TOKEN_END and a length of 0 instead, and the token's kind
// is in the log; only blanks follow the token.
C_Expr_ReportedToken LastCountedToken(const C_Expr_Syntaxer& syntaxer, const C_Expr_TokenLog& log) {
    const C_Expr_Lexer& lexer = syntaxer.GetLexer();
    const int start = static_cast<int>(lexer.ContentStart());
    C_Expr_ReportedToken t;
    if (syntaxer.GetCurrentToken() != TOKEN_END) {
        t.Place(lexer.GetToken(), lexer.GetVarType(), start,
                start + static_cast<int>(lexer.ContentLength()));
        return t;
    }
    const char* const text = lexer.Text();
    std::size_t written = lexer.TextSize();
    while (text[written - 1] == ' ') {
        --written;
    }
    const int delimiter =
        log.lastBeforeEnd == TOKEN_NUMBER ? 0 : static_cast<int>(g_Delimiter.size());
    t.Place(log.lastBeforeEnd, lexer.GetVarType(), start, static_cast<int>(written) - delimiter);
    return t;
}

// Names compared by their length and their first eight bytes (loaded from the lexer's padded copy,
// where eight bytes at a name's start are always readable), the rest only when those agree.
class NameKeys {
public:
    explicit NameKeys(const char* text) : m_Text(text) {}
    std::uint64_t Key(C_Expr_Span name) const {
        const std::uint64_t length = static_cast<std::uint64_t>(name.end - name.start);
        std::uint64_t first = cexpr_lexer_detail::LoadLittle8(m_Text + name.start);
        if (length < 8) {
            first &= (std::uint64_t{1} << (8 * length)) - 1;
        }
        // Below eight bytes the top byte is free for the length; above, a key only sorts out
        // most names, and Same decides.
        return first ^ (length << 56);
    }
    // Whether two names of the same key are the same name.
    bool Same(C_Expr_Span a, C_Expr_Span b) const {
        const int length = a.end - a.start;
        return length == b.end - b.start &&
               (length <= 8 || std::memcmp(m_Text + a.start + 8, m_Text + b.start + 8,
                                           static_cast<std::size_t>(length - 8)) == 0);
    }
    std::string_view View(C_Expr_Span name) const {
        return std::string_view(m_Text + name.start,
                                static_cast<std::size_t>(name.end - name.start));
    }

private:
    const char* m_Text;
};

// Keeps the first use of each name in the list of variable tokens, in order. Most texts use a few
// variables, which a scan of the names kept so far finds without any allocation; past a handful
// the names are kept in a set as well, so that thousands of distinct names stay linear.
void KeepFirstUses(std::vector<C_Expr_ReportedVariable>& variables, const NameKeys& names) {
    constexpr std::size_t kScanned = 16;
    std::uint64_t keys[kScanned];
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i < variables.size() && kept < kScanned; ++i) {
        const C_Expr_ReportedVariable v = variables[i];
        const std::uint64_t key = names.Key(v.name);
        bool seen = false;
        for (std::size_t j = 0; j < kept; ++j) {
            if (keys[j] == key && names.Same(variables[j].name, v.name)) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            keys[kept] = key;
            variables[kept++] = v;
        }
    }
    if (i < variables.size()) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t j = 0; j < kept; ++j) {
            seen.insert(names.View(variables[j].name));
        }
        for (; i < variables.size(); ++i) {
            if (seen.insert(names.View(variables[i].name)).second) {
                variables[kept++] = variables[i];
            }
        }
    }
    variables.resize(kept);
}

// What the end of a run tells: the record, the last token, where the expression ended, the
// offending token, the variables.
void FinishReport(const C_Expr_Syntaxer& syntaxer, std::string_view text, const C_Expr_Error& e,
                  const C_Expr_TokenLog& log, C_Expr_ParseReport& report) {
    report.code = e.GetErrorType();
    report.position = e.GetErrorPos();
    if (!report.tokens.empty()) {
        report.tokenCount = report.tokens.size();
        report.lastToken = report.tokens.back();
    } else if (log.count > 0) {
        report.tokenCount = log.count;
        report.lastToken = LastCountedToken(syntaxer, log);
    }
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
    // The token read past the end of a complete expression is not part of it: when it is a
    // variable, it is the last in the list.
    const C_Expr_Tokens last = report.lastToken.token;
    if (report.endedAt >= 0 && (last == TOKEN_NUMVAR || last == TOKEN_TEXTVAR)) {
        report.variables.pop_back();
    }
    if (report.variables.size() > 1) {
        KeepFirstUses(report.variables, NameKeys(syntaxer.GetLexer().Text()));
    }
}

} // namespace

void C_Expr_ReportCheck(std::string_view text, C_Expr_ParseReport& report,
                        C_Expr_ReportTokens keep) {
    StartReport(report);
    C_Expr_Syntaxer syntaxer(nullptr);
    CheckRunAllowed(syntaxer, text.size());
    C_Expr_TokenLog log;
    {
        LogGuard logGuard(syntaxer, log, report, keep);
        C_Expr_RunGuard guard(syntaxer);
        syntaxer.Reset();
        syntaxer.RunCheck(text);
    }
    FinishReport(syntaxer, text, syntaxer.GetRecord(), log, report);
}

const C_Expr_Error& C_Expr_ReportEvaluate(C_Expr_Interpreter& interpreter, const std::string& text,
                                          C_Expr_ParseReport& report, C_Expr_ReportTokens keep) {
    // A run from inside the evaluator's own call, its destructor included (the interpreter then
    // holds no syntaxer), is refused before the log replaces anything of the run in progress.
    C_Expr_Syntaxer* const held = interpreter.GetSyntaxer();
    if (held == nullptr) {
        ThrowRunWhileBusy();
    }
    C_Expr_Syntaxer& syntaxer = *held;
    CheckRunAllowed(syntaxer, text.size());
    StartReport(report);
    C_Expr_TokenLog log;
    const C_Expr_Error* result = nullptr;
    {
        LogGuard logGuard(syntaxer, log, report, keep);
        result = &interpreter.Evaluate(text);
    }
    // The parse's own record: the interpreter's may hold the evaluator's verdict instead.
    FinishReport(syntaxer, text, syntaxer.GetRecord(), log, report);
    return *result;
}
