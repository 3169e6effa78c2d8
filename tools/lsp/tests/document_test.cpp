// Edits of a document: the text after an edit, and which lines are checked again.
//
// SPDX-License-Identifier: MIT
#include "document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cexpr_lsp::Document;
using cexpr_lsp::Encoding;
using cexpr_lsp::LineState;
using cexpr_lsp::Position;

std::string Text(const Document& document) {
    return std::string(document.Content());
}

struct EditCase {
    const char* name;
    std::string before;
    Position start;
    Position end;
    std::string insert;
    std::string after;
    std::size_t checked; // lines checked by the edit
};

TEST(Document, EditsSpliceAndCheckOnlyTheirLines) {
    const std::vector<EditCase> cases = {
        {"inside a line",
         "1\n%%OBRA%% 1\n2",
         {1, 10},
         {1, 10},
         " %%CBRA%%",
         "1\n%%OBRA%% 1 %%CBRA%%\n2",
         1},
        {"split a line", "1 %%ADD%% 2\n3", {0, 1}, {0, 1}, "\n", "1\n %%ADD%% 2\n3", 2},
        {"join two lines", "1\n2\n3", {0, 1}, {1, 0}, "", "12\n3", 1},
        {"replace across three lines", "a\nb\nc\nd", {0, 1}, {2, 0}, "x\ny", "ax\nyc\nd", 2},
        {"past the end of a line", "1\r\n2", {0, 50}, {0, 60}, " 3", "1 3\r\n2", 1},
        {"past the last line", "1\n2", {7, 0}, {9, 9}, "\n3", "1\n2\n3", 2},
        {"start after end", "12\n3", {0, 2}, {0, 1}, "", "1\n3", 1},
        {"empty document", "", {0, 0}, {0, 0}, "1\n\n2", "1\n\n2", 3},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document document(c.before, Encoding::Utf16);
        const std::size_t opened = document.CheckedLines();
        document.Edit(c.start, c.end, c.insert);
        EXPECT_EQ(Text(document), c.after);
        EXPECT_EQ(document.CheckedLines() - opened, c.checked);
        // Every line's result is that of checking it afresh.
        const Document fresh(c.after, Encoding::Utf16);
        ASSERT_EQ(fresh.LineCount(), document.LineCount());
        for (std::size_t i = 0; i < fresh.LineCount(); ++i) {
            EXPECT_EQ(document.Check(i).state, fresh.Check(i).state) << i;
            EXPECT_EQ(document.Check(i).code, fresh.Check(i).code) << i;
        }
    }
}

TEST(Document, EditColumnsCountUtf16Units) {
    // "😀" is two UTF-16 units and four bytes: column 3 lies after the astral character.
    Document document("%%\xF0\x9F\x98\x80%%", Encoding::Utf16);
    document.Edit({0, 4}, {0, 4}, "x");
    EXPECT_EQ(document.Text(0), "%%\xF0\x9F\x98\x80x%%");
}

TEST(Document, LinesAreCheckedAsFilesAre) {
    const Document document("# note\n\n   \n%%OBRA%% 1\r\n1 2\n1\n \t# indented note",
                            Encoding::Utf8);
    const LineState expected[] = {LineState::Skipped, LineState::Skipped,    LineState::Skipped,
                                  LineState::Error,   LineState::EndedEarly, LineState::Ok,
                                  LineState::Skipped};
    ASSERT_EQ(document.LineCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(document.State(i), expected[i]) << i;
    }
    // The CR is not part of the expression: the error lies at the end, before it.
    EXPECT_EQ(document.Check(3).span.start, 10);
    EXPECT_EQ(document.Check(3).detail, C_Expr_MessageDetail::AtEnd);
}

} // namespace
