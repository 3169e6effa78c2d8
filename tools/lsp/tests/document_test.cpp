// Edits of a document: the text after an edit, which lines are checked again, lines ended by
// LF, CRLF or a lone CR (and edits that join or split a CR and an LF), and seeded random edits
// against a document made afresh from the resulting text.
//
// SPDX-License-Identifier: MIT
#include "document.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using cexpr_lsp::Document;
using cexpr_lsp::Encoding;
using cexpr_lsp::LineState;
using cexpr_lsp::Position;

std::string Text(const Document& document) {
    return std::string(document.Content());
}

std::vector<std::string> LineTexts(const Document& document) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        lines.emplace_back(document.Text(i));
    }
    return lines;
}

// The names a line uses, in its order, each with where its token starts.
std::vector<std::string> Names(const Document& document, std::size_t line) {
    std::vector<std::string> names;
    // A use holds an id into Variables(). The id is turned into a name here, so an edited document
    // and a fresh one need not number their variables alike to compare equal.
    for (const Document::Use& use : document.VariablesOf(line)) {
        names.push_back(document.Variables()[use.id].name + "@" + std::to_string(use.start));
    }
    return names;
}

// Everything a document keeps of its lines equals what a document made from its text keeps.
void ExpectAsIfFresh(const Document& document) {
    const Document fresh(std::string(document.Content()), document.GetEncoding());
    // The loops below index both documents by the fresh one's line count, so a mismatch ends this
    // function here. That returns to the caller and does not end the test, which is why the random
    // test asks HasFailure() afterwards.
    ASSERT_EQ(LineTexts(document), LineTexts(fresh));
    std::map<std::string, std::uint32_t> uses;
    for (std::size_t i = 0; i < fresh.LineCount(); ++i) {
        const cexpr_lsp::LineCheck a = document.Check(i);
        const cexpr_lsp::LineCheck b = fresh.Check(i);
        EXPECT_EQ(a.state, b.state) << i;
        EXPECT_EQ(a.code, b.code) << i;
        EXPECT_EQ(a.detail, b.detail) << i;
        EXPECT_EQ(a.span.start, b.span.start) << i;
        EXPECT_EQ(a.span.end, b.span.end) << i;
        EXPECT_EQ(Names(document, i), Names(fresh, i)) << i;
        for (const Document::Use& use : document.VariablesOf(i)) {
            ++uses[document.Variables()[use.id].name];
        }
    }
    // Every name is counted once for each line that uses it.
    for (const auto& [name, count] : uses) {
        bool found = false;
        // Variables() is indexed by id, so finding a name takes a scan. Entries with no uses left
        // are passed over. If two live entries shared a name, each would be compared with the full
        // count: 3 uses split as 2 and 1 would fail both times.
        for (std::uint32_t id = 0; id < document.Variables().Size(); ++id) {
            if (document.Variables()[id].uses > 0 && document.Variables()[id].name == name) {
                EXPECT_EQ(document.Variables()[id].uses, count) << name;
                found = true;
            }
        }
        EXPECT_TRUE(found) << name;
    }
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
        // CheckedLines() is a running total that already includes the lines checked on opening, so
        // the edit's share is the difference.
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

TEST(Document, LinesEndAtLfCrlfAndALoneCr) {
    // A text has one line more than it has line ends, so the empty text is one empty line.
    // "\r\r\n\n" reads as CR, CRLF, LF: three ends, four empty lines.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\r", {"a", ""}},
        {"a\rb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\r\n", {"", ""}},
        {"\r\r\n\n", {"", "", "", ""}},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LineTexts(Document(text, Encoding::Utf16)), lines);
    }
    // The error of the second line lies there, not after a CR on the first.
    const Document document("1 %%ADD%% 2\r%%x", Encoding::Utf16);
    ASSERT_EQ(document.LineCount(), 2u);
    EXPECT_EQ(document.State(0), LineState::Ok);
    EXPECT_EQ(document.Check(1).span.start, 0);
    EXPECT_EQ(document.Check(1).span.end, 3);
}

TEST(Document, EditsJoinAndSplitCrLfPairs) {
    struct Case {
        const char* name;
        std::string before;
        Position start;
        Position end;
        std::string insert;
        std::vector<std::string> lines;
    };
    // In the first case "a\rX\nb" has three lines; with the X gone, CR and LF meet and make one
    // end, which leaves "a" and "b". An LF put after the first CR of "a\r\rb" pairs with that one,
    // and the second CR still ends an empty line.
    const std::vector<Case> cases = {
        {"a deletion brings a CR and an LF together", "a\rX\nb", {1, 0}, {1, 1}, "", {"a", "b"}},
        {"an LF after a lone CR", "a\rb", {1, 0}, {1, 0}, "\n", {"a", "b"}},
        {"a CR before an LF", "a\nb", {0, 1}, {0, 1}, "\r", {"a", "b"}},
        {"an LF that starts a line's new text", "a\rb", {1, 0}, {1, 1}, "\nc", {"a", "c"}},
        {"a CR that ends the text before an LF", "a\nb", {0, 0}, {0, 1}, "x\r", {"x", "b"}},
        {"the pair split by what replaces it", "a\r\nb", {0, 1}, {1, 0}, "\rX\n", {"a", "X", "b"}},
        {"the pair replaced by a lone CR", "a\r\nb", {0, 1}, {1, 0}, "\r", {"a", "b"}},
        {"a CR after the pair", "a\r\nb", {1, 0}, {1, 0}, "\r", {"a", "", "b"}},
        {"an empty line of a lone CR", "a\r\rb", {1, 0}, {1, 0}, "\n", {"a", "", "b"}},
        {"a CR at the end", "a", {0, 1}, {0, 1}, "\r", {"a", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document(c.before, Encoding::Utf16);
        // Affected() is asked before the edit, since it speaks of the old lines; Edit() returns
        // the range of lines that took their place.
        const Document::LineRange affected = document.Affected(c.start, c.end);
        const Document::LineRange made = document.Edit(c.start, c.end, c.insert);
        EXPECT_EQ(LineTexts(document), c.lines);
        // Lines outside both ranges are neither made nor lost, so the two differences must agree.
        // `document` has changed by now, so the old line count comes from a document built again
        // from the old text.
        EXPECT_EQ(document.LineCount() - made.count,
                  Document(c.before, Encoding::Utf16).LineCount() - affected.count);
        ExpectAsIfFresh(document);
    }
}

TEST(Document, RandomEditsKeepWhatAFreshDocumentWouldHold) {
    const std::vector<std::string> pieces = {
        "\n",        "\r",        "\r\n",  " ",  "1",   "%%ADD%%",  "%%OBRA%%",         "%%CBRA%%",
        "%%LVF_a%%", "%%LBT_b%%", "%%x%%", "%%", "# c", "\xC3\xA9", "\xF0\x9F\x98\x80", "2 3",
        "\t",
    };
    // A fixed seed gives the same edits on each run, so a failing round can be repeated. The
    // generator is shared by both encodings, so the UTF-8 pass goes on with different numbers.
    std::mt19937 random(7);
    const auto piece = [&] {
        std::string text;
        const int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        return text;
    };
    for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
        std::string start;
        for (int i = 0; i < 30; ++i) {
            start += piece();
        }
        Document document(start, encoding);
        for (int round = 0; round < 3000; ++round) {
            const std::vector<std::string> before = LineTexts(document);
            const auto at = [&] {
                // Lines reach two past the last one and columns go up to 11, which can lie beyond
                // a line's end, so clamping is tried too.
                return Position{static_cast<std::int64_t>(random() % (before.size() + 2)),
                                static_cast<std::int64_t>(random() % 12)};
            };
            // Some edits replace the whole text, as a paste over everything does.
            const bool whole = random() % 50 == 0;
            const Position a = whole ? Position{0, 0} : at();
            // For a whole replacement the end is the start of the line after the last, which
            // clamps to the end of the text. Otherwise about a third of the edits have equal ends
            // and just insert, and a separately drawn `b` may lie before `a`.
            const Position b = whole ? Position{static_cast<std::int64_t>(before.size()), 0}
                               : random() % 3 == 0 ? a
                                                   : at();
            const std::string insert = piece();
            const std::string was(document.Content());
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << ": " << ::testing::PrintToString(was) << ", "
                         << a.line << ":" << a.character << " to " << b.line << ":" << b.character
                         << " becomes " << ::testing::PrintToString(insert));
            const Document::LineRange affected = document.Affected(a, b);
            const Document::LineRange made = random() % 2 == 0
                                                 ? document.Edit(a, b, insert)
                                                 : document.Edit(a, b, std::string(insert));
            // Lines outside the edit's are the lines that were there.
            const std::vector<std::string> after = LineTexts(document);
            ASSERT_EQ(after.size() - made.count, before.size() - affected.count);
            ASSERT_EQ(made.first, affected.first);
            for (std::size_t i = 0; i < made.first; ++i) {
                ASSERT_EQ(after[i], before[i]) << round;
            }
            for (std::size_t i = 0; i < after.size() - made.first - made.count; ++i) {
                ASSERT_EQ(after[after.size() - 1 - i], before[before.size() - 1 - i]) << round;
            }
            ExpectAsIfFresh(document);
            // Stops at the first bad round; later ones would edit a document that is already wrong
            // and bury the cause.
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST(Document, EditColumnsCountUtf16Units) {
    // "😀" is two UTF-16 units and four bytes: column 3 lies after the astral character.
    Document document("%%\xF0\x9F\x98\x80%%", Encoding::Utf16);
    // Two units for "%%" and two for the pair make column 4, which is byte 6. Taken as a byte
    // offset, 4 would fall inside the character.
    document.Edit({0, 4}, {0, 4}, "x");
    EXPECT_EQ(document.Text(0), "%%\xF0\x9F\x98\x80x%%");
}

TEST(Document, LinesAreCheckedAsFilesAre) {
    const Document document("# note\n\n   \n%%OBRA%% 1\r\n1 2\n1\n \t# indented note",
                            Encoding::Utf8);
    // One entry per line: a comment, an empty line and a blank one are skipped; "%%OBRA%% 1" is an
    // error; "1 2" ends early after a complete "1"; white space before "#" still leaves a comment.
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
