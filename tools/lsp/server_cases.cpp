// The cases of `cexpr test` as diagnostics: the server's runs of a cases file and what it keeps of
// them. An expressions file that opens or is saved runs the cases of the cases file beside it that
// name it; a cases file that opens or is saved runs all of its cases; the command cexpr.runCases
// runs either. Each run replaces what the previous runs of that cases file found about the same
// cases, and the files whose diagnostics changed get them again: a document open in the editor
// with its own diagnostics first, a file the server does not check (the cases file, an
// expressions file the editor does not hold) with the cases' alone.
//
// SPDX-License-Identifier: MIT
#include "server.h"

#include "cases_run.h"
#include "lsp_features.h"
#include "uri.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace cexpr_lsp {

namespace {

constexpr int kLogInfo = 3;

} // namespace

std::optional<std::string> Server::CasesText(const std::filesystem::path& path, std::size_t limit,
                                             bool& tooLarge) const {
    tooLarge = false;
    const std::string key = path.lexically_normal().string();
    for (const auto& [uri, file] : m_CasesFiles) {
        if (file.path == key) {
            if (file.text.Content().size() > limit) {
                tooLarge = true;
                return std::nullopt;
            }
            return file.text.Content();
        }
    }
    // Not a folder, nor a pipe that would hold the server until something writes to it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Read to one byte past the limit, so that a file that grows meanwhile is still bounded.
    std::string text;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limit) {
            tooLarge = true;
            return std::nullopt;
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

std::vector<const CaseFinding*> Server::FindingsOn(const std::string& path) const {
    std::vector<const CaseFinding*> out;
    if (path.empty()) {
        return out;
    }
    // Each list is in the order of the files' paths.
    struct ByTarget {
        bool operator()(const CaseFinding& f, const std::string& p) const { return f.target < p; }
        bool operator()(const std::string& p, const CaseFinding& f) const { return p < f.target; }
    };
    for (const auto& [cases, findings] : m_CaseFindings) {
        const auto range = std::equal_range(findings.begin(), findings.end(), path, ByTarget());
        for (auto f = range.first; f != range.second; ++f) {
            out.push_back(&*f);
        }
    }
    return out;
}

void Server::WriteAllDiagnostics(JsonOut& out, const std::string& uri,
                                 const OpenDocument* open) const {
    Comma comma;
    out.Raw('[');
    if (open != nullptr) {
        WriteDiagnosticItems(out, *open->document, comma);
    }
    WriteCaseFindings(out, FindingsOn(PathKey(uri)), comma);
    out.Raw(']');
}

void Server::PublishFindings(const std::string& path) {
    for (auto& [uri, open] : m_Documents) {
        if (PathKey(uri) == path) {
            open.resultId = m_NextResultId++;
            if (m_PushDiagnostics) {
                Publish(uri, &open);
            } else if (m_RefreshDiagnostics) {
                SendRequest("workspace/diagnostic/refresh", "null");
            }
            return;
        }
    }
    // A file the server does not check: pushed whether or not the client pulls, as it pulls only
    // for the documents it holds open.
    std::string uri = UriOfPath(path);
    for (const auto& [casesUri, file] : m_CasesFiles) {
        if (file.path == path) {
            uri = casesUri;
        }
    }
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",");
        out.Raw("\"params\":{\"uri\":").String(uri).Raw(",\"diagnostics\":");
        WriteAllDiagnostics(out, uri, nullptr);
        out.Raw("}}");
    });
}

CasesRun Server::RunCasesFile(const std::filesystem::path& path, const std::string* only,
                              bool automatic, const std::string& skip) {
    const std::string key = path.lexically_normal().string();
    bool tooLarge = false;
    const std::optional<std::string> text =
        CasesText(path, automatic ? kMaxCasesBytes : PlainText::kMaxSize, tooLarge);
    CasesRun run;
    run.casesFile = path;
    if (tooLarge) {
        // What the last run found stays: this run did not replace it.
        run.found = true;
        run.tooLarge = true;
        if (automatic) {
            Log(kLogInfo, "cexpr: " + key + " is over 1 MiB: its cases run on the command " +
                              kRunCasesCommand + " only");
        }
        return run;
    }
    std::vector<CaseFinding> found;
    if (text) {
        std::map<std::string, DocumentLines> open;
        for (const auto& [uri, document] : m_Documents) {
            const std::string documentPath = PathKey(uri);
            if (!documentPath.empty()) {
                open.emplace(documentPath, DocumentLines(*document.document));
            }
        }
        const auto held = [&open](const std::string& file) -> const cexpr_tool::LineSource* {
            const auto at = open.find(file);
            return at == open.end() ? nullptr : &at->second;
        };
        const CasesResults results = RunCases(path, *text, m_Encoding, held, only);
        found = PlaceFindings(key, *text, m_Encoding, results);
        run = Tally(path, results);
    }

    std::vector<CaseFinding> before;
    if (const auto at = m_CaseFindings.find(key); at != m_CaseFindings.end()) {
        before = std::move(at->second);
        m_CaseFindings.erase(at);
    }
    // A run of the cases of one file replaces what the earlier runs found about them and the
    // problems of the cases file, which every run reads whole.
    std::vector<CaseFinding> after;
    if (text && only != nullptr) {
        for (const CaseFinding& f : before) {
            if (f.subject != *only && f.kind != CaseFinding::Kind::Problem) {
                after.push_back(f);
            }
        }
    }
    for (CaseFinding& f : found) {
        after.push_back(std::move(f));
    }
    // By the file they are on, then by place, whichever run found them: a run that finds the
    // same changes nothing, and a file's findings are found by a binary search.
    std::stable_sort(after.begin(), after.end(), [](const CaseFinding& a, const CaseFinding& b) {
        if (a.target != b.target) {
            return a.target < b.target;
        }
        if (a.start.line != b.start.line) {
            return a.start.line < b.start.line;
        }
        return a.start.character < b.start.character;
    });
    // Both lists are in that order: each file's findings, before and after, side by side.
    std::vector<std::string> changed;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() || j < after.size()) {
        const bool fromBefore =
            j == after.size() || (i < before.size() && before[i].target < after[j].target);
        const std::string target = fromBefore ? before[i].target : after[j].target;
        const std::size_t beforeStart = i;
        const std::size_t afterStart = j;
        while (i < before.size() && before[i].target == target) {
            ++i;
        }
        while (j < after.size() && after[j].target == target) {
            ++j;
        }
        const bool same = i - beforeStart == j - afterStart &&
                          std::equal(before.begin() + static_cast<std::ptrdiff_t>(beforeStart),
                                     before.begin() + static_cast<std::ptrdiff_t>(i),
                                     after.begin() + static_cast<std::ptrdiff_t>(afterStart));
        if (!same && target != skip) {
            changed.push_back(target);
        }
    }
    if (!after.empty()) {
        m_CaseFindings[key] = std::move(after);
    }
    for (const std::string& target : changed) {
        PublishFindings(target);
    }
    return run;
}

void Server::EditCasesFile(const std::string& uri, Json& params) {
    PlainText& text = m_CasesFiles.at(uri).text;
    Json& changes = Require(params, "contentChanges");
    try {
        if (!changes.is_array()) {
            throw RequestError{error_code::kInvalidParams, "contentChanges is not an array"};
        }
        for (Json& change : changes) {
            Json& replacement = Require(change, "text");
            ReadString(replacement, "the change's text");
            if (const Json* range = Find(change, "range")) {
                text.Edit(ReadPosition(Require(*range, "start")),
                          ReadPosition(Require(*range, "end")),
                          replacement.get_ref<const std::string&>());
            } else {
                text.Replace(std::move(replacement.get_ref<std::string&>()));
            }
        }
    } catch (const RequestError& e) {
        // The editor's text is no longer known: the disk's is read instead.
        m_CasesFiles.erase(uri);
        throw RequestError{e.code, e.message + "; the cases file " + uri +
                                       " is read from the disk until it is opened again"};
    } catch (const std::length_error& e) {
        m_CasesFiles.erase(uri);
        throw std::runtime_error(std::string(e.what()) + "; the cases file " + uri +
                                 " is read from the disk until it is opened again");
    }
}

void Server::RunCasesOf(const std::string& uri, const std::string& skip) {
    const std::string path = PathKey(uri);
    if (path.empty()) {
        return;
    }
    if (IsCasesFileName(path)) {
        RunCasesFile(path, nullptr, true, skip);
    } else if (m_Documents.count(uri) > 0) {
        RunCasesFile(CasesFileOf(path), &path, true, skip);
    }
}

} // namespace cexpr_lsp
