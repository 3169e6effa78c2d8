// The plain second implementation behind the differential tests: a lexer and a recursive-descent
// grammar written step for step as the language is defined, with no lookup structures, no explicit
// stack and no merged rules. Speed and stack depth do not matter here; being easy to check against
// the rule tables by eye does. Nothing in it comes from the library except the two token
// enumerations of the public header.
//
// SPDX-License-Identifier: MIT
#include "support/reference_parser.h"

#include <cstdint>
#include <string>

namespace cexpr_test {
namespace reference {
namespace {

// Own copies of the vocabulary: index = token value, index = variable kind.
const char* const kOperatorKeywords[19] = {"MULT", "DIV",  "IMULT", "IDIV", "MOD", "ADD", "SUB",
                                           "EQU",  "DIFF", "GT",    "LT",   "LE",  "GE",  "AND",
                                           "OR",   "XOR",  "NOT",   "OBRA", "CBRA"};
// In each prefix the letter before the underscore tells text variables (T) from the others, and
// MatchVarPrefix relies on that.
const char* const kVarPrefixes[6] = {"LVF_", "GVF_", "LBB_", "LBT_", "GBB_", "GBT_"};
const char kDelimiter[] = "%%";

// Error codes as plain numbers, so that this file does not lean on the library's error record.
enum Code : int {
    // These numbers end up in Outcome::code, so they have to equal the values of the public error
    // type.
    kNone = 0,
    kNotExpected = 1,
    kCbraExpected = 2,
    kObraExpected = 3,
    kTypeMismatch = 4,
    kUnexpectedToken = 5,
    kWordDelimiter = 6,
    kNumberFormat = 7
};

struct Record {
    int code = kNone;
    int position = -1;
    bool Error() const { return code != kNone; }
};

// SetExpression loads a text, then each NextToken scans one token that the getters describe. An
// error stays set until the next SetExpression, so callers stop at the first one. The position
// rests just behind the last token scanned.
class Lexer {
public:
    void SetExpression(const std::string& text) {
        m_Pos = 0;
        m_Token = TOKEN_NONE;
        m_VarType = VARTYPE_NONE;
        m_TokenText.clear();
        m_Expression = text;
        m_Error = Record();
    }

    const Record& NextToken() {
        SkipBlanks();
        // Blanks are skipped first, so at the end of the text the position equals its length,
        // trailing blanks included. Errors found at the end are reported there.
        if (!(m_Pos < Length())) {
            m_Token = TOKEN_END;
            m_TokenText.clear();
            return m_Error;
        }
        const unsigned char byte = static_cast<unsigned char>(m_Expression[m_Pos]);
        if (byte >= '0' && byte <= '9') {
            ScanNumber();
        } else {
            // Whatever does not begin with a digit must be a delimited word, so a sign or a
            // leading dot fails as a missing delimiter.
            ScanWordToken();
        }
        return m_Error;
    }

    std::uint32_t GetPos() const { return m_Pos; }
    C_Expr_Tokens GetToken() const { return m_Token; }
    C_Expr_TokensVarType GetVarType() const { return m_VarType; }

    std::string GetTokenText() const {
        std::string copy = m_TokenText;
        // m_TokenText holds the whole word, and variables are handed out without their prefix:
        // LVF_speed gives "speed". The index is valid because MatchVarPrefix sets the token and
        // the kind together.
        if (m_Token == TOKEN_NUMVAR || m_Token == TOKEN_TEXTVAR) {
            copy.erase(0, std::string(kVarPrefixes[m_VarType]).size());
        }
        return copy;
    }

private:
    std::uint32_t Length() const { return static_cast<std::uint32_t>(m_Expression.size()); }
    static std::uint32_t DelimiterLength() { return 2; }

    // The delimiter-sized slice at a position, shorter near the end of the text.
    std::string SliceAt(std::uint32_t pos) const {
        // substr throws for a position beyond the end but gives an empty string at the end itself;
        // the scanning steps do not move past the length.
        return m_Expression.substr(pos, DelimiterLength());
    }

    void SkipBlanks() {
        while (m_Pos < Length() && m_Expression[m_Pos] == ' ') {
            ++m_Pos;
        }
    }

    void ScanNumber() {
        const std::uint32_t start = m_Pos;
        int dots = 0;
        // Takes the whole run of digits and dots before judging it, so "1.2.3" is one bad number
        // reported at its first digit, not "1.2" followed by something else. A trailing dot, as in
        // "1.", is accepted.
        while (m_Pos < Length() && ((m_Expression[m_Pos] >= '0' && m_Expression[m_Pos] <= '9') ||
                                    m_Expression[m_Pos] == '.')) {
            if (m_Expression[m_Pos] == '.') {
                ++dots;
            }
            ++m_Pos;
        }
        if (dots > 1) {
            m_Error.code = kNumberFormat;
            m_Error.position = static_cast<int>(start);
            return;
        }
        m_TokenText = m_Expression.substr(start, m_Pos - start);
        // The variable kind is left as it was, here and for operators, so both carry the kind of
        // the latest variable or text. In "%%LVF_a%% %%ADD%% 2" all three tokens have kind 0;
        // before any variable or text it is VARTYPE_NONE.
        m_Token = TOKEN_NUMBER;
    }

    void ScanWord() {
        const std::uint32_t start = m_Pos;
        if (SliceAt(m_Pos) != kDelimiter) {
            m_Error.code = kWordDelimiter;
            m_Error.position = static_cast<int>(start);
            return;
        }
        m_Pos += DelimiterLength();
        const std::uint32_t contentStart = m_Pos;
        // The unsigned subtraction cannot wrap, because the opening delimiter has shown that the
        // text has at least two bytes. The loop stops at the last place where a closing delimiter
        // fits.
        while (m_Pos < Length() - DelimiterLength() && SliceAt(m_Pos) != kDelimiter) {
            ++m_Pos;
        }
        // "%%%%" passes here at once and gives a word with empty content. In "%%LBT_mode%% %%EQU%%
        // %%auto" the last word starts at 21 and the scan stops at 25 on "to", so the error is
        // reported at 21, the opening delimiter.
        if (SliceAt(m_Pos) == kDelimiter) {
            m_TokenText = m_Expression.substr(contentStart, m_Pos - contentStart);
            m_Pos += DelimiterLength();
        } else {
            m_Error.code = kWordDelimiter;
            m_Error.position = static_cast<int>(start);
        }
    }

    void ScanWordToken() {
        ScanWord();
        // After a failed scan m_TokenText still holds the previous token's text and must not be
        // classified.
        if (m_Error.Error()) {
            return;
        }
        if (MatchOperatorKeyword()) {
            return;
        }
        if (MatchVarPrefix()) {
            return;
        }
        // Text is the fallback, so it has to come last. Keywords match whole and in upper case:
        // "ADDED" and "add" are both texts.
        SetTextToken();
    }

    bool MatchOperatorKeyword() {
        for (int i = 0; i < 19; ++i) {
            // Whole std::string comparison: a NUL inside the content must not end the word early.
            if (m_TokenText == std::string(kOperatorKeywords[i])) {
                m_Token = static_cast<C_Expr_Tokens>(i);
                return true;
            }
        }
        return false;
    }

    bool MatchVarPrefix() {
        for (int i = 0; i < 6; ++i) {
            const std::string prefix = kVarPrefixes[i];
            if (m_TokenText.size() < prefix.size()) {
                continue;
            }
            if (m_TokenText.compare(0, prefix.size(), prefix) == 0) {
                m_VarType = static_cast<C_Expr_TokensVarType>(i);
                // Two before the end of the prefix is its third letter: LBT_mode matches index 3
                // and finds 'T', a text variable, while LBB_ finds 'B', a numeric one.
                m_Token = m_TokenText[prefix.size() - 2] == 'T' ? TOKEN_TEXTVAR : TOKEN_NUMVAR;
                return true;
            }
        }
        return false;
    }

    void SetTextToken() {
        m_Token = TOKEN_TEXT;
        m_VarType = VARTYPE_LBB;
    }

    std::uint32_t m_Pos = 0xFFFFFFFFu;
    C_Expr_Tokens m_Token = TOKEN_NONE;
    C_Expr_TokensVarType m_VarType = VARTYPE_NONE;
    std::string m_TokenText;
    std::string m_Expression;
    Record m_Error;
};

// Value kinds and parse contexts of the grammar.
enum Kind : int {
    // Used in two roles: m_Kind tells what was parsed last, and a context tells what surrounds the
    // part being parsed. KIND_ANY occurs only as a context, KIND_NUMERIC and KIND_TEXT only as a
    // parsed kind.
    KIND_NUMERIC = 0,
    KIND_NUM_COMPARISON = 1,
    KIND_TEXT = 2,
    KIND_TEXT_COMPARISON = 3,
    KIND_LOGICAL = 4,
    KIND_ANY = 5
};

bool IsNumericOperand(C_Expr_Tokens t) {
    return t == TOKEN_NUMBER || t == TOKEN_NUMVAR;
}
bool IsTextOperand(C_Expr_Tokens t) {
    return t == TOKEN_TEXT || t == TOKEN_TEXTVAR;
}
// This and the range tests below rely on the token values following the order of the keyword
// table.
bool IsArithmetic(C_Expr_Tokens t) {
    return t >= TOKEN_MULT && t <= TOKEN_SUB;
}
bool IsComparison(C_Expr_Tokens t) {
    return t >= TOKEN_EQU && t <= TOKEN_GE;
}
bool IsLogical(C_Expr_Tokens t) {
    return t >= TOKEN_AND && t <= TOKEN_XOR;
}
// Covers the operators that stand between two operands; NOT and the brackets come after XOR and
// stay outside.
bool IsOperator(C_Expr_Tokens t) {
    return t >= TOKEN_MULT && t <= TOKEN_XOR;
}

// Works with one token of lookahead in m_Token: a parse function finds its first token there and
// leaves the first token it did not use. Failure travels through m_Error, so callers test Failed()
// after each step. An object serves one text, since the delivered tokens and m_Kind are not reset.
class Syntaxer {
public:
    Outcome Evaluate(const std::string& text) {
        m_Lexer.SetExpression(text);
        NextToken();
        // An empty text has no lexical error; TOKEN_END then reaches ParseExpression, which gives
        // code 5 at 0.
        if (!m_Error.Error()) {
            ParseExpression(KIND_ANY);
        }
        Outcome out;
        out.code = m_Error.code;
        out.position = m_Error.position;
        out.tokens = m_Delivered;
        return out;
    }

private:
    void NextToken() {
        m_Error = m_Lexer.NextToken();
        if (m_Error.Error()) {
            return;
        }
        m_Token = m_Lexer.GetToken();
        m_TokenText = m_Lexer.GetTokenText();
        m_VarType = m_Lexer.GetVarType();
        // A token counts as delivered once it is scanned, before the grammar has judged it, so a
        // refused token is still in the list. The end marker is left out.
        if (m_Token != TOKEN_END) {
            m_Delivered.push_back({m_TokenText, m_Token, m_VarType});
        }
    }

    void Expect(C_Expr_Tokens expected, int code) {
        if (m_Token != expected) {
            Reject(code);
            return;
        }
        NextToken();
    }

    void Reject(int code) {
        m_Error.code = code;
        // The lexer already stands behind the lookahead token, so grammar errors point just past
        // the refused token, unlike lexical errors, which point at a start. "12 %%EQU%% %%a%%"
        // gives code 4 at 16.
        m_Error.position = static_cast<int>(m_Lexer.GetPos());
    }

    bool Failed() const { return m_Error.Error(); }

    void ParseExpression(Kind context) {
        if (m_Token == TOKEN_OBRA) {
            Expect(TOKEN_OBRA, kObraExpected);
            if (Failed()) {
                return;
            }
            // The content inherits the outer context, so a bracket does not lift its type rule.
            // The kind found inside stays in m_Kind for the operator behind the closing bracket.
            ParseExpression(context);
            if (Failed()) {
                return;
            }
            Expect(TOKEN_CBRA, kCbraExpected);
            if (Failed()) {
                return;
            }
            ClosingStep(context);
        } else if (m_Token == TOKEN_NOT) {
            Expect(TOKEN_NOT, kNotExpected);
            if (Failed()) {
                return;
            }
            // NOT drops the outer context. No operator step follows, because the inner call also
            // takes the operators after its operand.
            ParseExpression(KIND_ANY);
        } else if (IsNumericOperand(m_Token)) {
            if (context == KIND_TEXT_COMPARISON) {
                Reject(kTypeMismatch);
                return;
            }
            ParseNumeric();
            if (Failed()) {
                return;
            }
            ClosingStep(context);
        } else if (IsTextOperand(m_Token)) {
            if (context == KIND_NUM_COMPARISON) {
                Reject(kTypeMismatch);
                return;
            }
            ParseText(false);
            if (Failed()) {
                return;
            }
            // ClosingStep is not needed here: the context it tests for has been refused above.
            ParseOperator(context);
        } else {
            Reject(kUnexpectedToken);
        }
    }

    // After a numeric expression or a bracket: a second comparison at the level of a numeric
    // comparison's right operand is refused before the operator rule sees it.
    void ClosingStep(Kind context) {
        // In "1 %%LT%% 2 %%LT%% 3" the second LT meets this context after the 2 and is refused
        // with code 4 at 17.
        if (context == KIND_NUM_COMPARISON && IsComparison(m_Token)) {
            Reject(kTypeMismatch);
            return;
        }
        ParseOperator(context);
    }

    void ParseOperator(Kind context) {
        // A closing bracket or the end of the text is no error here; the caller that opened a
        // bracket checks for its partner.
        if (!IsOperator(m_Token)) {
            return;
        }
        // ParseNumeric takes arithmetic chains itself, so this step continues one after a bracket,
        // or refuses an operator such as SUB behind a text.
        if (IsArithmetic(m_Token) && m_Token != TOKEN_ADD) {
            if (m_Kind == KIND_NUMERIC) {
                NextToken();
                if (Failed()) {
                    return;
                }
                ParseExpression(context);
            } else {
                Reject(kTypeMismatch);
            }
            return;
        }
        if (m_Token == TOKEN_ADD) {
            if (m_Kind == KIND_NUMERIC || m_Kind == KIND_TEXT) {
                NextToken();
                if (Failed()) {
                    return;
                }
                ParseExpression(context);
            } else {
                Reject(kTypeMismatch);
            }
            return;
        }
        if (IsComparison(m_Token)) {
            if (m_Kind == KIND_NUMERIC) {
                NextToken();
                if (Failed()) {
                    return;
                }
                ParseExpression(KIND_NUM_COMPARISON);
                // Set after the recursion, which leaves the kind of the right operand in m_Kind.
                // Without it, "(1 GT 2) AND (3 LT 4)", written with short operators, would be
                // refused at AND, as the bracket would count as numeric.
                m_Kind = KIND_NUM_COMPARISON;
            } else if (m_Kind == KIND_TEXT) {
                NextToken();
                if (Failed()) {
                    return;
                }
                ParseExpression(KIND_TEXT_COMPARISON);
                m_Kind = KIND_TEXT_COMPARISON;
            } else {
                Reject(kTypeMismatch);
            }
            return;
        }
        if (IsLogical(m_Token)) {
            // The context matters as much as the kind: in 1 GT 2 AND 3 LT 4 the AND is met while
            // the right operand of GT is being parsed, when m_Kind is still numeric. In 1 AND 2
            // neither condition holds, which gives code 4.
            if (m_Kind == KIND_NUM_COMPARISON || m_Kind == KIND_TEXT_COMPARISON ||
                context == KIND_NUM_COMPARISON || context == KIND_TEXT_COMPARISON ||
                context == KIND_LOGICAL || m_Kind == KIND_LOGICAL) {
                NextToken();
                if (Failed()) {
                    return;
                }
                ParseExpression(KIND_LOGICAL);
                m_Kind = KIND_LOGICAL;
            } else {
                Reject(kTypeMismatch);
            }
            return;
        }
    }

    // Parses operands joined by arithmetic operators and stops at the first other token. It takes
    // no comparison inside its brackets, so "1 %%ADD%% %%OBRA%% 2 %%GT%% 3" fails at GT with code
    // 2 at 27, while a leading bracket goes through ParseExpression and may hold one.
    void ParseNumeric() {
        if (IsNumericOperand(m_Token)) {
            ParseNumericOperand();
            if (Failed()) {
                return;
            }
            if (IsArithmetic(m_Token)) {
                ParseNumericTail();
            }
        } else if (m_Token == TOKEN_OBRA) {
            Expect(TOKEN_OBRA, kObraExpected);
            if (Failed()) {
                return;
            }
            ParseNumeric();
            if (Failed()) {
                return;
            }
            Expect(TOKEN_CBRA, kCbraExpected);
            if (Failed()) {
                return;
            }
            ParseNumericTail();
        } else if (IsTextOperand(m_Token)) {
            // A text cannot be added to a number, though a number can be added to a text, as
            // ParseTextTail shows.
            Reject(kTypeMismatch);
        } else {
            Reject(kUnexpectedToken);
        }
    }

    void ParseNumericOperand() {
        m_Kind = KIND_NUMERIC;
        NextToken();
    }

    void ParseNumericTail() {
        if (!IsArithmetic(m_Token)) {
            return;
        }
        m_Kind = KIND_NUMERIC;
        NextToken();
        if (Failed()) {
            return;
        }
        ParseNumeric();
    }

    // bAllowNumeric is true only for a number directly after ADD. Brackets pass false on, so a
    // number that opens a bracket within a text is a type mismatch.
    void ParseText(bool bAllowNumeric) {
        if (IsTextOperand(m_Token)) {
            ParseTextOperand();
            if (Failed()) {
                return;
            }
            if (m_Token == TOKEN_ADD) {
                ParseTextTail();
            }
        } else if (m_Token == TOKEN_OBRA) {
            Expect(TOKEN_OBRA, kObraExpected);
            if (Failed()) {
                return;
            }
            ParseText(false);
            if (Failed()) {
                return;
            }
            Expect(TOKEN_CBRA, kCbraExpected);
            if (Failed()) {
                return;
            }
            ParseTextTail();
        } else if (IsNumericOperand(m_Token) && bAllowNumeric) {
            // The number becomes part of the text, so arithmetic on it is refused: in a text ADD 1
            // MULT 2, ParseOperator meets MULT with a text kind and gives code 4.
            m_Kind = KIND_TEXT;
            NextToken();
            if (Failed()) {
                return;
            }
            if (m_Token == TOKEN_ADD) {
                ParseTextTail();
            }
        } else if (IsNumericOperand(m_Token)) {
            Reject(kTypeMismatch);
        } else {
            Reject(kUnexpectedToken);
        }
    }

    void ParseTextOperand() {
        m_Kind = KIND_TEXT;
        NextToken();
    }

    void ParseTextTail() {
        if (m_Token != TOKEN_ADD) {
            return;
        }
        m_Kind = KIND_TEXT;
        NextToken();
        if (Failed()) {
            return;
        }
        if (m_Token == TOKEN_OBRA || IsTextOperand(m_Token)) {
            ParseText(false);
        } else if (IsNumericOperand(m_Token)) {
            ParseText(true);
        } else {
            // Also reached when nothing follows ADD: "%%a%% %%ADD%%" gives code 5 at 13, the end
            // of the text.
            Reject(kUnexpectedToken);
        }
    }

    Lexer m_Lexer;
    C_Expr_Tokens m_Token = TOKEN_END;
    C_Expr_TokensVarType m_VarType = VARTYPE_NONE;
    std::string m_TokenText;
    // Each operand overwrites this before an operator rule reads it, so the initial value does not
    // decide anything.
    Kind m_Kind = KIND_NUMERIC;
    Record m_Error;
    std::vector<Token> m_Delivered;
};

} // namespace

Outcome Run(const std::string& text) {
    // A new object for each text keeps kinds and delivered tokens from leaking into the next run.
    Syntaxer syntaxer;
    return syntaxer.Evaluate(text);
}

} // namespace reference
} // namespace cexpr_test
