// Runs one expression text every way the library offers and says where the results differ from
// what the text must give. The ways: Evaluate with a recording evaluator (its record, the tokens
// it hears and the order of its calls), CheckSyntax on that same interpreter (the same record, no
// call on the evaluator), CheckSyntax and Evaluate through a wrapper without evaluator, and
// C_Expr_ExpressionCheck for texts without a NUL byte. The interpreters are kept from text to
// text, so that state one run leaves behind shows up as a difference in the next.
//
// Token streams are compared through an order-sensitive digest and, where they are kept, token
// by token; a runner that does not keep them handles texts of millions of tokens.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_TESTS_EVERY_WAY_H
#define CEXPR_TESTS_EVERY_WAY_H

#include "cexpr.h"
#include "support/recording_semanter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cexpr_test {

// Order-sensitive digest of a token stream.
struct Digest {
    std::uint64_t hash = 1469598103934665603ull;
    std::uint64_t count = 0;

    void Add(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType);
    bool operator==(const Digest& o) const { return hash == o.hash && count == o.count; }
    bool operator!=(const Digest& o) const { return !(*this == o); }
};

struct Record {
    int code = -9;
    int position = -9;
    bool operator==(const Record& o) const { return code == o.code && position == o.position; }
    bool operator!=(const Record& o) const { return !(*this == o); }
};

// What a text must give: the record of an evaluation and the tokens its evaluator hears.
struct Expected {
    Record record;
    Digest digest;
    std::vector<Token> tokens;
    bool hasTokens = false; // false: only the digest is known

    static Expected WithTokens(int code, int position, const std::vector<Token>& tokens);
    static Expected WithDigest(int code, int position, const Digest& digest);
};

// What the runs of one text gave.
struct Outcome {
    Record evaluated;          // Evaluate with the recording evaluator
    Digest digest;             // the tokens it heard
    std::vector<Token> tokens; // the same, when the runner keeps them
    bool tokensKept = false;
    std::string callProblem; // empty when Initialise, the tokens and the verdict came in order
    Record checked;          // CheckSyntax on the same interpreter
    bool checkCalledEvaluator = false;
    Record checkedAlone;   // CheckSyntax through a wrapper without evaluator
    Record evaluatedAlone; // Evaluate through that wrapper
    bool oneCallRan = false;
    Record oneCall; // C_Expr_ExpressionCheck, for a text without NUL
};

class StreamRecorder;

class EveryWay {
public:
    explicit EveryWay(bool keepTokens = true);
    EveryWay(const EveryWay&) = delete;
    EveryWay& operator=(const EveryWay&) = delete;

    Outcome Run(const std::string& text);

private:
    bool m_KeepTokens;
    StreamRecorder* m_pRecorder; // owned by m_Evaluating
    C_Expr_Interpreter m_Evaluating;
    C_Expr_InterpreterWrapper m_Alone;
};

// Empty when every way gave what `want` says; otherwise a line for each difference.
std::string Disagreements(const Outcome& got, const Expected& want);
// What the outcome's own evaluation gave, for a text that nothing else tells the result of: then
// only the agreement of the ways with each other (and of a later run with this one) is checked.
Expected AsExpected(const Outcome& got);

// "code 4 at 17", and a token stream as "[("1" 21 6) ("ADD" 5 6)]".
std::string Describe(const Record& record);
std::string Describe(const std::vector<Token>& tokens);

} // namespace cexpr_test

#endif
