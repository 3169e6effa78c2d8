// Escaping for JUnit XML: every byte string becomes text that an XML 1.0 reader accepts, and
// the characters it may hold pass through.
//
// SPDX-License-Identifier: MIT
#include "junit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs byte strings through the XML escaper and a small made-up suite through the JUnit writer,
// and compares the text that comes out. The first test escapes each string twice, as element
// content and as an attribute value. The second looks for fragments of the report, so it does not
// fix what stands between the elements.
std::string Escaped(std::string_view bytes, bool attribute) {
    cexpr_common::ByteBuffer out;
    cexpr_tool::AppendXmlText(out, bytes, attribute);
    return out.str();
}

TEST(JUnit, EscapesMarkupAndEveryByteXmlCannotHold) {
    // The two forms differ only in the LF and tab row: an XML reader turns these into spaces
    // inside an attribute, so they are written as references there. CR is a reference in both,
    // since a reader would turn it into LF. The row with the NUL gives its length, 13, because a
    // plain literal would end at the NUL.
    const struct {
        std::string bytes;
        const char* content;
        const char* attribute;
    } table[] = {
        {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;", "a&lt;b&gt;&amp;&quot;&apos;"},
        {"line\nnext\ttab\rcr", "line\nnext\ttab&#13;cr", "line&#10;next&#9;tab&#13;cr"},
        {std::string("nul\0bell\x07"
                     "esc\x1b",
                     13),
         "nul\\x00bell\\x07esc\\x1B", "nul\\x00bell\\x07esc\\x1B"},
        // Not UTF-8: a stray continuation byte, a truncated sequence, an overlong one, a
        // surrogate, past U+10FFFF.
        {"\x80 \xc3 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
         "\\x80 \\xC3 \\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80",
         "\\x80 \\xC3 \\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
        // UTF-8 of characters XML does not allow, and of ones it does.
        {"\xef\xbf\xbe\xef\xbf\xbf", "\\xEF\\xBF\\xBE\\xEF\\xBF\\xBF",
         "\\xEF\\xBF\\xBE\\xEF\\xBF\\xBF"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd"},
        {"\x7f", "\x7f", "\x7f"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Escaped(row.bytes, false), row.content);
        EXPECT_EQ(Escaped(row.bytes, true), row.attribute);
    }
}

TEST(JUnit, CountsAndElements) {
    // One case of each status, so the totals must come out as three tests, one failure and one
    // error, a failed case not counting as an error too.
    std::vector<cexpr_tool::JUnitSuite> suites(1);
    suites[0].name = "a.json";
    suites[0].cases.push_back({"ok", "a.json", cexpr_tool::JUnitCase::Status::Passed, "", ""});
    suites[0].cases.push_back(
        {"bad", "a.json", cexpr_tool::JUnitCase::Status::Failed, "expected 1", "details"});
    suites[0].cases.push_back(
        {"case 3", "a.json", cexpr_tool::JUnitCase::Status::Error, "no \"expect\"", ""});
    suites[0].output = "coverage";
    cexpr_common::ByteBuffer out;
    cexpr_tool::AppendJUnit(out, suites);
    const std::string xml = out.str();
    EXPECT_NE(xml.find("<testsuites name=\"cexpr test\" tests=\"3\" failures=\"1\" errors=\"1\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<testsuite name=\"a.json\" tests=\"3\" failures=\"1\" errors=\"1\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<testcase name=\"ok\" classname=\"a.json\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"expected 1\">details</failure>"), std::string::npos);
    // Quotes in a message are escaped, and empty details still give an opening and a closing tag.
    EXPECT_NE(xml.find("<error message=\"no &quot;expect&quot;\"></error>"), std::string::npos);
    EXPECT_NE(xml.find("<system-out>coverage</system-out>"), std::string::npos);
}

} // namespace
