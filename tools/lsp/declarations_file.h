// One declarations file (cexpr.json) the server checks documents against: where it is, which
// documents it serves, the declarations it holds and its own problems placed for the client. It
// is read from the editor's text while the editor holds it open, from the disk otherwise. A file
// the client named (initializationOptions) that is missing is a problem; a workspace folder
// without one simply has no declarations.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_DECLARATIONS_FILE_H
#define CEXPR_LSP_DECLARATIONS_FILE_H

#include "json_out.h"
#include "line_check.h"
#include "plain_text.h"

#include "cexpr_declarations/diagnostic.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cexpr_lsp {

// A problem of the file, as the client places it.
struct FileProblem {
    LinePlace start;
    LinePlace end;
    // The protocol's severity: 1 error, 2 warning, 3 information.
    int severity = 1;
    std::string code;
    std::string message;
};

class DeclarationsFile {
public:
    // At most this many problems of one file are kept, then one that says how many more there are.
    static constexpr std::size_t kMaxProblems = 1000;

    // `uri` names the file to the client until the editor opens it under a name of its own.
    // `folder`: the folder whose documents it serves; none: every document.
    DeclarationsFile(std::filesystem::path path, std::string uri,
                     std::optional<std::filesystem::path> folder, bool required);

    const std::filesystem::path& Path() const { return m_Path; }
    // Where the file's problems go: the editor's uri while it is open.
    const std::string& Uri() const { return m_EditorText ? m_EditorUri : m_Uri; }
    // How deep the served folder is (to choose the nearest), or -1 when the document is not in it.
    int Serves(const std::optional<std::filesystem::path>& document) const;

    // The editor's copy of the file, while the editor holds it open.
    void Open(std::string uri, std::string text, Encoding encoding);
    void Close() { m_EditorText.reset(); }
    bool IsOpen() const { return m_EditorText.has_value(); }
    bool IsOpenAs(const std::string& uri) const { return m_EditorText && m_EditorUri == uri; }
    PlainText& EditorText() { return *m_EditorText; }

    // Reads and loads the file again, and places its problems in the client's columns.
    void Load(Encoding encoding);
    // After a load that failed (out of memory): no declarations, and one problem that says why.
    void Fail(std::string message);
    // None when there is no file or it cannot be used.
    const std::optional<cexpr_declarations::Declarations>& Declarations() const {
        return m_Declarations;
    }
    const std::vector<FileProblem>& Problems() const { return m_Problems; }

    // Whether the file must be loaded again before its declarations are used.
    bool pending = true;
    // The uri its problems were last published on (empty when none were), and what they were.
    std::string publishedUri;
    DigestSink::Digest publishedDigest{};

private:
    std::filesystem::path m_Path;
    std::string m_Uri;
    std::optional<std::filesystem::path> m_Folder;
    bool m_Required;
    std::optional<PlainText> m_EditorText;
    std::string m_EditorUri;
    std::optional<cexpr_declarations::Declarations> m_Declarations;
    std::vector<FileProblem> m_Problems;
};

} // namespace cexpr_lsp

#endif
