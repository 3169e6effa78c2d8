// JUnit XML, the report format CI systems read: one <testsuite> per cases file, one <testcase>
// per case, with <failure> for a case whose result is not the expected one and <error> for one
// that could not be run (or a file that could not be read). Everything written is escaped for
// XML 1.0: markup characters as entities, and every byte that is not part of well-formed UTF-8
// or is a character XML does not allow (control characters but tab and line ends, U+FFFE, U+FFFF)
// as the four characters \xNN (as the tool shows such bytes on a terminal), so the document is
// valid whatever bytes the expressions hold.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_CLI_JUNIT_H
#define CEXPR_CLI_JUNIT_H

#include "common/byte_buffer.h"

#include <string>
#include <string_view>
#include <vector>

namespace cexpr_tool {

struct JUnitCase {
    std::string name;
    std::string classname;
    enum class Status { Passed, Failed, Error } status = Status::Passed;
    // For a failure or an error: a one-line message, and the details (the explanation).
    std::string message;
    std::string details;
};

struct JUnitSuite {
    std::string name;
    std::vector<JUnitCase> cases;
    // Written as the suite's <system-out> when not empty: the coverage report.
    std::string output;
};

// Appends the bytes as XML character data, or as an attribute value (where line ends and tabs are
// written as character references, which a reader would otherwise turn into blanks).
void AppendXmlText(cexpr_common::ByteBuffer& out, std::string_view bytes, bool attribute = false);

void AppendJUnit(cexpr_common::ByteBuffer& out, const std::vector<JUnitSuite>& suites);

} // namespace cexpr_tool

#endif
