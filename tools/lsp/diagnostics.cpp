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

Json Diagnostics(const Document& document) {
    Json diagnostics = Json::array();
    const std::vector<Line>& lines = document.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineCheck& check = lines[i].check;
        if (check.state != LineState::Error && check.state != LineState::EndedEarly) {
            continue;
        }
        const std::string_view text = Expression(lines[i].text);
        if (check.state == LineState::Error) {
            diagnostics.push_back({{"range", MakeRange(i, text, check.span.start, check.span.end,
                                                       document.GetEncoding())},
                                   {"severity", kSeverityError},
                                   {"code", cexpr_names::CodeName(check.code)},
                                   {"source", "cexpr"},
                                   {"message", cexpr_names::ReportMessage(MessageReport(check))}});
            continue;
        }
        diagnostics.push_back({{"range", MakeRange(i, text, check.span.start, check.span.end,
                                                   document.GetEncoding())},
                               {"severity", kSeverityWarning},
                               {"source", "cexpr"},
                               {"message", cexpr_names::kEndedEarlyMessage}});
        const int restEnd = static_cast<int>(text.find_last_not_of(' ') + 1);
        diagnostics.push_back(
            {{"range", MakeRange(i, text, check.span.start, restEnd, document.GetEncoding())},
             {"severity", kSeverityHint},
             {"tags", {kTagUnnecessary}},
             {"source", "cexpr"},
             {"message", kUnreadMessage}});
    }
    return diagnostics;
}

} // namespace cexpr_lsp
