// The syntaxer: the parser object of an interpreter. It owns the lexer, pulls tokens from it one
// at a time, hands each token it reads to its owning interpreter, and checks the token sequence
// against the expression grammar and its kinds of values.
//
// The grammar is eight mutually recursive rules (grammar.h). A rule's call of ParseExpression
// does not use the call stack: the rule pushes what it still has to do afterwards, a named
// continuation, on an explicit stack on the heap, and the grammar's loop runs the continuation
// when the expression returns. The numeric and text chains keep their open brackets as a count.
// So the call-stack depth of a run is bounded by a constant whatever the text, and the tokens,
// codes and positions are those of the recursive rules.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_SYNTAXER_SYNTAXER_H
#define CEXPR_SYNTAXER_SYNTAXER_H

#include "cexpr.h"

#include "always_inline.h"
#include "buffer_policy.h"
#include "lexer/lexer.h"
#include "syntaxer/frame_stack.h"
#include "syntaxer/token_log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The kind of the sub-expression parsed last (held in m_Kind), and the context of the place
// being parsed (the argument of ParseExpression and ParseOperator).
enum C_Expr_Kind : int {
    KIND_NUMERIC = 0,
    KIND_NUM_COMPARISON = 1,
    KIND_TEXT = 2,
    KIND_TEXT_COMPARISON = 3,
    KIND_LOGICAL = 4,
    KIND_ANY = 5
};

// Where a grammar rule leaves the parse once it is done: at the start of ParseExpression in
// `context`, which the rule calls (its continuation pushed first) or goes on as (a call in last
// position); at the continuation on top of the stack, since the rule has returned; or at the end
// of the run, since an error is recorded.
enum class C_Expr_Go : std::uint8_t { Expression, Return, Stop };
struct C_Expr_Next {
    C_Expr_Go go;
    C_Expr_Kind context;
};

// How a tail rule ends: it stopped before a token it does not take, it read its operator and the
// chain goes on, or it recorded an error.
enum class C_Expr_Tail : std::uint8_t { Stopped, GoesOn, Failed };

class C_Expr_Syntaxer {
public:
    // Creates the lexer. The owner receives the delivered tokens; when null, nothing is delivered.
    // Inline, so that a syntaxer built for one run (the one-call check) is known to be fresh and
    // idle there.
    explicit C_Expr_Syntaxer(C_Expr_Interpreter* owner)
        : m_pInterpreter(owner), m_Token(TOKEN_END), m_VarType(VARTYPE_NONE), m_Kind(KIND_NUMERIC),
          m_bFailed(false), m_bCheckOnly(false), m_bBusy(false), m_pEvaluator(nullptr),
          m_pLog(nullptr) {}
    C_Expr_Syntaxer(const C_Expr_Syntaxer&) = delete;
    C_Expr_Syntaxer& operator=(const C_Expr_Syntaxer&) = delete;

    // Prepares a run: no current token, no error, delivery on.
    void Reset();
    // Parses the text, delivering every token read to the owner. Returns the run's record.
    C_Expr_Error Evaluate(std::string_view text);
    // The same parse without delivering anything.
    C_Expr_Error CheckSyntax(std::string_view text);
    // The same two runs, leaving the record in GetRecord only, where the caller reads it without
    // a copy.
    void RunEvaluation(std::string_view text) { Run(text); }
    void RunCheck(std::string_view text);
    // The check in one recording form of the reads (C_Expr_Reads with READS_LOG, no delivery) on
    // the log already set, as the report's one-call check runs it: RunCheck's run without the
    // choice of form and the log's run function.
    template <unsigned R>
    void RunRecordedCheck(std::string_view text);
    // True when the last run's record holds an error; false means the record is a default one.
    bool Failed() const { return m_bFailed; }

    // True while the owning interpreter runs; a second run started then (from inside one of the
    // evaluator's calls) would reset this syntaxer and replace the lexer's text mid-run.
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy) { m_bBusy = busy; }

    // A log that the runs record every token they read into, for the parse report (src/report/):
    // the log's run function reads the text in a recording form in place of the ordinary reads.
    // Null for ordinary runs, which pay one test per run for it.
    void SetLog(C_Expr_TokenLog* log) { m_pLog = log; }
    // The whole run on the text the lexer holds, in one form of the reads (C_Expr_Reads): the
    // check and the delivery for Run, and the recording forms for the log's run function, which
    // compiles them (with grammar.h) where the report is.
    template <unsigned R>
    void Read();
    const C_Expr_Lexer& GetLexer() const { return m_Lexer; }
    // The last run's record, as the parse left it (before any verdict of the evaluator).
    const C_Expr_Error& GetRecord() const { return m_Error; }
    // The token the parse stopped at: TOKEN_END when it read the whole text.
    C_Expr_Tokens GetCurrentToken() const { return m_Token; }

private:
    // Reading, the rules and the stack come in a form for each combination of C_Expr_Reads: one
    // that delivers every token read to the owner, one that delivers nothing (a check, or a
    // syntaxer without owner), and the recording ones, so that the inner loop does not test what
    // to do with a token at every token. A read or an Expect returns false when it recorded an
    // error.
    template <unsigned R>
    bool NextToken();
    // The same read where the next token is likely the current one again.
    template <unsigned R>
    bool NextRepeatedToken();
    template <unsigned R>
    bool TakeToken(C_Expr_Tokens token);
    template <unsigned R>
    bool Expect(C_Expr_Tokens expected, C_Expr_Error::C_Expr_ErrorType code);
    void Reject(C_Expr_Error::C_Expr_ErrorType code);
    void TakeLexerError();
    void DeliverToken();
    void Run(std::string_view text);
    // The run's reads in the log's recording form; out of line, so that ordinary runs keep their
    // entry as it was.
    void RunLogged();

    // The grammar (grammar.h): the loop, the continuations it runs, and the eight rules.
    template <unsigned R>
    void Parse();
    template <unsigned R>
    C_Expr_Next Resume(C_Expr_ParseFrame frame);
    template <unsigned R>
    C_Expr_Next ParseExpression(C_Expr_Kind context);
    template <unsigned R>
    C_Expr_Next CloseExpression(C_Expr_Kind context);
    template <unsigned R>
    C_Expr_Next ParseOperator(C_Expr_Kind context);
    template <unsigned R>
    bool ParseNumeric();
    template <unsigned R>
    bool ParseNumericOperand();
    template <unsigned R>
    C_Expr_Tail ParseNumericTail();
    template <unsigned R>
    bool ParseText(bool bAllowNumeric);
    template <unsigned R>
    bool ParseTextOperand();
    template <unsigned R>
    C_Expr_Tail ParseTextTail(bool& bAllowNumeric);

    C_Expr_Interpreter* m_pInterpreter;
    C_Expr_Tokens m_Token;
    C_Expr_TokensVarType m_VarType;
    std::string m_TokenText;
    C_Expr_Kind m_Kind;
    C_Expr_Error m_Error;
    // Whether m_Error holds an error: a clear record is not cleared again for the next run (the
    // record's members are calls into the library's exported code).
    bool m_bFailed;
    bool m_bCheckOnly;
    bool m_bBusy;
    // The owner's evaluator while a run delivers tokens to it.
    C_Expr_Semanter* m_pEvaluator;
    C_Expr_TokenLog* m_pLog;
    // The continuations of the rules waiting for the expression being parsed.
    C_Expr_FrameStack m_Stack;
    // The lexer, a part of the syntaxer (no heap block of its own).
    C_Expr_Lexer m_Lexer;
};

// The reset and the two entries of a run, inline in the interpreter's calls; the run itself is
// Run (syntaxer.cpp).
inline void C_Expr_Syntaxer::Reset() {
    ClearKeepingBoundedCapacity(m_TokenText);
    m_Kind = KIND_NUMERIC;
    m_Token = TOKEN_END;
    m_VarType = VARTYPE_NONE;
    if (m_bFailed) {
        m_Error = C_Expr_Error();
        m_bFailed = false;
    }
    m_bCheckOnly = false;
}

inline C_Expr_Error C_Expr_Syntaxer::Evaluate(std::string_view text) {
    Run(text);
    return m_Error;
}

inline void C_Expr_Syntaxer::RunCheck(std::string_view text) {
    // Left set if the run ends in an exception; the next Reset clears it.
    m_bCheckOnly = true;
    Run(text);
    m_bCheckOnly = false;
}

template <unsigned R>
inline void C_Expr_Syntaxer::RunRecordedCheck(std::string_view text) {
    static_assert((R & READS_LOG) != 0 && (R & READS_DELIVER) == 0, "a recording check");
    m_Lexer.SetExpression(text.data(), text.size());
    m_pEvaluator = nullptr;
    Read<R>();
}

inline C_Expr_Error C_Expr_Syntaxer::CheckSyntax(std::string_view text) {
    RunCheck(text);
    return m_Error;
}

// Reads the next token; on a lexical error takes over the lexer's record, leaves the current token
// as it was and returns false. The lexer's record holds no error whenever the syntaxer reads (a
// run stops at its first error), so a successful read leaves m_Error as it is.
template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::NextToken() {
    // The scan is inlined here: the new token's kind comes back in a register.
    return TakeToken<R>(m_Lexer.ScanKind());
}

template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::NextRepeatedToken() {
    if constexpr ((R & READS_LOG) != 0 && (R & READS_DELIVER) == 0) {
        // A repeat is the current token again at another place: the log copies it.
        if (m_Lexer.ScanRepeat()) {
            m_pLog->TakeRepeat<(R & READS_LOG_TOKENS) != 0>(
                m_Token, m_Lexer.GetVarType(), m_Lexer.ContentStart(), m_Lexer.ContentLength());
            return true;
        }
        return NextToken<R>();
    } else {
        return TakeToken<R>(m_Lexer.ScanKindExpectingRepeat());
    }
}

template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::TakeToken(C_Expr_Tokens token) {
    if (token == TOKEN_NONE) {
        TakeLexerError();
        return false;
    }
    if constexpr ((R & READS_LOG) != 0) {
        if (token != TOKEN_END) {
            m_pLog->Take<(R & READS_LOG_TOKENS) != 0>(
                token, m_Lexer.GetVarType(), m_Lexer.ContentStart(), m_Lexer.ContentLength());
        } else {
            // The lexer has put TOKEN_END in the place of the last token's kind.
            m_pLog->lastBeforeEnd = m_Token;
        }
    }
    m_Token = token;
    // A check reads no variable kind; its run takes the last one over once, at its end.
    if constexpr ((R & READS_DELIVER) != 0) {
        m_VarType = m_Lexer.GetVarType();
        if (token != TOKEN_END) {
            DeliverToken();
        }
    }
    return true;
}

template <unsigned R>
CEXPR_ALWAYS_INLINE bool C_Expr_Syntaxer::Expect(C_Expr_Tokens expected,
                                                 C_Expr_Error::C_Expr_ErrorType code) {
    if (m_Token != expected) {
        Reject(code);
        return false;
    }
    return NextToken<R>();
}

template <unsigned R>
inline void C_Expr_Syntaxer::Read() {
    if (NextToken<R>()) {
        Parse<R>();
    }
    if constexpr ((R & READS_DELIVER) == 0) {
        // The variable kind of the last token read: a failed scan leaves the lexer's as it was.
        m_VarType = m_Lexer.GetVarType();
    }
}

// Marks the syntaxer busy for the length of one interpreter run, and idle again however the run
// ends, an exception included.
class C_Expr_RunGuard {
public:
    explicit C_Expr_RunGuard(C_Expr_Syntaxer& syntaxer) : m_Syntaxer(syntaxer) {
        m_Syntaxer.SetBusy(true);
    }
    ~C_Expr_RunGuard() { m_Syntaxer.SetBusy(false); }
    C_Expr_RunGuard(const C_Expr_RunGuard&) = delete;
    C_Expr_RunGuard& operator=(const C_Expr_RunGuard&) = delete;

private:
    C_Expr_Syntaxer& m_Syntaxer;
};

inline void C_Expr_Syntaxer::DeliverToken() {
    // The evaluator receives the syntaxer's own copy of the text, held in a reused string. A text
    // that fits in its current length is copied in place and the length cut; one a few bytes
    // longer is copied in place as far as it fits and grown by the rest a byte at a time (inline,
    // and within the capacity that the string keeps between tokens and runs); a much longer one
    // is appended to the emptied string.
    const std::string_view text = m_Lexer.TokenTextView();
    const std::size_t held = m_TokenText.size();
    if (text.size() <= held) {
        CopyFew(&m_TokenText[0], text.data(), text.size());
        m_TokenText.erase(text.size());
    } else if (text.size() - held <= 8) {
        CopyFew(&m_TokenText[0], text.data(), held);
        for (std::size_t i = held; i < text.size(); ++i) {
            m_TokenText.push_back(text[i]);
        }
    } else {
        m_TokenText.clear();
        m_TokenText.append(text.data(), text.size());
    }
    m_pEvaluator->AddToken(m_TokenText, m_Token, m_VarType);
}

#endif
