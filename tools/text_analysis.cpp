// Analysis of one text. The record and the token stream come from the library's interpreter, run
// with an evaluator that records what it receives. Where each token stands comes from a second
// scan with the library's lexer: the syntaxer delivers every token it reads, in order, so the
// n-th delivered token is the n-th token the lexer scans.
//
// Whether the parse read past the last delivered token (to the end of the text) is found by a
// probe: the same text with one more token appended. A parse that stopped at the last delivered
// token never looks further and delivers the same tokens again; a parse that went on to the end
// of the text now reads the appended token and delivers one more. That tells a complete
// expression followed by one more token ("1 2") from one that uses every token ("1 %%ADD%% 2"),
// and an error found at a token ("1 %%ADD%% %%abc%%") from one found at the end of the text
// ("1 %%ADD%%").
#include "text_analysis.h"

#include "lexer/lexer.h"

#include <cstddef>
#include <cstdint>

namespace cexpr_tool {

namespace {

class Recorder : public C_Expr_Semanter {
public:
    explicit Recorder(std::vector<DeliveredToken>* tokens) : m_pTokens(tokens) {}
    void Initialise() override { m_pTokens->clear(); }
    void AddToken(const std::string& text, C_Expr_Tokens token,
                  C_Expr_TokensVarType varType) override {
        m_pTokens->push_back({text, token, varType, {}});
    }

private:
    std::vector<DeliveredToken>* m_pTokens;
};

std::size_t DeliveredCount(const std::string& text) {
    std::vector<DeliveredToken> tokens;
    C_Expr_Interpreter interpreter(new Recorder(&tokens));
    interpreter.Evaluate(text);
    return tokens.size();
}

// Fills the spans of the delivered tokens; for a lexical error, the end of the malformed run as
// the lexer leaves it.
void ScanSpans(const std::string& text, std::vector<DeliveredToken>& tokens, int& errorScanEnd) {
    C_Expr_Lexer lexer;
    lexer.SetExpression(text);
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        std::uint32_t start = lexer.GetPos();
        const C_Expr_Error& e = lexer.NextToken();
        if (e.GetErrorType() != C_Expr_Error::ERR_NONE) {
            errorScanEnd = static_cast<int>(lexer.GetPos());
            return;
        }
        if (lexer.GetToken() == TOKEN_END || i == tokens.size()) {
            return;
        }
        while (start < text.size() && text[start] == ' ') {
            ++start;
        }
        tokens[i].span = {static_cast<int>(start), static_cast<int>(lexer.GetPos())};
    }
}

} // namespace

TextAnalysis AnalyseText(const std::string& text) {
    TextAnalysis a;
    C_Expr_Interpreter interpreter(new Recorder(&a.tokens));
    const C_Expr_Error& record = interpreter.Evaluate(text);
    a.code = record.GetErrorType();
    a.position = record.GetErrorPos();

    int errorScanEnd = -1;
    ScanSpans(text, a.tokens, errorScanEnd);

    const int length = static_cast<int>(text.size());
    switch (a.code) {
    case C_Expr_Error::ERR_NONE:
    case C_Expr_Error::ERR_CBRA_EXPECTED:
    case C_Expr_Error::ERR_TYPE_MISMATCH:
    case C_Expr_Error::ERR_UNEXPECTED_TOKEN: {
        const bool readPast = DeliveredCount(text + " 0") > a.tokens.size();
        if (a.code == C_Expr_Error::ERR_NONE) {
            if (!readPast && !a.tokens.empty()) {
                a.endedAt = static_cast<int>(a.tokens.size()) - 1;
            }
        } else if (readPast || a.tokens.empty()) {
            a.atEnd = true;
            a.offending = {a.position, a.position};
        } else {
            a.offending = a.tokens.back().span;
        }
        break;
    }
    case C_Expr_Error::ERR_WORD_DELIMITER: {
        const int start = a.position;
        a.hasOpeningDelimiter = text.compare(static_cast<std::size_t>(start), 2, "%%") == 0;
        int end = length;
        if (!a.hasOpeningDelimiter) {
            // Without an opening delimiter the word is the run of bytes up to the next blank.
            const std::size_t blank = text.find(' ', static_cast<std::size_t>(start));
            end = blank == std::string::npos ? length : static_cast<int>(blank);
        }
        a.offending = {start, end};
        break;
    }
    case C_Expr_Error::ERR_NUMBER_FORMAT:
        a.offending = {a.position, errorScanEnd > a.position ? errorScanEnd : a.position + 1};
        break;
    default:
        a.offending = {a.position, a.position};
        break;
    }
    return a;
}

} // namespace cexpr_tool
