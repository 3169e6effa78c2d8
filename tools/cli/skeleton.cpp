// Gathering the variables and values of a corpus, and writing them as a declarations file.
//
// SPDX-License-Identifier: MIT
#include "skeleton.h"

#include "json.h"

#include "cexpr_declarations/check.h"
#include "common/utf8.h"

namespace cexpr_tool {

namespace {

// Steps over whole sequences, so a continuation byte is never taken for a start. A length of 0
// from Utf8SequenceLength is the sign of ill-formed bytes and must end the walk, since i would not
// advance. Empty input passes.
bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = cexpr_common::Utf8SequenceLength(bytes, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

void AppendJsonString(cexpr_common::ByteBuffer& out, std::string_view bytes) {
    // Room for the worst case, each byte growing to kJsonBytesPerByte, plus the two quotes; the
    // writes through `at` rely on it, and only Commit makes them part of the buffer.
    char* at = out.Reserve(kJsonBytesPerByte * bytes.size() + 2);
    *at++ = '"';
    // Not looked at afterwards: the names and values written here have already passed Writable.
    bool lossy = false;
    at = WriteJsonString(at, bytes, lossy);
    *at++ = '"';
    out.Commit(at);
}

// A variable token's full name: the word without its delimiters.
std::string_view FullName(std::string_view text, const C_Expr_ReportedToken& t) {
    // Cuts two bytes at each end: "%%LVF_a%%" with span [0, 9) gives [2, 7), "LVF_a".
    return C_Expr_ParseReport::Slice(text, {t.span.start + 2, t.span.end - 2});
}

} // namespace

bool DeclarationSkeleton::Writable(std::string_view bytes, std::vector<std::string>& left) {
    if (IsUtf8(bytes)) {
        return true;
    }
    std::string copy(bytes);
    // m_LeftOut lasts across texts and is shared by names and values, so the same bytes are
    // reported once per skeleton. The insert copies, which leaves `copy` whole for the move.
    if (m_LeftOut.insert(copy).second) {
        left.push_back(std::move(copy));
    }
    return false;
}

std::vector<std::string> DeclarationSkeleton::Add(const C_Expr_ParseReport& report,
                                                  std::string_view text) {
    std::vector<std::string> left;
    for (const C_Expr_ReportedVariable& v : report.variables) {
        const std::string_view name = C_Expr_ParseReport::Slice(text, v.name);
        if (m_Places.count(std::string(name)) != 0 || !Writable(name, left)) {
            continue;
        }
        // The size before push_back is the index the new variable gets. An index stays right when
        // the vector grows, where a pointer would not.
        m_Places.emplace(name, m_Variables.size());
        Variable added;
        added.name = name;
        m_Variables.push_back(std::move(added));
    }
    // Runs after all the variables of the text are placed, so a name not found here is one that
    // Writable refused.
    for (const cexpr_declarations::TextComparison& c :
         cexpr_declarations::TextComparisons(report)) {
        const auto place = m_Places.find(std::string(FullName(text, report.tokens[c.variable])));
        if (place == m_Places.end()) {
            continue; // a name left out
        }
        Variable& variable = m_Variables[place->second];
        const std::string_view value =
            C_Expr_ParseReport::Slice(text, report.tokens[c.literal].text);
        // `listed` answers whether a value is known, while `values` keeps the order of first use;
        // both must be added to together.
        if (variable.listed.count(std::string(value)) != 0 || !Writable(value, left)) {
            continue;
        }
        variable.listed.emplace(value);
        variable.values.emplace_back(value);
    }
    return left;
}

void DeclarationSkeleton::Write(cexpr_common::ByteBuffer& out) const {
    out += "{\n  \"variables\": {";
    for (std::size_t i = 0; i < m_Variables.size(); ++i) {
        const Variable& v = m_Variables[i];
        out += i == 0 ? "\n    " : ",\n    ";
        AppendJsonString(out, v.name);
        out += ": {\"doc\": \"\"";
        if (!v.values.empty()) {
            out += ", \"values\": [";
            for (std::size_t k = 0; k < v.values.size(); ++k) {
                if (k > 0) {
                    out += ", ";
                }
                AppendJsonString(out, v.values[k]);
            }
            out += ']';
        }
        out += '}';
    }
    // Without variables the brace closes on the same line, as "variables": {}.
    out += m_Variables.empty() ? "},\n" : "\n  },\n";
    out += "  \"strict\": false\n}\n";
}

} // namespace cexpr_tool
