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
#include "report/first_uses.h"
#include "report/thread_exit.h"
#include "syntaxer/grammar.h"

#include <memory>

namespace {

template <unsigned KeepTokens>
void RunRecording(C_Expr_Syntaxer& syntaxer, bool deliver) {
    if (deliver) {
        syntaxer.Read<READS_DELIVER | READS_LOG | KeepTokens>();
    } else {
        syntaxer.Read<READS_LOG | KeepTokens>();
    }
}

// Empties the report's lists for a new run, keeping their capacity for reuse, and sets the log on
// the syntaxer for that run, taking it away however the run ends. The log fills the lists.
class LogGuard {
public:
    LogGuard(C_Expr_Syntaxer& syntaxer, C_Expr_TokenLog& log, C_Expr_ParseReport& report,
             C_Expr_ReportTokens keep)
        : m_Syntaxer(syntaxer) {
        report.tokens.clear();
        report.variables.clear();
        if (keep != C_Expr_ReportTokens::LastOnly) {
            log.run = RunRecording<READS_LOG_TOKENS>;
            log.tokens = &report.tokens;
        } else {
            log.run = RunRecording<READS_PARSE>;
        }
        log.variables = &report.variables;
        m_Syntaxer.SetLog(&log);
    }
    ~LogGuard() { m_Syntaxer.SetLog(nullptr); }
    LogGuard(const LogGuard&) = delete;
    LogGuard& operator=(const LogGuard&) = delete;

private:
    C_Expr_Syntaxer& m_Syntaxer;
};

// The last token of a run that only counted them, from what the lexer still holds of it: the
// token itself when the run stopped at it or at a malformed token after it. When the run read to
// the end of the text, the lexer holds TOKEN_END and a length of 0 instead, and the token's kind
// is in the log; only blanks follow the token.
C_Expr_ReportedToken LastCountedToken(const C_Expr_Syntaxer& syntaxer, const C_Expr_TokenLog& log) {
    const C_Expr_Lexer& lexer = syntaxer.GetLexer();
    const int start = static_cast<int>(lexer.ContentStart());
    if (syntaxer.GetCurrentToken() != TOKEN_END) {
        return C_Expr_ReportedToken::Placed(lexer.GetToken(), lexer.GetVarType(), start,
                                            start + static_cast<int>(lexer.ContentLength()));
    }
    const char* const text = lexer.Text();
    std::size_t written = lexer.TextSize();
    while (text[written - 1] == ' ') {
        --written;
    }
    const int delimiter =
        log.lastBeforeEnd == TOKEN_NUMBER ? 0 : static_cast<int>(g_Delimiter.size());
    return C_Expr_ReportedToken::Placed(log.lastBeforeEnd, lexer.GetVarType(), start,
                                        static_cast<int>(written) - delimiter);
}

// What the end of a run tells: every field of the report but its lists, which the run filled (the
// variables with every use, of which the first of each name is kept here unless every use is
// asked for).
CEXPR_ALWAYS_INLINE void FinishReport(const C_Expr_Syntaxer& syntaxer, std::string_view text,
                                      C_Expr_TokenLog& log, C_Expr_ParseReport& report,
                                      C_Expr_ReportTokens keep) {
    // A run without error leaves a default record, which needs no call to read.
    const C_Expr_Error& e = syntaxer.GetRecord();
    const C_Expr_Error::C_Expr_ErrorType code =
        syntaxer.Failed() ? e.GetErrorType() : C_Expr_Error::ERR_NONE;
    const int position = syntaxer.Failed() ? e.GetErrorPos() : -1;
    report.code = code;
    report.position = position;
    if (log.tokens != nullptr) {
        log.MoveBlock();
        report.tokenCount = report.tokens.size();
        report.lastToken =
            report.tokens.empty() ? C_Expr_ReportedToken::None() : report.tokens.back();
    } else {
        report.tokenCount = log.count;
        report.lastToken =
            log.count == 0 ? C_Expr_ReportedToken::None() : LastCountedToken(syntaxer, log);
    }
    const bool atEnd = syntaxer.GetCurrentToken() == TOKEN_END;
    const int stoppedAt = static_cast<int>(syntaxer.GetLexer().GetPos());
    report.endedAt = -1;
    report.errorAtEnd = false;
    report.hasOpeningDelimiter = false;
    report.detail = C_Expr_MessageDetail::None;
    report.stoppedAt = stoppedAt;
    switch (code) {
    case C_Expr_Error::ERR_NONE:
        report.offending = {-1, -1};
        if (!atEnd && report.tokenCount > 0) {
            report.endedAt = static_cast<long>(report.tokenCount) - 1;
            // The token read past the end of a complete expression is not part of it: when it
            // is a variable, it is the last in the list.
            const C_Expr_Tokens last = report.lastToken.token;
            if (last == TOKEN_NUMVAR || last == TOKEN_TEXTVAR) {
                report.variables.pop_back();
            }
        }
        break;
    case C_Expr_Error::ERR_WORD_DELIMITER: {
        const std::size_t start = static_cast<std::size_t>(position);
        report.hasOpeningDelimiter = text.compare(start, g_Delimiter.size(), g_Delimiter) == 0;
        report.detail = report.hasOpeningDelimiter ? C_Expr_MessageDetail::NoClosingDelimiter
                                                   : C_Expr_MessageDetail::NoOpeningDelimiter;
        std::size_t end = text.size();
        if (!report.hasOpeningDelimiter) {
            // Without an opening delimiter the word is the run of bytes up to the next blank.
            const std::size_t blank = text.find(' ', start);
            end = blank == std::string_view::npos ? text.size() : blank;
        }
        // The word was read to the end of its span.
        report.offending = {position, static_cast<int>(end)};
        report.stoppedAt = report.offending.end;
        break;
    }
    case C_Expr_Error::ERR_NUMBER_FORMAT:
        // The lexer stops just past the malformed run of digits and dots.
        report.offending = {position, stoppedAt > position ? stoppedAt : position + 1};
        report.stoppedAt = report.offending.end;
        break;
    default:
        // Codes 2, 4 and 5: found at the current token, or at the end of the text; the lexer
        // stands just past the last token read.
        report.errorAtEnd = atEnd || report.tokenCount == 0;
        if (report.errorAtEnd) {
            report.detail = C_Expr_MessageDetail::AtEnd;
            report.offending = {position, position};
        } else {
            report.offending = report.lastToken.span;
        }
        break;
    }
    if (keep != C_Expr_ReportTokens::KeepEveryUse) {
        cexpr_first_uses::KeepFirstUses(report.variables, syntaxer.GetLexer().Text());
    }
}

// Under emscripten without threads there is one thread, and a plain static is the same as one per
// thread; it keeps thread-local storage out of the WebAssembly module, which wasm-ld refuses
// with bulk memory unless atomics are on too.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define CEXPR_PER_THREAD
#else
#define CEXPR_PER_THREAD thread_local
#endif

// A syntaxer kept for each thread, so that the one-call check of text after text needs no
// syntaxer, and no heap block for a text beyond its inline buffer, of its own per call. It is not
// used for a text longer than the capacity that its buffers keep (so that a thread holds no more
// than that between calls), from inside a run on it (which nothing here can start, but a
// replaced operator new could), or once the thread's objects are being destroyed. On Windows it
// is on the heap, in a fiber-local slot (report/thread_exit.h), made on the thread's first check.
#if defined(_WIN32)
class ThreadSyntaxer : public cexpr_thread_exit::Owned {
public:
    ThreadSyntaxer(const ThreadSyntaxer&) = delete;
    ThreadSyntaxer& operator=(const ThreadSyntaxer&) = delete;

    static C_Expr_Syntaxer* For(std::size_t size) {
        if (size > g_KeptCapacityBytes) {
            return nullptr;
        }
        static const cexpr_thread_exit::Slot slot;
        auto* kept = static_cast<ThreadSyntaxer*>(slot.Get());
        if (kept == nullptr) {
            std::unique_ptr<ThreadSyntaxer> made(new ThreadSyntaxer());
            if (!slot.Set(made.get())) {
                return nullptr;
            }
            kept = made.release();
        }
        return kept->m_Syntaxer.IsBusy() ? nullptr : &kept->m_Syntaxer;
    }

private:
    ThreadSyntaxer() : Owned{&Free}, m_Syntaxer(nullptr) {}
    static void Free(Owned* self) noexcept { delete static_cast<ThreadSyntaxer*>(self); }

    C_Expr_Syntaxer m_Syntaxer;
};
#else
class ThreadSyntaxer {
public:
    ThreadSyntaxer() : m_Syntaxer(nullptr) {}
    ~ThreadSyntaxer() { t_Gone = true; }
    ThreadSyntaxer(const ThreadSyntaxer&) = delete;
    ThreadSyntaxer& operator=(const ThreadSyntaxer&) = delete;

    static C_Expr_Syntaxer* For(std::size_t size) {
        if (t_Gone || size > g_KeptCapacityBytes) {
            return nullptr;
        }
        static CEXPR_PER_THREAD ThreadSyntaxer kept;
        return kept.m_Syntaxer.IsBusy() ? nullptr : &kept.m_Syntaxer;
    }

private:
    // Readable while the thread's objects are destroyed: it has no destructor of its own.
    static CEXPR_PER_THREAD bool t_Gone;
    C_Expr_Syntaxer m_Syntaxer;
};

CEXPR_PER_THREAD bool ThreadSyntaxer::t_Gone = false;
#endif

// The check runs the recording form itself, not through the log's run function.
template <C_Expr_ReportTokens Keep>
void ReportCheckOn(C_Expr_Syntaxer& syntaxer, std::string_view text, C_Expr_ParseReport& report) {
    C_Expr_TokenLog log;
    {
        LogGuard logGuard(syntaxer, log, report, Keep);
        C_Expr_RunGuard guard(syntaxer);
        syntaxer.Reset();
        syntaxer.RunRecordedCheck<
            Keep == C_Expr_ReportTokens::LastOnly ? READS_LOG : READS_LOG | READS_LOG_TOKENS>(text);
    }
    FinishReport(syntaxer, text, log, report, Keep);
}

template <C_Expr_ReportTokens Keep>
void ReportCheckIn(std::string_view text, C_Expr_ParseReport& report) {
    if (C_Expr_Syntaxer* const kept = ThreadSyntaxer::For(text.size())) {
        ReportCheckOn<Keep>(*kept, text, report);
    } else {
        C_Expr_Syntaxer syntaxer(nullptr);
        ReportCheckOn<Keep>(syntaxer, text, report);
    }
}

} // namespace

void C_Expr_TokenLog::MoveBlock() {
    C_Expr_ReportedToken* const first = Block() + 1;
    if (m_pNext != first) {
        tokens->insert(tokens->end(), first, m_pNext);
        Block()[0] = m_pNext[-1];
        m_pNext = first;
    }
}

void C_Expr_ReportCheck(std::string_view text, C_Expr_ParseReport& report,
                        C_Expr_ReportTokens keep) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        ThrowTextTooLong();
    }
    if (keep == C_Expr_ReportTokens::Keep) {
        ReportCheckIn<C_Expr_ReportTokens::Keep>(text, report);
    } else if (keep == C_Expr_ReportTokens::KeepEveryUse) {
        ReportCheckIn<C_Expr_ReportTokens::KeepEveryUse>(text, report);
    } else {
        ReportCheckIn<C_Expr_ReportTokens::LastOnly>(text, report);
    }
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
    C_Expr_TokenLog log;
    const C_Expr_Error* result = nullptr;
    {
        LogGuard logGuard(syntaxer, log, report, keep);
        result = &interpreter.Evaluate(text);
    }
    FinishReport(syntaxer, text, log, report, keep);
    return *result;
}
