// Where a case's expression is: its own text in the cases file, or a line of an expressions file
// (its path relative to the cases file), each file read once however many cases name it. The
// lines of a file may be held elsewhere than on the disk: the language server runs cases against
// the text the editor holds. A case whose file or line is not there gets the problem `cexpr test`
// reports for it.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_CASE_TEXT_H
#define CEXPR_CLI_CASE_TEXT_H

#include "cases_file.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_tool {

// The lines of an expressions file, without their line ends.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual std::size_t LineCount() const = 0;
    virtual std::string_view Line(std::size_t line) const = 0;
};

struct CaseText {
    // The expression, valid while the CaseTexts and the case (or the held lines) are.
    std::string_view text;
    // "FILE:LINE" of the expressions file, or of the case in the cases file.
    std::string label;
    // Why it cannot be run; the other fields are then unset but `file`.
    std::string problem;
    // The expressions file, its path joined to the cases file's folder and made normal; empty
    // for an expression of the cases file.
    std::string file;
};

class CaseTexts {
public:
    // The lines held for a file (named as CaseText::file names it), or nullptr: read the disk.
    using Held = std::function<const LineSource*(const std::string& path)>;

    explicit CaseTexts(Held held = {}) : m_Held(std::move(held)) {}

    CaseText Of(const std::string& casesFile, const TestCase& c);
    // The expressions file a case names, as CaseText::file names it (the case names one).
    static std::string FileOf(const std::string& casesFile, const TestCase& c);

private:
    struct FileLines : LineSource {
        bool read = false;
        std::string error;
        std::vector<std::string> lines;
        std::size_t LineCount() const override { return lines.size(); }
        std::string_view Line(std::size_t line) const override { return lines[line]; }
    };
    static FileLines Read(const std::string& path);

    Held m_Held;
    std::map<std::string, FileLines> m_Files;
};

} // namespace cexpr_tool

#endif
