// cexpr tokens: the token stream of each text exactly as an evaluator receives it through
// AddToken (text, token kind, var type), one token a line, then the record.
//
// SPDX-License-Identifier: MIT
#include "commands.h"

#include "output.h"
#include "report/names.h"
#include "report_format.h"

#include <cstring>
#include <string>

namespace cexpr_tool {

namespace {

// The token's text in double quotes, '"' and '\' escaped by a '\', and the bytes a terminal would
// not show plainly as \xNN.
void AppendQuoted(cexpr_common::ByteBuffer& out, std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    cexpr_common::AppendShownText(out, quoted);
}

// The JSON objects of the tokens, one a line. They are many and alike, so what stays the same for
// every token of a text (the place) and for every token of one kind and variable kind (the names
// and values) is written once and copied, straight into the output.
class TokenJson {
public:
    TokenJson() {
        for (int token = 0; token < C_Expr_TokenValueCount; ++token) {
            for (int varType = 0; varType < C_Expr_VarTypeCount; ++varType) {
                MakeKind(m_Kinds[static_cast<std::size_t>(token * C_Expr_VarTypeCount + varType)],
                         static_cast<C_Expr_Tokens>(token),
                         static_cast<C_Expr_TokensVarType>(varType));
            }
        }
    }

    // The place of the text whose tokens follow, and of the record after them.
    void StartText(const Source& source) {
        m_Place.clear();
        JsonWriter place(m_Place);
        m_Places.AddTo(place, source);
        m_Place[0] = ','; // in place of the writer's opening brace
        m_Made.clear();
        JsonWriter o(m_Made);
        o.Text("type", "token").Fields(m_Place.view()).Raw("index", "");
        m_Prefix.Set(m_Made.view());
    }

    // The record that follows the tokens.
    void AppendRecord(cexpr_common::ByteBuffer& out, const C_Expr_ParseReport& r) {
        JsonWriter o(out);
        o.Text("type", "record").Fields(m_Place.view());
        AddRecord(o, r);
        o.End();
    }

    // `readable`: how many bytes may be read from text.data(), the token's text and the rest of
    // its line.
    void Append(cexpr_common::ByteBuffer& out, std::size_t index, const C_Expr_ReportedToken& t,
                std::string_view text, std::size_t readable, bool ends) {
        const auto token = static_cast<std::size_t>(t.token);
        const auto varType = static_cast<std::size_t>(t.varType);
        const Kind* kind = &m_Uncached;
        if (token < C_Expr_TokenValueCount && varType < C_Expr_VarTypeCount) {
            kind = &m_Kinds[token * C_Expr_VarTypeCount + varType];
        } else {
            MakeKind(m_Uncached, t.token, t.varType);
        }
        constexpr std::string_view kText = ",\"text\":\"";
        constexpr std::string_view kTextHex = "\",\"text_hex\":\"";
        constexpr std::string_view kContent = "],\"content\":[";
        constexpr std::string_view kEnds = "],\"ends_expression\":";
        // The pieces, the fixed words, five integers, and the text escaped and in hexadecimal.
        const std::size_t most =
            m_Prefix.Room() + kind->Room() + 128 + 5 * 20 + (kJsonBytesPerByte + 2) * text.size();
        char* at = m_Prefix.Write(out.Reserve(most));
        at = WriteSmallInt(at, static_cast<long long>(index));
        at = Write(at, kText);
        bool lossy = false;
        at = WriteShortJsonString(at, text, readable, lossy);
        if (lossy) {
            at = Write(at, kTextHex);
            at = WriteHex(at, text);
        }
        at = kind->Write(at); // which closes the string before it
        at = WriteSmallInt(at, t.span.start);
        *at++ = ',';
        at = WriteSmallInt(at, t.span.end);
        at = Write(at, kContent);
        at = WriteSmallInt(at, t.content.start);
        *at++ = ',';
        at = WriteSmallInt(at, t.content.end);
        at = Write(at, kEnds);
        // Either ending as one move of eight bytes, so that the copy does not hang on the flag.
        static constexpr char kFlags[2][8] = {"false}\n", "true}\n"};
        std::memcpy(at, kFlags[ends ? 1 : 0], 8);
        out.Commit(at + (ends ? 6 : 7));
    }

private:
    static char* Write(char* at, std::string_view bytes) {
        std::memcpy(at, bytes.data(), bytes.size());
        return at + bytes.size();
    }

    // A piece made once and copied often. One that fits its block is copied as the whole block,
    // a move of fixed size (the output's room allows for it); a longer one as it is.
    template <std::size_t kBlock>
    class Piece {
    public:
        void Set(std::string_view bytes) {
            m_Size = bytes.size();
            if (m_Size <= kBlock) {
                std::memcpy(m_Block, bytes.data(), m_Size);
            } else {
                m_Long.assign(bytes.data(), bytes.size());
            }
        }
        // The room a copy takes in the output.
        std::size_t Room() const { return m_Size <= kBlock ? kBlock : m_Size; }
        char* Write(char* at) const {
            if (m_Size <= kBlock) {
                std::memcpy(at, m_Block, kBlock);
                return at + m_Size;
            }
            return TokenJson::Write(at, m_Long);
        }

    private:
        char m_Block[kBlock] = {};
        std::size_t m_Size = 0;
        std::string m_Long;
    };
    // The place, with the file's name: most names leave room.
    using Prefix = Piece<128>;
    // The kinds' names are short: every kind the parser reports fits.
    using Kind = Piece<96>;

    // ","token":"TOKEN_NUMVAR","token_value":24,"var_type":...,"var_type_value":0,"span":[
    // (its first byte closes the text before it)
    static void MakeKind(Kind& piece, C_Expr_Tokens token, C_Expr_TokensVarType varType) {
        cexpr_common::ByteBuffer kind;
        JsonWriter o(kind);
        o.Text("token", cexpr_names::TokenName(token)).Int("token_value", token);
        o.Text("var_type", cexpr_names::VarTypeName(varType)).Int("var_type_value", varType);
        o.Raw("span", "[");
        kind[0] = ','; // in place of the writer's opening brace
        piece.Set("\"" + kind.str());
    }

    PlaceFields m_Places;
    // ,"file":"...","line":N of the text
    cexpr_common::ByteBuffer m_Place;
    cexpr_common::ByteBuffer m_Made;
    Prefix m_Prefix;
    Kind m_Kinds[C_Expr_TokenValueCount * C_Expr_VarTypeCount];
    Kind m_Uncached;
};

class TokenPrinter {
public:
    explicit TokenPrinter(const OutputOptions& output) : m_Output(output) {}

    // The tokens of one text, then its record; a line of a file says where it stands.
    int Show(const Source& source, std::string_view text) {
        C_Expr_ReportCheck(text, m_Report, C_Expr_ReportTokens::Keep);
        const C_Expr_ParseReport& r = m_Report;
        Output& out = StandardOutput();
        cexpr_common::ByteBuffer& buffer = out.Buffer();
        if (m_Output.json) {
            m_Json.StartText(source);
        }
        cexpr_common::ByteBuffer place;
        if (!m_Output.json && source.IsLine()) {
            cexpr_common::AppendShownText(place, source.Location(0));
            place += ": ";
        }
        for (std::size_t i = 0; i < r.tokens.size(); ++i) {
            const C_Expr_ReportedToken& t = r.tokens[i];
            const std::string_view tokenText(text.data() + t.text.start,
                                             static_cast<std::size_t>(t.text.end - t.text.start));
            const bool ends = static_cast<long>(i) == r.endedAt;
            if (m_Output.json) {
                const std::size_t readable = text.size() - static_cast<std::size_t>(t.text.start);
                m_Json.Append(buffer, i, t, tokenText, readable, ends);
            } else {
                buffer += place.view();
                AppendQuoted(buffer, tokenText);
                buffer += ' ';
                buffer += cexpr_names::TokenName(t.token);
                buffer += ' ';
                buffer += cexpr_names::VarTypeName(t.varType);
                if (ends) {
                    buffer += "  (the expression is complete before this token)";
                }
                buffer += '\n';
            }
            out.Done();
        }
        if (m_Output.json) {
            m_Json.AppendRecord(buffer, r);
        } else {
            buffer += place.view();
            buffer += "record: code ";
            AppendInt(buffer, static_cast<int>(r.code));
            buffer += ' ';
            buffer += cexpr_names::CodeName(r.code);
            buffer += ", position ";
            AppendInt(buffer, r.position);
            buffer += ": ";
            buffer += cexpr_names::ReportMessage(r);
            buffer += '\n';
        }
        out.Done();
        return r.Ok() ? kExitOk : kExitTextError;
    }

private:
    const OutputOptions& m_Output;
    C_Expr_ParseReport m_Report;
    TokenJson m_Json;
};

} // namespace

int RunTokens(const Inputs& inputs, const OutputOptions& output) {
    if (inputs.Empty()) {
        WriteError("cexpr tokens: nothing to show: give texts, or -f FILE (- for standard "
                   "input)\n");
        return kExitUsage;
    }
    TokenPrinter printer(output);
    return ForEachInput("tokens", inputs, [&](const Source& source, std::string_view text) {
        return printer.Show(source, text);
    });
}

} // namespace cexpr_tool
