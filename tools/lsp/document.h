// An open document: its text, where each line starts, and each line's check, kept compact so
// that a document costs little more than its text: a record of twelve bytes a line, and eight
// bytes for a line's error span and for each variable it uses. Edits splice the text and
// check again only the lines they touch. Against declarations, a line keeps one bit: whether
// the declarations component finds anything on it; the findings themselves are made again from
// the line when they are asked for, so that a document of many findings holds none of them.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_DOCUMENT_H
#define CEXPR_LSP_DOCUMENT_H

#include "line_check.h"
#include "positions.h"
#include "variable_table.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cexpr_lsp {

class Document {
public:
    // A variable's use on a line: its number in Variables() and where its name (the content of
    // its first token on the line) starts.
    struct Use {
        std::uint32_t id;
        std::uint32_t start;
    };
    struct Uses {
        const Use* begin() const { return first; }
        const Use* end() const { return last; }
        const Use* first;
        const Use* last;
    };
    // Lines [first, first + count).
    struct LineRange {
        std::size_t first;
        std::size_t count;
    };

    // The longest text a document holds: the library checks no longer line.
    static constexpr std::size_t kMaxSize = INT_MAX;

    // Takes the text; throws std::length_error past kMaxSize.
    Document(std::string text, Encoding encoding, Declared declared = {});

    // Replaces the whole text.
    void Replace(std::string text);
    // The lines that an edit between the two positions replaces.
    LineRange Affected(Position start, Position end) const;
    // Replaces the text between two positions (in either order), clamped to the document: a
    // character past the end of a line stands for its end, a line past the last for the
    // document's end. Returns the lines that now stand where Affected(start, end) stood. Throws
    // std::length_error when the text would pass kMaxSize (the document is then unchanged),
    // std::bad_alloc (the document must then be dropped).
    // An edit of the whole text takes `text` as Replace does, so that the old and the new
    // document are not held at once.
    LineRange Edit(Position start, Position end, std::string text);

    // Checks every line against other declarations (or none).
    void SetDeclared(Declared declared);
    const Declared& GetDeclared() const { return m_Declared; }

    std::size_t LineCount() const { return m_Lines.size(); }
    // A line's text, without its line break.
    std::string_view Text(std::size_t line) const;
    LineState State(std::size_t line) const { return FlagState(m_Lines[line].flags); }
    LineCheck Check(std::size_t line) const;
    Uses VariablesOf(std::size_t line) const;
    // Whether the declarations component finds anything on the line, and what.
    bool HasFindings(std::size_t line) const { return (m_Lines[line].flags & kFindings) != 0; }
    std::vector<cexpr_declarations::Diagnostic> Findings(std::size_t line) const;
    const VariableTable& Variables() const { return m_Variables; }
    Encoding GetEncoding() const { return m_Encoding; }
    // The whole text, line breaks included.
    std::string_view Content() const { return m_Text; }
    // Lines checked since the document was made: what the edits cost.
    std::size_t CheckedLines() const { return m_CheckedLines; }

private:
    struct LineRecord {
        std::uint32_t start;
        // The line's items: its span first when it has an error or ended early, then its uses.
        std::uint32_t firstItem;
        // The state, code and message detail, and kFindings.
        std::uint8_t flags;
    };
    static constexpr std::uint8_t kFindings = 0x80;
    // A line's items are uses, its span among them stored in the same shape: {start, end}.
    using Item = Use;
    static LineState FlagState(std::uint8_t flags) { return static_cast<LineState>(flags & 3); }
    static bool HasSpan(std::uint8_t flags) {
        return FlagState(flags) == LineState::Error || FlagState(flags) == LineState::EndedEarly;
    }

    // Where line `line` ends, its break included.
    std::size_t EndOf(std::size_t line) const;
    std::size_t ItemsEnd(std::size_t line) const;
    // The line and the offset in the text of a client's position.
    std::pair<std::size_t, std::size_t> Locate(Position position) const;
    // The first line an edit from `offset` (on `line`) changes: a line that ends with a lone CR
    // joins the next when an edit puts an LF at the start of it.
    std::size_t FirstChanged(std::size_t line, std::size_t offset) const;
    // Checks the lines that start in [begin, end), and at `end` itself when they are the last
    // lines of the text, appending their records and items.
    void AddLines(std::size_t begin, std::size_t end, bool last, std::vector<LineRecord>& lines,
                  std::vector<Item>& items);
    // Counts the variables of lines [firstLine, lastLine] as no longer used there.
    void ReleaseUses(std::size_t firstLine, std::size_t lastLine);
    // Whether the declarations component finds anything on a line of that state and uses: a
    // line with an unknown name always has a finding there, and only a line with a name that
    // has values is checked, from `report` when it holds the line's tokens.
    bool FindsAnything(std::string_view line, LineState state, const Item* first, const Item* last,
                       const C_Expr_ParseReport* report);
    VariableTable::Mark MarkOf(std::uint32_t id);

    std::string m_Text;
    std::vector<LineRecord> m_Lines;
    std::vector<Item> m_Items;
    VariableTable m_Variables;
    Encoding m_Encoding;
    std::size_t m_CheckedLines = 0;
    C_Expr_ParseReport m_Scratch;
    Declared m_Declared;
    // For the check against the declarations, which needs every token.
    mutable C_Expr_ParseReport m_TokenScratch;
};

} // namespace cexpr_lsp

#endif
