// The documents' text as the client sends it (didOpen, didChange, didClose) and their
// diagnostics: published when a document opens and whenever an edit changes them (an edit that
// changes none sends none), or answered to textDocument/diagnostic when the client pulls them.
// A notification with a malformed part keeps what it can and says what it dropped through
// window/logMessage. A declarations file the editor opens is kept as its text, to be loaded
// from it; so is a cases file (NAME.cases.json), whose cases run when it opens and when it is
// saved, as do those of an expressions file.
//
// SPDX-License-Identifier: MIT
#include "server.h"

#include "cases_run.h"
#include "lsp_features.h"
#include "uri.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include <new>
#include <stdexcept>
#include <string>

namespace cexpr_lsp {

namespace {

constexpr int kLogWarning = 2;

bool IsCexprDocument(const std::string& uri, const std::string& languageId) {
    const std::string suffix = ".cexpr";
    return languageId == "cexpr" ||
           (uri.size() >= suffix.size() &&
            uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) == 0);
}

Json& TextDocumentOf(Json& params) {
    Json& item = Require(params, "textDocument");
    if (!item.is_object()) {
        throw RequestError{error_code::kInvalidParams, "textDocument is not an object"};
    }
    return item;
}

// Reads a document's version; a problem with it goes to `problem`, and the document is then
// kept without a version.
bool ReadVersion(const Json& item, std::int32_t& version, std::string& problem) {
    try {
        version = static_cast<std::int32_t>(ReadInteger(Require(item, "version"), "the version"));
        return true;
    } catch (const RequestError& e) {
        problem = e.message + "; the document is kept without a version";
        return false;
    }
}

} // namespace

void Server::Publish(const std::string& uri, const OpenDocument* open) {
    if (!m_PushDiagnostics) {
        return;
    }
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":");
        out.Raw("{\"uri\":").String(uri);
        if (open != nullptr && open->hasVersion) {
            out.Raw(",\"version\":").Int(open->version);
        }
        out.Raw(",\"diagnostics\":");
        WriteAllDiagnostics(out, uri, open);
        out.Raw("}}");
    });
}

void Server::DidOpen(Json& params) {
    Json& item = TextDocumentOf(params);
    const std::string uri = ReadString(Require(item, "uri"), "the document's uri");
    Json& text = Require(item, "text");
    ReadString(text, "the document's text");
    std::string problem;
    std::string languageId;
    if (const Json* id = Find(item, "languageId"); id != nullptr && id->is_string()) {
        languageId = id->get<std::string>();
    } else {
        problem = "the languageId is missing or not a string";
    }
    if (DeclarationsFile* file = DeclarationsFileAt(uri)) {
        file->Open(uri, std::move(text.get_ref<std::string&>()), m_Encoding);
        file->pending = true;
        return;
    }
    if (const std::optional<std::filesystem::path> path = PathOfUri(uri);
        path && IsCasesFileName(path->string())) {
        m_CasesFiles.erase(uri);
        m_CasesFiles.emplace(
            uri, OpenCasesFile{path->lexically_normal().string(),
                               PlainText(std::move(text.get_ref<std::string&>()), m_Encoding)});
        RunCasesOf(uri, std::string());
        return;
    }
    if (!IsCexprDocument(uri, languageId)) {
        return;
    }
    OpenDocument open;
    std::string versionProblem;
    open.hasVersion = ReadVersion(item, open.version, versionProblem);
    if (!open.hasVersion) {
        problem += (problem.empty() ? "" : "; ") + versionProblem;
    }
    // Freed before the new one is made, so that reopening costs one document.
    const bool reopened = m_Documents.erase(uri) > 0;
    try {
        open.declarations = DeclarationsFor(uri);
        open.document = std::make_unique<Document>(std::move(text.get_ref<std::string&>()),
                                                   m_Encoding, DeclaredFor(open.declarations));
    } catch (const std::exception&) {
        if (reopened) {
            Publish(uri, nullptr); // the diagnostics of the text it replaced go too
        }
        throw;
    }
    open.resultId = m_NextResultId++;
    OpenDocument& stored = m_Documents[uri] = std::move(open);
    if (!problem.empty()) {
        Log(kLogWarning, "cexpr: textDocument/didOpen of " + uri + ": " + problem);
    }
    // Its cases first, so that it gets its diagnostics and theirs at once.
    try {
        RunCasesOf(uri, PathKey(uri));
    } catch (const std::exception& e) {
        Log(kLogWarning, "cexpr: the cases of " + uri + " were not run: " + e.what());
    }
    Publish(uri, &stored);
}

void Server::DidChange(Json& params) {
    const Json& item = TextDocumentOf(params);
    const std::string uri = ReadString(Require(item, "uri"), "the document's uri");
    OpenDocument* open = FindOpen(uri);
    if (open == nullptr) {
        if (DeclarationsFile* file = OpenDeclarationsFile(uri)) {
            EditDeclarationsFile(*file, params);
        } else if (const auto cases = m_CasesFiles.find(uri); cases != m_CasesFiles.end()) {
            EditCasesFile(uri, params);
        }
        return; // a document the server does not check
    }
    Json& changes = Require(params, "contentChanges");
    if (!changes.is_array()) {
        throw RequestError{error_code::kInvalidParams,
                           "contentChanges is not an array; nothing was changed"};
    }
    std::string problem;
    open->hasVersion = ReadVersion(item, open->version, problem);
    Document& document = *open->document;
    bool changed = false;
    std::size_t applied = 0;
    try {
        for (Json& change : changes) {
            Json& text = Require(change, "text");
            ReadString(text, "the change's text");
            std::string& bytes = text.get_ref<std::string&>();
            if (const Json* range = Find(change, "range")) {
                const Position start = ReadPosition(Require(*range, "start"));
                const Position end = ReadPosition(Require(*range, "end"));
                if (changed) {
                    document.Edit(start, end, std::move(bytes));
                } else {
                    // The diagnostics of the lines the edit replaces, against those of the lines
                    // that replace them; the lines after them move when the count changes.
                    const Document::LineRange before = document.Affected(start, end);
                    const DigestSink::Digest old = LinesDiagnostics(document, before);
                    const Document::LineRange after = document.Edit(start, end, std::move(bytes));
                    changed = LinesDiagnostics(document, after) != old ||
                              (after.count != before.count &&
                               AnyDiagnosticFrom(document, after.first + after.count));
                }
            } else if (changed) {
                document.Replace(std::move(bytes));
            } else {
                const DigestSink::Digest old =
                    LinesDiagnostics(document, {0, document.LineCount()});
                document.Replace(std::move(bytes));
                changed = LinesDiagnostics(document, {0, document.LineCount()}) != old;
            }
            ++applied;
        }
    } catch (const RequestError& e) {
        problem +=
            (problem.empty() ? "" : "; ") +
            ("change " + std::to_string(applied + 1) + " of " + std::to_string(changes.size()) +
             ": " + e.message + "; it and the ones after it were not applied");
    } catch (const std::length_error& e) {
        problem += (problem.empty() ? "" : "; ") +
                   ("change " + std::to_string(applied + 1) + ": " + e.what() +
                    "; it and the ones after it were not applied");
    } catch (const std::exception& e) {
        // An edit that failed half way leaves the lines unknown: the document is dropped.
        m_Documents.erase(uri);
        Publish(uri, nullptr);
        throw std::runtime_error(std::string(e.what()) + "; the document " + uri + " was closed");
    }
    if (!problem.empty()) {
        Log(kLogWarning, "cexpr: textDocument/didChange of " + uri + ": " + problem);
    }
    if (changed) {
        open->resultId = m_NextResultId++;
        Publish(uri, open);
    }
}

void Server::DidClose(Json& params) {
    const std::string uri =
        ReadString(Require(TextDocumentOf(params), "uri"), "the document's uri");
    if (m_Documents.erase(uri) > 0) {
        // What its cases found was found in the editor's text, which is gone.
        const std::string path = PathKey(uri);
        for (auto at = m_CaseFindings.begin(); at != m_CaseFindings.end();) {
            std::vector<CaseFinding>& findings = at->second;
            findings.erase(std::remove_if(findings.begin(), findings.end(),
                                          [&](const CaseFinding& f) { return f.target == path; }),
                           findings.end());
            at = findings.empty() ? m_CaseFindings.erase(at) : std::next(at);
        }
        Publish(uri, nullptr);
    } else if (m_CasesFiles.erase(uri) > 0) {
        // What its runs found stays until the cases run again, from the disk's text.
    } else if (DeclarationsFile* file = OpenDeclarationsFile(uri)) {
        // Edits the editor did not save are gone: the disk's text counts again.
        file->Close();
        file->pending = true;
    }
}

void Server::DidSave(Json& params) {
    RunCasesOf(ReadString(Require(TextDocumentOf(params), "uri"), "the document's uri"),
               std::string());
}

Server::Result Server::PullDiagnostics(Json& params) {
    const std::string uri =
        ReadString(Require(TextDocumentOf(params), "uri"), "the document's uri");
    const OpenDocument* open = FindOpen(uri);
    if (open == nullptr) {
        // A document the server does not check has no diagnostics.
        return [](JsonOut& out) { out.Raw("{\"kind\":\"full\",\"items\":[]}"); };
    }
    const std::string resultId = std::to_string(open->resultId);
    const Json* previous = Find(params, "previousResultId");
    if (previous != nullptr && previous->is_string() &&
        previous->get_ref<const std::string&>() == resultId) {
        return [resultId](JsonOut& out) {
            out.Raw("{\"kind\":\"unchanged\",\"resultId\":").String(resultId).Raw('}');
        };
    }
    return [this, resultId, uri, open](JsonOut& out) {
        out.Raw("{\"kind\":\"full\",\"resultId\":").String(resultId).Raw(",\"items\":");
        WriteAllDiagnostics(out, uri, open);
        out.Raw('}');
    };
}

} // namespace cexpr_lsp
