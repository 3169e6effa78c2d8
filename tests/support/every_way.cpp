// Running a text every way, and the comparison of what the ways gave with what it must give.
//
// SPDX-License-Identifier: MIT
#include "support/every_way.h"

#include "support/show_bytes.h"

#include <string>
#include <utility>
#include <vector>

namespace cexpr_test {

// Folds one token into the hash: the bytes of its text, then its token value, then its variable
// kind. Every step xors before it multiplies, so the same values in another order lead to another
// sequence of states.
void Digest::Add(const std::string& text, C_Expr_Tokens token, C_Expr_TokensVarType varType) {
    auto mix = [this](std::uint64_t v) {
        hash ^= v;
        hash *= 1099511628211ull;
    };
    // Read as unsigned, a byte from 0x80 up mixes as 128 to 255. A signed char would widen to a
    // huge 64-bit value, and the digest would depend on the platform.
    for (const unsigned char c : text) {
        mix(c);
    }
    // The offsets lie above any byte value, so these two steps also mark where a text ends: "ab",
    // "c" and "a", "bc" feed different sequences. Token 5 with kind 6 mixes 0x105, then 0x206.
    mix(0x100u + static_cast<std::uint64_t>(token));
    mix(0x200u + static_cast<std::uint64_t>(varType));
    ++count;
}

// Fills the digest as well as the list, so that the result can also be compared with a run that
// did not keep its tokens.
Expected Expected::WithTokens(int code, int position, const std::vector<Token>& tokens) {
    Expected want;
    want.record = {code, position};
    for (const Token& t : tokens) {
        want.digest.Add(t.text, t.token, t.varType);
    }
    want.tokens = tokens;
    want.hasTokens = true;
    return want;
}

// Leaves hasTokens false, which sends Disagreements to the digest comparison.
Expected Expected::WithDigest(int code, int position, const Digest& digest) {
    Expected want;
    want.record = {code, position};
    want.digest = digest;
    return want;
}

// Hears one run at a time: a digest of the tokens, the tokens themselves when asked to keep them,
// and whether the calls come in the promised order: Initialise first and once, then the tokens,
// then at most one Evaluate, last.
class StreamRecorder : public C_Expr_Semanter {
public:
    explicit StreamRecorder(bool keepTokens) : m_KeepTokens(keepTokens) {}

    // Must precede each recorded run. It also brings the token list back to a known state, since
    // EveryWay::Run moves the list out.
    void Start() {
        digest = Digest();
        tokens.clear();
        m_Phase = Phase::Idle;
        m_Problem.clear();
        calls = 0;
    }
    // Empty when the calls of the run were in order and ended as a run with this code must.
    std::string Problem(int code) const {
        // A call out of order is reported before a wrong ending, which may be just its
        // consequence.
        if (!m_Problem.empty()) {
            return m_Problem;
        }
        // Holds for failing texts too: even one refused at its first byte must have reached
        // Initialise.
        if (m_Phase == Phase::Idle) {
            return "Initialise was not called";
        }
        if (code == 0 && m_Phase != Phase::Judged) {
            return "Evaluate was not called after a clean parse";
        }
        if (code != 0 && m_Phase == Phase::Judged) {
            return "Evaluate was called after an error";
        }
        return {};
    }

    void Initialise() override {
        ++calls;
        // The check reads the phase before the next line changes it, so a second Initialise in one
        // run is noted as a problem.
        Note(m_Phase == Phase::Idle, "Initialise was not the first call");
        m_Phase = Phase::Hearing;
    }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        ++calls;
        Note(m_Phase == Phase::Hearing, "AddToken outside Initialise ... Evaluate");
        digest.Add(text, token, varType);
        if (m_KeepTokens) {
            tokens.push_back({text, token, varType});
        }
    }
    const C_Expr_Error& Evaluate() override {
        ++calls;
        Note(m_Phase == Phase::Hearing, "Evaluate outside Initialise ... end");
        m_Phase = Phase::Judged;
        return m_Error;
    }

    Digest digest;
    std::vector<Token> tokens;
    long calls = 0;

private:
    enum class Phase { Idle, Hearing, Judged };
    void Note(bool ok, const char* problem) {
        // Keeps the first problem of a run; later ones do not overwrite it.
        if (!ok && m_Problem.empty()) {
            m_Problem = problem;
        }
    }

    bool m_KeepTokens;
    Phase m_Phase = Phase::Idle;
    std::string m_Problem;
};

// Members are initialised in the order of their declaration, so m_pRecorder has to stay declared
// before m_Evaluating, which receives the pointer here.
EveryWay::EveryWay(bool keepTokens)
    : m_KeepTokens(keepTokens), m_pRecorder(new StreamRecorder(keepTokens)),
      m_Evaluating(m_pRecorder), m_Alone(nullptr) {}

namespace {

Record RecordOf(const C_Expr_Error& e) {
    return {e.GetErrorType(), e.GetErrorPos()};
}

} // namespace

// The recorded evaluation comes first, and its results are taken out of the recorder before the
// other ways run on the same text.
Outcome EveryWay::Run(const std::string& text) {
    Outcome out;
    m_pRecorder->Start();
    out.evaluated = RecordOf(m_Evaluating.Evaluate(text));
    out.digest = m_pRecorder->digest;
    out.tokens = std::move(m_pRecorder->tokens);
    out.tokensKept = m_KeepTokens;
    // Needs the code of the finished run, because whether Evaluate had to be called depends on it.
    out.callProblem = m_pRecorder->Problem(out.evaluated.code);

    // The recorder is not restarted for CheckSyntax; a changed call count is enough to show that
    // the evaluator was reached.
    const long calls = m_pRecorder->calls;
    out.checked = RecordOf(m_Evaluating.CheckSyntax(text));
    out.checkCalledEvaluator = m_pRecorder->calls != calls;

    out.checkedAlone = RecordOf(m_Alone.CheckSyntax(text));
    out.evaluatedAlone = RecordOf(m_Alone.Evaluate(text));
    // The one-call function takes a C string, which ends at the first NUL, so a text with a NUL
    // inside would be cut short and its result could not be compared.
    out.oneCallRan = text.find('\0') == std::string::npos;
    if (out.oneCallRan) {
        const C_Expr_ErrorDescription d = C_Expr_ExpressionCheck(text.c_str());
        out.oneCall = {d.ErrorType, d.ErrorPos};
    }
    return out;
}

std::string Describe(const Record& record) {
    return "code " + std::to_string(record.code) + " at " + std::to_string(record.position);
}

std::string Describe(const std::vector<Token>& tokens) {
    std::string out = "[";
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        out += (i > 0 ? " (" : "(") + Show(tokens[i].text) + " " + std::to_string(tokens[i].token) +
               " " + std::to_string(tokens[i].varType) + ")";
    }
    return out + "]";
}

// Each difference adds its own line with a leading newline, so full agreement leaves the string
// empty.
std::string Disagreements(const Outcome& got, const Expected& want) {
    std::string out;
    auto record = [&](const char* way, const Record& r) {
        if (r != want.record) {
            out += std::string("\n  ") + way + ": " + Describe(r) + ", expected " +
                   Describe(want.record);
        }
    };
    record("Evaluate", got.evaluated);
    // Token lists are compared only when both sides have them; otherwise the digests decide, and
    // the message can name just the two counts.
    if (want.hasTokens && got.tokensKept) {
        if (got.tokens != want.tokens) {
            out += "\n  tokens: " + Describe(got.tokens) + "\n  expected " + Describe(want.tokens);
        }
    } else if (got.digest != want.digest) {
        out += "\n  tokens: " + std::to_string(got.digest.count) +
               " heard, a digest unlike that of the " + std::to_string(want.digest.count) +
               " expected";
    }
    if (!got.callProblem.empty()) {
        out += "\n  evaluator calls: " + got.callProblem;
    }
    record("CheckSyntax", got.checked);
    if (got.checkCalledEvaluator) {
        out += "\n  CheckSyntax called the evaluator";
    }
    record("CheckSyntax without evaluator", got.checkedAlone);
    record("Evaluate without evaluator", got.evaluatedAlone);
    // Without this condition a text with a NUL would compare the untouched default record, -9 at
    // -9, and report a false difference.
    if (got.oneCallRan) {
        record("C_Expr_ExpressionCheck", got.oneCall);
    }
    return out;
}

Expected AsExpected(const Outcome& got) {
    // Compared with its own outcome, the Evaluate record agrees by construction; what is really
    // tested is whether the other ways match it.
    Expected want = Expected::WithDigest(got.evaluated.code, got.evaluated.position, got.digest);
    if (got.tokensKept) {
        want.tokens = got.tokens;
        want.hasTokens = true;
    }
    return want;
}

} // namespace cexpr_test
