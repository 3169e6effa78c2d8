// cexpr: the front end of an expression evaluator for a keyword-based expression language.
//
// A host hands the library expression texts such as "%%LVF_speed%% %%GT%% 3". The library checks
// their syntax and the kinds of their values and returns an error record (a code and a byte
// position). During an evaluation it streams every token, in text order, to an evaluator object
// that the host derives from C_Expr_Semanter; the library computes no values itself.
//
// This is the library's one public header. Everything declared here with CEXPR_API is exported;
// nothing else is.
//
// Behaviour that hosts may rely on, beyond the shape of the classes below:
//  - A complete expression followed by more text is accepted: "1 2" gives no error. The parse ends
//    at the first token that cannot continue the expression; that token is still read (so it can
//    still be a lexical error: "1 abc" gives code 6 at position 2) and delivered to the evaluator,
//    and the text after it is never read ("1 2 %%bad" gives no error).
//  - Every call runs on the caller's thread. Distinct interpreters share nothing writable, so
//    threads may each use interpreters of their own, and C_Expr_ExpressionCheck may run on any
//    number of threads at once.
//  - Errors in a text are results, never exceptions. The library throws only in the cases listed
//    at C_Expr_Interpreter::Evaluate; exceptions thrown by the host's evaluator pass through
//    unchanged. In every such case the interpreter's record keeps the previous run's result and
//    the next run starts afresh.
//  - The call-stack depth of a run is bounded by a constant whatever the text, so texts of any
//    length or nesting depth can be checked on threads with small stacks.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_H
#define CEXPR_H

#include <string>

// The library's version; the shared library's SONAME carries the major number.
#define CEXPR_VERSION_MAJOR 1
#define CEXPR_VERSION_MINOR 0
#define CEXPR_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(CEXPR_BUILDING_LIBRARY)
#define CEXPR_API __declspec(dllexport)
#elif defined(CEXPR_STATIC)
#define CEXPR_API
#else
#define CEXPR_API __declspec(dllimport)
#endif
#else
#define CEXPR_API __attribute__((visibility("default")))
#endif

// Token kinds. Values 0 to 18 are the operators, each written as its keyword between "%%"
// delimiters ("%%ADD%%"); the value of an operator is its index in the keyword table. No token
// ever takes the value 23, and TOKEN_END and TOKEN_NONE are never delivered to an evaluator.
enum C_Expr_Tokens : int {
    TOKEN_MULT = 0,
    TOKEN_DIV = 1,
    TOKEN_IMULT = 2,
    TOKEN_IDIV = 3,
    TOKEN_MOD = 4,
    TOKEN_ADD = 5, // also joins texts
    TOKEN_SUB = 6,
    TOKEN_EQU = 7,
    TOKEN_DIFF = 8,
    TOKEN_GT = 9,
    TOKEN_LT = 10,
    TOKEN_LE = 11,
    TOKEN_GE = 12,
    TOKEN_AND = 13,
    TOKEN_OR = 14,
    TOKEN_XOR = 15,
    TOKEN_NOT = 16,
    TOKEN_OBRA = 17,
    TOKEN_CBRA = 18,
    TOKEN_NUMVAR = 19,  // word starting with "LVF_", "GVF_", "LBB_" or "GBB_"
    TOKEN_TEXTVAR = 20, // word starting with "LBT_" or "GBT_"
    TOKEN_NUMBER = 21,  // digits and dots, starting with a digit
    TOKEN_TEXT = 22,    // any other word
    TOKEN_END = 24,     // end of the text
    TOKEN_NONE = 25     // no token scanned yet
};

// Variable kinds: 0 to 5 are the variable prefixes. A text literal carries VARTYPE_LBB. Operators,
// brackets and numbers carry the kind of the last variable or text literal before them in the
// same text, or VARTYPE_NONE when there is none.
enum C_Expr_TokensVarType : int {
    VARTYPE_LVF = 0, // "LVF_", numeric
    VARTYPE_GVF = 1, // "GVF_", numeric
    VARTYPE_LBB = 2, // "LBB_", numeric; also every text literal
    VARTYPE_LBT = 3, // "LBT_", text
    VARTYPE_GBB = 4, // "GBB_", numeric
    VARTYPE_GBT = 5, // "GBT_", text
    VARTYPE_NONE = 6
};

// The parser object of an interpreter. It is internal to the library: hosts see it only as the
// pointer that GetSyntaxer returns.
class C_Expr_Syntaxer;

// The error record: a code and a byte position in the expression text, counted from 0. A new
// record holds ERR_NONE and position -1. Codes 6 and 7 lie at the first byte of the malformed
// token; codes 2, 4 and 5 just past the token at which the error was found (at the end of the
// text: its length, trailing blanks included). Codes 1 and 3 exist but are never reported.
class CEXPR_API C_Expr_Error {
public:
    enum C_Expr_ErrorType : int {
        ERR_NONE = 0,
        ERR_NOT_EXPECTED = 1,     // never reported
        ERR_CBRA_EXPECTED = 2,    // a closing bracket was expected and another token came
        ERR_OBRA_EXPECTED = 3,    // never reported
        ERR_TYPE_MISMATCH = 4,    // an operand or operator of the wrong kind for its place
        ERR_UNEXPECTED_TOKEN = 5, // a token that cannot start or continue an operand here
        ERR_WORD_DELIMITER = 6,   // an opening or closing "%%" is missing
        ERR_NUMBER_FORMAT = 7     // a number with more than one dot
    };

    C_Expr_Error();
    // Copies are plain: both fields. Declared here so that copying stays warning-free next to the
    // user-declared assignment; it adds no symbol to the library.
    C_Expr_Error(const C_Expr_Error&) = default;
    ~C_Expr_Error();
    C_Expr_Error& operator=(const C_Expr_Error&);

    C_Expr_ErrorType GetErrorType() const;
    int GetErrorPos() const;
    // Neither setter tests its argument or touches the other field.
    void SetErrorType(C_Expr_ErrorType);
    void SetErrorPos(int);
    // True when the code is not ERR_NONE, whatever the position. Not const; read const records
    // through GetErrorType.
    bool Error();

private:
    C_Expr_ErrorType m_ErrorType;
    int m_ErrorPos;
};

// The result of C_Expr_ExpressionCheck: a plain copy of a record's two values.
struct C_Expr_ErrorDescription {
    C_Expr_Error::C_Expr_ErrorType ErrorType;
    int ErrorPos;
};

#if defined(_GLIBCXX_USE_CXX11_ABI) && !_GLIBCXX_USE_CXX11_ABI
// This file is compiled with libstdc++'s old std::string (_GLIBCXX_USE_CXX11_ABI=0), while the
// library's classes below pass the new one: an evaluator built here would link and then misread
// every token's text. So here these names stand for types that fail to compile, with the message
// below, wherever a file uses them (derives, constructs, calls); the error record, the enums and
// C_Expr_ExpressionCheck, which pass no strings, stay usable.
template <class C_Expr_Class, bool C_Expr_Usable = false>
struct C_Expr_NeedsNewStringAbi {
    static_assert(C_Expr_Usable,
                  "cexpr: C_Expr_Semanter, C_Expr_Interpreter and C_Expr_InterpreterWrapper pass "
                  "std::string, and the library uses the new string ABI; compile this file "
                  "without -D_GLIBCXX_USE_CXX11_ABI=0");
};
using C_Expr_Semanter = C_Expr_NeedsNewStringAbi<class C_Expr_SemanterUnusable>;
using C_Expr_Interpreter = C_Expr_NeedsNewStringAbi<class C_Expr_InterpreterUnusable>;
using C_Expr_InterpreterWrapper = C_Expr_NeedsNewStringAbi<class C_Expr_InterpreterWrapperUnusable>;
#else
// Base class of host evaluators. The host derives from it, creates an instance with new and hands
// it to one interpreter, which owns it from then on and deletes it through the virtual destructor.
// During one C_Expr_Interpreter::Evaluate the evaluator receives:
//  1. Initialise(), once, first, also when the text later turns out malformed;
//  2. AddToken(text, token, varType) for every token read, in text order, as it is read (before
//     the parse around it is complete). The text is the token without its "%%" delimiters, for a
//     variable its name without the prefix; the reference is valid during the call only. A token
//     that fails to scan is not delivered; the token at which a syntax error is found, and the one
//     token read past a complete expression, are;
//  3. Evaluate(), once, only when the parse recorded no error; the record it returns becomes the
//     result of the run.
// The base class accepts every token and reports no error. An evaluator must not start a run on
// its own interpreter from inside these calls; if it does, that inner call throws
// std::logic_error and the outer run is left intact.
//
// Checklist for writing one:
//  - Create it with new, never on the stack or as a member: the interpreter deletes it.
//  - Keep your own pointer to it to read what it computed, or cast GetSemanter() back.
//  - Reset all of its state in Initialise(): Evaluate() is not called after a syntax error, so
//    state that only Evaluate() clears would stay from an earlier run.
//  - Expect the one token read past a complete expression: "1 2 %%bad" delivers "1" and "2",
//    then Evaluate(); an evaluator that computes values refuses the left-over token itself.
//  - Tell your own failures from syntax errors: return a record with position -1 (no syntax
//    error has a negative position), or a code of your own that the library never reports.
//  - C_Expr_Error::Error() is not const: read the const record that a run returns through
//    GetErrorType() and GetErrorPos().
//  - C_Expr_InterpreterWrapper is an interpreter without AddToken, for code that should run whole
//    texts only; otherwise use C_Expr_Interpreter.
//  - GetSyntaxer() returns the library's internal parser, which hosts cannot use and never need.
class CEXPR_API C_Expr_Semanter {
public:
    C_Expr_Semanter();
    C_Expr_Semanter(const C_Expr_Semanter&);
    C_Expr_Semanter& operator=(const C_Expr_Semanter&);
    virtual ~C_Expr_Semanter();

    virtual void Initialise();
    virtual void AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType);
    virtual const C_Expr_Error& Evaluate();

protected:
    // The evaluator's own record, returned by the base Evaluate. Derived evaluators may fill it
    // or return a record of their own.
    C_Expr_Error m_Error;
};

// The object through which a host checks and evaluates texts. It owns its syntaxer and the
// evaluator handed to its constructor (which may be null), and keeps the record of its last run.
// Used by one thread at a time.
class CEXPR_API C_Expr_Interpreter {
public:
    // Takes over the evaluator. If the syntaxer cannot be created (std::bad_alloc), the evaluator
    // has not been taken over and stays with the caller.
    C_Expr_Interpreter(C_Expr_Semanter*);
    // Deletes the syntaxer, then the evaluator. A run that the evaluator's destructor starts on
    // this interpreter (or on the wrapper that holds it) throws std::logic_error, as a run from
    // inside any other evaluator call does, and touches nothing already deleted; a destructor that
    // makes such a call must catch it, since an exception may not leave a destructor.
    ~C_Expr_Interpreter();
    // Interpreters are not copied: a copy would own the same syntaxer and evaluator twice.
    C_Expr_Interpreter(const C_Expr_Interpreter&) = delete;
    // Part of the exported interface, but interpreters are not assigned: it copies nothing (the
    // owned pointers stay with their owners) and leaves this interpreter unchanged.
    C_Expr_Interpreter& operator=(const C_Expr_Interpreter&);

    // Calls the evaluator's Initialise, checks the text while streaming its tokens to the
    // evaluator, then, when the text parsed without error, asks the evaluator for its verdict.
    // Returns this interpreter's record, which the next run replaces.
    //
    // Throws, leaving the record as it was and calling nothing on the evaluator:
    //  - std::length_error for a text longer than INT_MAX bytes, whose positions an int cannot
    //    hold;
    //  - std::logic_error when called from inside one of this interpreter's evaluator's calls.
    // std::bad_alloc and exceptions thrown by the evaluator leave the call with the record as it
    // was; the evaluator stays owned and the next run starts afresh.
    const C_Expr_Error& Evaluate(const std::string&);
    // The same parse without calling the evaluator at all. Throws as Evaluate does.
    const C_Expr_Error& CheckSyntax(const std::string&);
    // Passes the token on to the evaluator; does nothing without one.
    void AddToken(const std::string&, C_Expr_Tokens, C_Expr_TokensVarType);

    C_Expr_Syntaxer* GetSyntaxer() const;
    C_Expr_Semanter* GetSemanter() const;

private:
    C_Expr_Syntaxer* m_pSyntaxer;
    C_Expr_Semanter* m_pSemanter;
    C_Expr_Error m_Error;
};

// Holds one interpreter and forwards every operation to it (there is no AddToken). The references
// that Evaluate and CheckSyntax return refer to the record of the interpreter inside.
class CEXPR_API C_Expr_InterpreterWrapper {
public:
    C_Expr_InterpreterWrapper(C_Expr_Semanter*);
    ~C_Expr_InterpreterWrapper();
    C_Expr_InterpreterWrapper(const C_Expr_InterpreterWrapper&) = delete;
    // As for the interpreter: copies nothing and leaves this wrapper unchanged.
    C_Expr_InterpreterWrapper& operator=(const C_Expr_InterpreterWrapper&);

    const C_Expr_Error& Evaluate(const std::string&);
    const C_Expr_Error& CheckSyntax(const std::string&);
    C_Expr_Syntaxer* GetSyntaxer() const;
    C_Expr_Semanter* GetSemanter() const;

private:
    C_Expr_Interpreter m_Interpreter;
};
#endif

// Checks one NUL-terminated text on an interpreter of its own, built and freed within the call, and
// returns the record by value. A null pointer is checked as the empty text (code 5, position 0).
// Throws as C_Expr_Interpreter::CheckSyntax does (std::bad_alloc, std::length_error).
CEXPR_API C_Expr_ErrorDescription C_Expr_ExpressionCheck(const char*);

#endif
