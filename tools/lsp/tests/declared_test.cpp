// A document against declarations: each line of the shared declarations table, in one document
// a set and mode, has the findings the declarations component gives its text, and keeps the bit
// that says it has any; documents checked again against other declarations, and after random
// edits, hold what a fresh document holds. Then the helpers the declarations files need: byte
// offsets placed in the client's lines and columns, edits of a file's plain text, file URIs.
//
// SPDX-License-Identifier: MIT
#include "document.h"
#include "plain_text.h"
#include "uri.h"

#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using cexpr_lsp::Declared;
using cexpr_lsp::Document;
using cexpr_lsp::Encoding;
using cexpr_lsp::Position;
namespace decl = cexpr_declarations;

// These tests hold a Document's findings against two references: what the declarations component
// reports for each line's text, and what a document newly built from the same content holds. Load
// turns JSON into declarations with a mode, Brief flattens findings into comparable text, and
// ExpectNativeFindings applies the first reference to every line. The table, a change of
// declarations and random edits drive that comparison. The remaining tests check offset placement,
// plain text edits and file URIs against a naive walk, a document's own edits and fixed tables.
Declared Load(const std::string& json, bool strict = false) {
    decl::LoadResult loaded = decl::FromJsonText(json, "test");
    EXPECT_TRUE(loaded.declarations) << json;
    return {loaded.declarations, strict};
}

// Puts every compared field into one string, so a difference in order, severity, code, span,
// replacement or message fails the comparison and is readable in the test's output.
std::string Brief(const std::vector<decl::Diagnostic>& findings) {
    std::string out;
    for (const decl::Diagnostic& d : findings) {
        out += std::string(decl::SeverityName(d.severity)) + " " + decl::CodeName(d.code) + " " +
               std::to_string(d.span.start) + "-" + std::to_string(d.span.end) + " " +
               d.replacement + " (" + d.message + "); ";
    }
    return out;
}

// What a document keeps of its lines against declarations is what the component finds in them.
void ExpectNativeFindings(const Document& document) {
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        const std::string line(document.Text(i));
        std::vector<decl::Diagnostic> native;
        // Without declarations, or on a skipped line, the expected list stays empty, so the
        // document must report nothing there.
        if (document.GetDeclared().declarations && !C_Expr_IsSkippedLine(line)) {
            native = decl::CheckText(line, *document.GetDeclared().declarations,
                                     document.GetDeclared().strict);
        }
        // The bit and the list are compared separately, so a bit left over from an earlier text or
        // set shows up even where the list is right.
        EXPECT_EQ(document.HasFindings(i), !native.empty()) << i << ": " << line;
        EXPECT_EQ(Brief(document.Findings(i)), Brief(native)) << i << ": " << line;
    }
}

// Splits on tabs and keeps empty fields: "a", two tabs and "b" give three fields. An empty line
// gives one empty field, so the first field can be read without a check.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // With no tab left the length is far larger than the rest of the line, and substr cuts it
        // to what remains.
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return out;
        }
        start = tab + 1;
    }
}

// Turns \x and two hex digits into one byte, and any other escaped character into itself without
// its backslash. A lone backslash at the end of the field is kept.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
        } else if (field[i + 1] == 'x' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            // Stops on the second hex digit; the loop's own step then moves past it.
            i += 3;
        } else {
            out += field[++i];
        }
    }
    return out;
}

TEST(Declared, EveryLineOfTheTableHasTheComponentsFindings) {
    std::ifstream in(CEXPR_DECLARATIONS_TABLE, std::ios::binary);
    ASSERT_TRUE(in) << CEXPR_DECLARATIONS_TABLE;
    std::map<std::string, std::string> sets;
    // The texts of each set and mode, one a line.
    std::map<std::pair<std::string, bool>, std::string> documents;
    // The whole table is read before any document is built, so a case may come before the set it
    // names.
    std::string line;
    std::size_t withFindings = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "declarations" && f.size() == 3) {
            sets[f[1]] = f[2];
        } else if (f[0] == "case" && f.size() >= 5) {
            const std::string text = Unescape(f[4]);
            if (text.find_first_of("\r\n") != std::string::npos) {
                continue; // a line break would make it two lines
            }
            // Cases with the same set and mode share a document, so each line is also checked
            // among its neighbours.
            documents[{f[2], f[3] == "strict"}] += text + "\n";
            // Fields after the fifth mark a case that expects findings. They are only counted
            // here; the expected findings themselves come from the component.
            withFindings += f.size() > 5 ? 1 : 0;
        }
    }
    // If the table's format changed and no record matched, the loop below would pass without
    // checking anything; this count prevents that.
    ASSERT_GT(withFindings, 20u);
    for (const auto& [key, text] : documents) {
        SCOPED_TRACE(key.first + (key.second ? " strict" : " lenient"));
        // Both encodings are held to the same expected text, so a finding's span must not depend
        // on how the client counts columns.
        for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
            const Document document(text, encoding, Load(sets.at(key.first), key.second));
            ExpectNativeFindings(document);
        }
    }
}

// The six lines mix a correct line, misspelt names, a comment, a line with tokens left over and
// two with unbalanced brackets, so a new set of declarations changes the findings of some lines
// and not of others.
TEST(Declared, OtherDeclarationsCheckEveryLineAgain) {
    const std::string text = "%%LVF_speed%% %%GT%% 3\n"
                             "%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%\n"
                             "# %%LVF_x%%\n"
                             "%%LBT_mode%% %%EQU%% %%auto%% 2 %%LVF_x%%\n"
                             "%%OBRA%% %%LVF_x%% %%GT%% 1\n"
                             "%%LBT_mode%% %%DIFF%% %%manual%% %%CBRA%%";
    const Declared first =
        Load(R"({"variables": {"LVF_speed": {}, "LBT_mode": {"values": ["auto", "manual"]}}})");
    // This set declares LVF_x but no longer LVF_speed, gives LBT_mode no values and is strict, so
    // names known to one set are unknown to the other.
    const Declared second = Load(R"({"variables": {"LVF_x": {}, "LBT_mode": {}}})", true);
    Document document(text, Encoding::Utf16, first);
    ExpectNativeFindings(document);
    EXPECT_TRUE(document.HasFindings(1));
    EXPECT_FALSE(document.HasFindings(3)); // the name read past the end is not checked
    EXPECT_TRUE(document.HasFindings(4));  // a line with a syntax error gets unknown names
    // Going through no declarations and back to the first set shows that the bits are cleared and
    // then set again, with no trace of the set before.
    for (const Declared& next : {second, Declared{}, first}) {
        document.SetDeclared(next);
        ExpectNativeFindings(document);
        const Document fresh(text, Encoding::Utf16, next);
        for (std::size_t i = 0; i < fresh.LineCount(); ++i) {
            EXPECT_EQ(document.HasFindings(i), fresh.HasFindings(i)) << i;
        }
    }
    // Without declarations nothing is checked; declaring nothing makes every name unknown.
    document.SetDeclared({});
    for (std::size_t i = 0; i < document.LineCount(); ++i) {
        EXPECT_FALSE(document.HasFindings(i)) << i;
    }
    // An empty set is still a set: checking is on, unlike with the default Declared above, whose
    // declarations are null.
    document.SetDeclared(Load(R"({"variables": {}})"));
    EXPECT_TRUE(document.HasFindings(0));
}

TEST(Declared, RandomEditsKeepTheFindingsOfAFreshDocument) {
    // The pieces are joined without separators, so a lone "%%" can shift how the following names
    // pair up, and an edit can split or join lines and turn text into a comment.
    const std::vector<std::string> pieces = {
        "\n",        "\r\n",      " ",         "1",         "%%EQU%%", "%%DIFF%%", "%%OBRA%%",
        "%%CBRA%%",  "%%LVF_a%%", "%%LVF_b%%", "%%LBT_m%%", "%%v%%",   "%%w%%",    "%%ADD%%",
        "%%GBT_m%%", "%%",        "# c",       "\xC3\xA9",  "2 3",     "%%AND%%",
    };
    // LVF_b and GBT_m are left undeclared and w is not among the values of LBT_m, so random lines
    // can have findings as well as be free of them.
    const Declared declared =
        Load(R"({"variables": {"LVF_a": {}, "LBT_m": {"values": ["v", "x"]}}})");
    // A fixed seed with plain remainders gives the same edits on every run, so a failing round can
    // be repeated.
    std::mt19937 random(11);
    const auto piece = [&] {
        std::string text;
        // From 0 to 5 pieces; with none, an edit only deletes or does nothing.
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        return text;
    };
    std::string start;
    for (int i = 0; i < 40; ++i) {
        start += piece();
    }
    Document document(start, Encoding::Utf16, declared);
    std::size_t seen = 0;
    for (int round = 0; round < 2000; ++round) {
        // The line may be one past the last and the column past the line's end, so positions the
        // document has to clamp are tried too.
        const auto at = [&] {
            return Position{static_cast<std::int64_t>(random() % (document.LineCount() + 1)),
                            static_cast<std::int64_t>(random() % 30)};
        };
        const Position a = at();
        // Mostly within a line, so that the document keeps lines of a few tokens.
        const Position b =
            random() % 2 == 0 ? a
            : random() % 8 != 0
                ? Position{a.line, a.character + static_cast<std::int64_t>(random() % 6)}
                : at();
        document.Edit(a, b, piece());
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << ::testing::PrintToString(document.Content()));
        const Document fresh(std::string(document.Content()), Encoding::Utf16, declared);
        // An assertion that stops the test, because each later round edits this same document and
        // would only repeat the first difference.
        ASSERT_EQ(document.LineCount(), fresh.LineCount());
        for (std::size_t i = 0; i < fresh.LineCount(); ++i) {
            ASSERT_EQ(document.HasFindings(i), fresh.HasFindings(i)) << i;
            seen += fresh.HasFindings(i) ? 1 : 0;
        }
    }
    // The rounds compare only the bits; the full findings are compared once, on the text that all
    // the edits have left.
    ExpectNativeFindings(document);
    // Shows that the comparisons above met many lines with findings, and did not merely agree that
    // there were none.
    EXPECT_GT(seen, 1000u);
}

// A line and column of each byte offset, found by walking the text byte by byte.
cexpr_lsp::LinePlace NaivePlace(const std::string& text, std::size_t offset, Encoding encoding) {
    cexpr_lsp::LinePlace place;
    std::size_t lineStart = 0;
    // An offset past the end is placed at the end of the text.
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset; ++i) {
        // The \r of a \r\n pair is not counted, so the pair makes one break, at its \n. A lone \r
        // is a break of its own.
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !crlf)) {
            ++place.line;
            lineStart = i + 1;
        }
    }
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd;
    cexpr_lsp::ColumnMap columns(std::string_view(text).substr(lineStart, lineEnd - lineStart),
                                 encoding);
    place.character = columns.Column(static_cast<int>(std::min(offset, lineEnd) - lineStart));
    return place;
}

TEST(Declared, OffsetsArePlacedInOnePassWhateverTheirOrder) {
    // The characters differ in bytes and columns: the four-byte one takes two UTF-16 units, the
    // two-byte one takes one, and \xFF is not valid UTF-8.
    const std::vector<std::string> pieces = {"a",        "\n",   "\r", "\r\n", "\xF0\x9F\x98\x80",
                                             "\xC3\xA9", "\xFF", "{"};
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0, n = static_cast<int>(random() % 40); i < n; ++i) {
            text += pieces[random() % pieces.size()];
        }
        std::vector<std::size_t> offsets;
        for (int i = 0; i < 12; ++i) {
            // Offsets come unsorted, may repeat, and reach two bytes past the end; the added 3
            // also keeps the divisor above zero for an empty text.
            offsets.push_back(random() % (text.size() + 3));
        }
        for (const Encoding encoding : {Encoding::Utf16, Encoding::Utf8}) {
            const std::vector<cexpr_lsp::LinePlace> places =
                cexpr_lsp::PlaceOffsets(text, encoding, offsets);
            // Each place must stand at the index of its offset, in the order asked for, so the
            // sizes are compared before indexing.
            ASSERT_EQ(places.size(), offsets.size());
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                const cexpr_lsp::LinePlace expected = NaivePlace(text, offsets[i], encoding);
                ASSERT_EQ(places[i].line, expected.line)
                    << ::testing::PrintToString(text) << " @" << offsets[i];
                ASSERT_EQ(places[i].character, expected.character)
                    << ::testing::PrintToString(text) << " @" << offsets[i];
            }
        }
    }
}

TEST(Declared, PlainTextEditsAsADocumentsDo) {
    const struct {
        const char* before;
        Position start;
        Position end;
        const char* insert;
        const char* after;
    } cases[] = {
        {"{\n}", {1, 0}, {1, 0}, "\"a\": 1\n", "{\n\"a\": 1\n}"},
        {"ab\r\ncd", {0, 5}, {1, 1}, "X", "abXd"},
        {"a\rb", {1, 0}, {1, 1}, "c", "a\rc"},
        {"ab", {0, 2}, {0, 1}, "", "a"},
        {"ab", {9, 0}, {9, 9}, "!", "ab!"},
        {"\xF0\x9F\x98\x80x", {0, 2}, {0, 3}, "y", "\xF0\x9F\x98\x80y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        cexpr_lsp::PlainText text(c.before, Encoding::Utf16);
        text.Edit(c.start, c.end, c.insert);
        EXPECT_EQ(text.Content(), c.after);
        // Against a document's edit of the same text.
        Document document(c.before, Encoding::Utf16);
        document.Edit(c.start, c.end, c.insert);
        // Both classes must match the same literal, so neither can drift from the other unnoticed.
        EXPECT_EQ(document.Content(), c.after);
    }
}

TEST(Declared, FileUrisAndTheirPaths) {
    // The scheme is matched in any case, localhost counts as no host, dot segments are resolved,
    // and the query and fragment are dropped. Another host or scheme, a broken escape, an encoded
    // zero byte and an empty path give no path.
    const struct {
        const char* uri;
        const char* path; // nullptr: no path
    } cases[] = {
        {"file:///home/a/cexpr.json", "/home/a/cexpr.json"},
        {"FILE://localhost/home/a", "/home/a"},
        {"file:///home/a%20b/%C3%A9.cexpr", "/home/a b/\xC3\xA9.cexpr"},
        {"file:///home/a/../b/./c", "/home/b/c"},
        {"file:///home/a/x.cexpr?query#fragment", "/home/a/x.cexpr"},
        {"file://server/share/a", nullptr},
        {"untitled:Untitled-1", nullptr},
        {"file:///a%2", nullptr},
        {"file:///a%zz", nullptr},
        {"file:///a%00b", nullptr},
        {"file:", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto path = cexpr_lsp::PathOfUri(c.uri);
        if (c.path == nullptr) {
            EXPECT_FALSE(path) << *path;
        } else {
            ASSERT_TRUE(path);
            EXPECT_EQ(path->string(), c.path);
            // The round trip compares paths and not URIs, because several spellings of a URI lead
            // to one path.
            EXPECT_EQ(cexpr_lsp::PathOfUri(cexpr_lsp::UriOfPath(*path)), path);
        }
    }
    // The percent sign itself is escaped, or decoding would read it as the start of an escape; the
    // slashes stay as separators.
    EXPECT_EQ(cexpr_lsp::UriOfPath("/a b/%/\xC3\xA9"), "file:///a%20b/%25/%C3%A9");
    EXPECT_TRUE(cexpr_lsp::IsInside("/w/a/b.cexpr", "/w/a"));
    EXPECT_TRUE(cexpr_lsp::IsInside("/w/a/b.cexpr", "/w/a/"));
    EXPECT_TRUE(cexpr_lsp::IsInside("/w/a", "/w/a"));
    // "/w/ab" begins with the characters of "/w/a" but is a different folder, so a plain prefix
    // comparison would be wrong here.
    EXPECT_FALSE(cexpr_lsp::IsInside("/w/ab/c", "/w/a"));
    EXPECT_FALSE(cexpr_lsp::IsInside("/w", "/w/a"));
}

} // namespace
