// Reading expressions files with the tool's line reader, so that their lines are those `cexpr
// check` reads (a CR before the LF is not part of a line).
//
// SPDX-License-Identifier: MIT
#include "case_text.h"

#include "line_reader.h"

#include "report/lines.h"

#include <filesystem>
#include <utility>

namespace cexpr_tool {

// The read flag is set only once the end is reached. After an error in the middle, the lines read
// so far stay in the result, but Of looks at the flag first and reports the error instead.
CaseTexts::FileLines CaseTexts::Read(const std::string& path) {
    FileLines out;
    LineReader reader(path);
    if (!reader.IsOpen()) {
        out.error = "cannot open " + path + ": " + reader.Error();
        return out;
    }
    std::string_view line;
    for (;;) {
        const LineReader::Result result = reader.Next(line);
        if (result == LineReader::Result::End) {
            break;
        }
        if (result != LineReader::Result::Line) {
            out.error =
                "cannot read " + path + (reader.Error().empty() ? "" : ": " + reader.Error());
            return out;
        }
        out.lines.emplace_back(line);
    }
    out.read = true;
    return out;
}

std::string CaseTexts::FileOf(const std::string& casesFile, const TestCase& c) {
    std::filesystem::path path(c.file);
    if (path.is_relative()) {
        path = std::filesystem::path(casesFile).parent_path() / path;
    }
    return path.lexically_normal().string();
}

CaseText CaseTexts::Of(const std::string& casesFile, const TestCase& c) {
    CaseText out;
    if (c.file.empty()) {
        out.text = c.expression;
        out.label = casesFile + ":" + std::to_string(c.place.line);
        return out;
    }
    out.file = FileOf(casesFile, c);
    // Held lines are asked for at each call and win over the disk.
    const LineSource* lines = m_Held ? m_Held(out.file) : nullptr;
    if (lines == nullptr) {
        auto found = m_Files.find(out.file);
        if (found == m_Files.end()) {
            // A failed read is kept as well, so later cases get the same error without another
            // try.
            found = m_Files.emplace(out.file, Read(out.file)).first;
        }
        if (!found->second.read) {
            out.problem = found->second.error;
            return out;
        }
        lines = &found->second;
    }
    const auto line = static_cast<std::size_t>(c.line);
    if (line > lines->LineCount()) {
        out.problem = out.file + " has " + std::to_string(lines->LineCount()) + " lines, no line " +
                      std::to_string(c.line);
    } else if (C_Expr_IsSkippedLine(lines->Line(line - 1))) {
        out.problem = "line " + std::to_string(c.line) + " of " + out.file +
                      " is blank or a comment, not an expression";
    } else {
        out.text = lines->Line(line - 1);
        out.label = out.file + ":" + std::to_string(c.line);
    }
    return out;
}

} // namespace cexpr_tool
