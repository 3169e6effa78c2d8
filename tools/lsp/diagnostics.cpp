// Diagnostics of a document from its lines' checks: an error on the offending token (an empty
// range where the error lies at the end), or for an expression complete before its line ends a
// warning on the token where it ended and the unread rest marked unnecessary.
//
// SPDX-License-Identifier: MIT
#include "lsp_features.h"

#include "report/names.h"

namespace cexpr_lsp {

namespace {

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityHint = 4;
constexpr int kTagUnnecessary = 1;

const char* const kUnreadMessage = "not read: this text is not part of the expression";

} // namespace

namespace {

// The diagnostics of one line, as if it were line 0.
Json LineDiagnostics(const Line& line, Encoding encoding) {
    const LineCheck& check = line.check;
    const std::string_view text = C_Expr_LineExpression(line.text);
    Json diagnostics = Json::array();
    if (check.state == LineState::Error) {
        diagnostics.push_back(
            {{"range", MakeRange(0, text, check.span.start, check.span.end, encoding)},
             {"severity", kSeverityError},
             {"code", cexpr_names::CodeName(check.code)},
             {"source", "cexpr"},
             {"message", cexpr_names::Message(check.code, check.detail)}});
    } else if (check.state == LineState::EndedEarly) {
        diagnostics.push_back(
            {{"range", MakeRange(0, text, check.span.start, check.span.end, encoding)},
             {"severity", kSeverityWarning},
             {"source", "cexpr"},
             {"message", cexpr_names::kEndedEarlyMessage}});
        const int restEnd = static_cast<int>(text.find_last_not_of(' ') + 1);
        diagnostics.push_back({{"range", MakeRange(0, text, check.span.start, restEnd, encoding)},
                               {"severity", kSeverityHint},
                               {"tags", {kTagUnnecessary}},
                               {"source", "cexpr"},
                               {"message", kUnreadMessage}});
    }
    return diagnostics;
}

// Quotes inside JSON strings are escaped, so this text only ever stands for a position's key.
const std::string_view kLineZero = "\"line\":0";

void AppendWithLine(std::string& out, std::string_view cached, std::size_t line) {
    const std::string number = std::to_string(line);
    std::size_t from = 0;
    for (std::size_t at; (at = cached.find(kLineZero, from)) != std::string_view::npos;) {
        out.append(cached.data() + from, at + kLineZero.size() - 1 - from);
        out += number;
        from = at + kLineZero.size();
    }
    out.append(cached.data() + from, cached.size() - from);
}

} // namespace

std::string Diagnostics(const Document& document) {
    std::string out = "[";
    const std::vector<Line>& lines = document.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.check.state != LineState::Error && line.check.state != LineState::EndedEarly) {
            continue;
        }
        if (line.diagnostics.empty()) {
            const std::string array = Dump(LineDiagnostics(line, document.GetEncoding()));
            // Without its brackets, to be joined with the other lines'.
            line.diagnostics = array.substr(1, array.size() - 2);
        }
        if (out.size() > 1) {
            out += ',';
        }
        AppendWithLine(out, line.diagnostics, i);
    }
    out += ']';
    return out;
}

} // namespace cexpr_lsp
