// Loading a declarations file through the declarations component, and its problems placed by
// their byte offsets in the text that was loaded, in the client's lines and columns.
//
// SPDX-License-Identifier: MIT
#include "declarations_file.h"

#include "uri.h"

#include "cexpr_declarations/load.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace cexpr_lsp {

namespace {

// The file's bytes, or nothing when it cannot be read (the component then says why).
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    // The error_code overload does not throw; if the check itself fails, the path counts as no
    // directory and the open below decides. Directories are ruled out first because some platforms
    // let a stream open one.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

int SeverityOf(cexpr_declarations::Severity severity) {
    return severity == cexpr_declarations::Severity::Error ? 1 : 2;
}

} // namespace

DeclarationsFile::DeclarationsFile(std::filesystem::path path, std::string uri,
                                   std::optional<std::filesystem::path> folder, bool required)
    : m_Path(std::move(path)), m_Uri(std::move(uri)), m_Folder(std::move(folder)),
      m_Required(required) {}

// The depth is the number of path components, so for nested folders the inner one gives the larger
// value: /a/b gives 3 (the root, a, b) and /a gives 2. A file without a folder gives 0, below any
// folder that matches. A document without a path is served only by such a file.
int DeclarationsFile::Serves(const std::optional<std::filesystem::path>& document) const {
    if (!m_Folder) {
        return 0;
    }
    if (!document || !IsInside(*document, *m_Folder)) {
        return -1;
    }
    return static_cast<int>(std::distance(m_Folder->begin(), m_Folder->end()));
}

// Only the text and uri change here: the declarations and problems stay those of the last load
// until Load runs again, and pending is not set.
void DeclarationsFile::Open(std::string uri, std::string text, Encoding encoding) {
    m_EditorText.emplace(std::move(text), encoding);
    m_EditorUri = std::move(uri);
}

// The old results are dropped first, so each way out leaves only what this load found.
void DeclarationsFile::Load(Encoding encoding) {
    pending = false;
    m_Declarations.reset();
    m_Problems.clear();
    // Declared outside the branch because text may point into it and is still needed when the
    // offsets are placed.
    std::optional<std::string> read;
    const std::string* text = nullptr;
    if (m_EditorText) {
        text = &m_EditorText->Content();
    } else {
        std::error_code ec;
        const bool exists = std::filesystem::exists(m_Path, ec);
        // A missing optional file ends here with no declarations and no problems. A required one
        // goes on with a null text, so that the component reports why it cannot be loaded.
        if (!exists && !m_Required) {
            return;
        }
        read = ReadFile(m_Path);
        text = read ? &*read : nullptr;
    }
    // The text that is loaded must be the same one that PlaceOffsets gets below, since the
    // diagnostics hold byte offsets into it.
    cexpr_declarations::LoadResult loaded =
        text != nullptr ? cexpr_declarations::FromJsonText(*text, m_Path.string())
                        : cexpr_declarations::Load(m_Path);
    m_Declarations = std::move(loaded.declarations);

    const std::size_t kept = std::min(loaded.diagnostics.size(), kMaxProblems);
    std::vector<std::size_t> offsets;
    // Start and end of problem i sit at 2 * i and 2 * i + 1, and one more offset may follow for
    // the first problem left out. With 1200 problems, 1000 are kept and 2001 offsets are placed.
    offsets.reserve(2 * kept + 1);
    for (std::size_t i = 0; i < kept; ++i) {
        offsets.push_back(loaded.diagnostics[i].start.offset);
        offsets.push_back(loaded.diagnostics[i].end.offset);
    }
    if (loaded.diagnostics.size() > kept) {
        offsets.push_back(loaded.diagnostics[kept].start.offset);
    }
    const std::vector<LinePlace> places = text != nullptr ? PlaceOffsets(*text, encoding, offsets)
                                                          : std::vector<LinePlace>(offsets.size());
    m_Problems.reserve(kept + 1);
    for (std::size_t i = 0; i < kept; ++i) {
        cexpr_declarations::FileDiagnostic& d = loaded.diagnostics[i];
        // Line 0: a problem of the file as a whole, with no place in it.
        const bool placed = d.start.line > 0;
        // A problem without a place still has its two offsets in the list, so the indexes of the
        // later ones hold.
        m_Problems.push_back({placed ? places[2 * i] : LinePlace{},
                              placed ? places[2 * i + 1] : LinePlace{}, SeverityOf(d.severity),
                              cexpr_declarations::CodeName(d.code), std::move(d.message)});
    }
    if (loaded.diagnostics.size() > kept) {
        // The last place belongs to the first problem left out, because its offset was added last.
        // For 1200 problems the message counts 200 more.
        const LinePlace at = places.back();
        m_Problems.push_back({at, at, 3, "more_problems",
                              "and " + std::to_string(loaded.diagnostics.size() - kept) +
                                  " more problems from here on; the first " + std::to_string(kept) +
                                  " are shown"});
    }
}

// Clears pending as Load does, so the failed load is not repeated until something marks the file
// pending again. The editor's text is kept.
void DeclarationsFile::Fail(std::string message) {
    pending = false;
    m_Declarations.reset();
    m_Problems.clear();
    m_Problems.push_back({{}, {}, 1, "cannot_read", std::move(message)});
}

} // namespace cexpr_lsp
