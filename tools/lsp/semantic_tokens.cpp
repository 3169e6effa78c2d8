// Semantic tokens: every token the parse delivered, by kind, variables with their kind as a
// modifier, the malformed word or number of a lexical error, and comment lines.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

#include <cstdint>

namespace cexpr_lsp {

namespace {

// Indexes into the legend's token types.
enum TokenType {
    kOperator,
    kBracket,
    kVariable,
    kNumber,
    kString,
    kComment,
    kMalformed,
};
const char* const kTokenTypes[] = {"operator", "bracket", "variable", "number",
                                   "string",   "comment", "malformed"};

// Bits of the legend's modifiers: the value a variable holds, then its prefix.
const char* const kModifiers[] = {"numeric", "text", "lvf", "gvf", "lbb", "lbt", "gbb", "gbt"};
constexpr unsigned kNumericBit = 1u << 0;
constexpr unsigned kTextBit = 1u << 1;
constexpr int kFirstPrefixBit = 2;

int TypeOf(C_Expr_Tokens token) {
    switch (token) {
    case TOKEN_OBRA:
    case TOKEN_CBRA:
        return kBracket;
    case TOKEN_NUMVAR:
    case TOKEN_TEXTVAR:
        return kVariable;
    case TOKEN_NUMBER:
        return kNumber;
    case TOKEN_TEXT:
        return kString;
    default:
        return kOperator;
    }
}

unsigned ModifiersOf(const C_Expr_ReportedToken& token) {
    if (token.token != TOKEN_NUMVAR && token.token != TOKEN_TEXTVAR) {
        return 0;
    }
    const unsigned value = token.token == TOKEN_TEXTVAR ? kTextBit : kNumericBit;
    const int kind = static_cast<int>(token.varType);
    if (kind < 0 || kind > VARTYPE_GBT) {
        return value;
    }
    return value | (1u << (kFirstPrefixBit + kind));
}

// Writes tokens in the protocol's relative form.
class Encoder {
public:
    explicit Encoder(JsonOut& out) : m_Out(out) {}
    void Add(std::size_t line, int start, int end, int type, unsigned modifiers) {
        if (end <= start) {
            return;
        }
        const std::size_t deltaLine = line - m_Line;
        const int deltaStart = deltaLine == 0 ? start - m_Start : start;
        m_Comma(m_Out);
        m_Out.Int(static_cast<std::int64_t>(deltaLine)).Raw(',').Int(deltaStart).Raw(',');
        m_Out.Int(end - start).Raw(',').Int(type).Raw(',').Int(modifiers);
        m_Line = line;
        m_Start = start;
    }

private:
    JsonOut& m_Out;
    Comma m_Comma;
    std::size_t m_Line = 0;
    int m_Start = 0;
};

} // namespace

Json SemanticTokensLegend() {
    return Json{{"tokenTypes", kTokenTypes}, {"tokenModifiers", kModifiers}};
}

void WriteSemanticTokens(JsonOut& out, const Document& document, std::size_t firstLine,
                         std::size_t lastLine) {
    out.Raw("{\"data\":[");
    Encoder encoder(out);
    C_Expr_ParseReport report;
    for (std::size_t i = firstLine; i <= lastLine && i < document.LineCount(); ++i) {
        const std::string_view text = document.Text(i);
        ColumnMap columns(text, document.GetEncoding());
        if (document.State(i) == LineState::Skipped) {
            if (C_Expr_IsCommentLine(text)) {
                encoder.Add(i, 0, columns.Column(static_cast<int>(text.size())), kComment, 0);
            }
            continue;
        }
        C_Expr_ReportCheck(text, report);
        for (const C_Expr_ReportedToken& token : report.tokens) {
            // In text order, so that the columns come in one pass.
            const int start = columns.Column(token.span.start);
            const int end = columns.Column(token.span.end);
            encoder.Add(i, start, end, TypeOf(token.token), ModifiersOf(token));
        }
        if (report.code == C_Expr_Error::ERR_WORD_DELIMITER ||
            report.code == C_Expr_Error::ERR_NUMBER_FORMAT) {
            const int start = columns.Column(report.offending.start);
            const int end = columns.Column(report.offending.end);
            encoder.Add(i, start, end, kMalformed, 0);
        }
    }
    out.Raw("]}");
}

} // namespace cexpr_lsp
