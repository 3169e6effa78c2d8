// An open document: its lines, each with the result of its last check, and the edits the client
// sends, applied line by line so that an edit re-checks only the lines it touches.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_DOCUMENT_H
#define CEXPR_LSP_DOCUMENT_H

#include "line_check.h"
#include "positions.h"

#include <string>
#include <string_view>
#include <vector>

namespace cexpr_lsp {

struct Line {
    std::string text; // without its LF; a CR before the LF stays here
    LineCheck check;
    // The line's diagnostics as JSON with 0 for the line number, made when first published and
    // dropped with the line when it changes: an edit then writes only its own lines' anew.
    mutable std::string diagnostics;
};

// A place in a document as the client gives it, in the negotiated encoding.
struct Position {
    long line = 0;
    long character = 0;
};

class Document {
public:
    Document(std::string_view text, long version, Encoding encoding);

    // Replaces the whole text.
    void Replace(std::string_view text);
    // Replaces the text between two positions, clamped to the document; positions past the end
    // of a line stand for its end, and a line past the last for the document's end.
    void Edit(Position start, Position end, std::string_view text);

    const std::vector<Line>& Lines() const { return m_Lines; }
    long Version() const { return m_Version; }
    void SetVersion(long version) { m_Version = version; }
    Encoding GetEncoding() const { return m_Encoding; }
    // Lines checked since the document was opened: how much the edits cost.
    std::size_t CheckedLines() const { return m_CheckedLines; }

private:
    // Splits text into lines, checking each, into `out`.
    void Split(std::string_view text, std::vector<Line>& out);
    // The line and byte offset of a client position, clamped.
    std::pair<std::size_t, std::size_t> Locate(Position position) const;

    std::vector<Line> m_Lines;
    long m_Version;
    Encoding m_Encoding;
    std::size_t m_CheckedLines = 0;
    C_Expr_ParseReport m_Scratch;
};

} // namespace cexpr_lsp

#endif
