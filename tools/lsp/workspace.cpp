// The declarations files of the workspace: the cexpr.json at the root of each workspace folder,
// or the one file initializationOptions names (for every document, with its strict flag there
// too); a document is checked against the file of the deepest folder it lies in. A file is loaded
// again when the client reports it changed on the disk (through a watcher the server registers
// when the client allows it) and, while the editor holds it open, from the editor's text at
// each edit, once the edits pause. Then the documents it serves are checked again and their
// diagnostics sent again when they changed, and the file's own problems are published on it.
//
// SPDX-License-Identifier: MIT
#include "server.h"

#include "lsp_features.h"
#include "uri.h"

#include "cexpr_declarations/load.h"

#include <stdexcept>
#include <utility>

namespace cexpr_lsp {

namespace {

// Decides which declarations file a document is checked against and keeps its diagnostics in step
// with that file. ReadWorkspace builds m_DeclarationsFiles from the client's parameters, and
// WatchDeclarationsFiles asks for reports of changes to them. Edits and reports only set a file's
// pending flag; Idle later has ReloadDeclarations load the pending files, publish their problems
// and check the documents again. Documents refer to their file by its index in
// m_DeclarationsFiles, so the list must keep its order while they do.
constexpr int kLogWarning = 2;

bool IsTrue(const Json* value) {
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Stops with null at the first missing key, so callers can name a deep setting without testing
// each level above it.
const Json* Path(const Json& object, std::initializer_list<const char*> keys) {
    const Json* at = &object;
    for (const char* key : keys) {
        at = Find(*at, key);
        if (at == nullptr) {
            return nullptr;
        }
    }
    return at;
}

std::string Join(const std::string& folderUri, const char* name) {
    return folderUri + (!folderUri.empty() && folderUri.back() == '/' ? "" : "/") + name;
}

// PublishProblems runs this once into a digest and once into the message, so the output must
// depend on the problems alone.
void WriteProblems(JsonOut& out, const std::vector<FileProblem>& problems) {
    Comma comma;
    out.Raw('[');
    for (const FileProblem& p : problems) {
        comma(out);
        out.Raw("{\"range\":{\"start\":");
        WritePosition(out, p.start.line, p.start.character);
        out.Raw(",\"end\":");
        WritePosition(out, p.end.line, p.end.character);
        out.Raw("},\"severity\":").Int(p.severity).Raw(",\"code\":").String(p.code);
        out.Raw(",\"source\":\"cexpr\",\"message\":").String(p.message).Raw('}');
    }
    out.Raw(']');
}

} // namespace

void Server::ReadWorkspace(const Json& params) {
    m_DeclarationsFiles.clear();
    m_StrictOption = false;
    const Json* capabilities = Find(params, "capabilities");
    if (capabilities != nullptr) {
        m_WatchFiles = IsTrue(
            Path(*capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"}));
        m_RelativePatterns = IsTrue(
            Path(*capabilities, {"workspace", "didChangeWatchedFiles", "relativePatternSupport"}));
        m_RefreshDiagnostics =
            IsTrue(Path(*capabilities, {"workspace", "diagnostics", "refreshSupport"}));
    }

    struct Folder {
        std::string uri;
        std::filesystem::path path;
    };
    std::vector<Folder> folders;
    if (const Json* list = Find(params, "workspaceFolders"); list != nullptr && list->is_array()) {
        for (const Json& folder : *list) {
            const Json* uri = Find(folder, "uri");
            if (uri != nullptr && uri->is_string()) {
                if (auto path = PathOfUri(uri->get_ref<const std::string&>())) {
                    folders.push_back({uri->get<std::string>(), std::move(*path)});
                }
            }
        }
    }
    // The older root fields count only when no workspace folder gave a usable path, whether the
    // list was missing, empty or held only other schemes.
    if (folders.empty()) {
        const Json* rootUri = Find(params, "rootUri");
        const Json* rootPath = Find(params, "rootPath");
        // A rootUri that is a string settles the matter even if it names no path; rootPath is read
        // only when rootUri is missing or not a string.
        if (rootUri != nullptr && rootUri->is_string()) {
            if (auto path = PathOfUri(rootUri->get_ref<const std::string&>())) {
                folders.push_back({rootUri->get<std::string>(), std::move(*path)});
            }
        } else if (rootPath != nullptr && rootPath->is_string()) {
            const std::filesystem::path path =
                std::filesystem::path(rootPath->get<std::string>()).lexically_normal();
            // Documents are matched by the absolute paths PathOfUri gives, so a relative root
            // could serve none of them and is dropped.
            if (path.is_absolute()) {
                folders.push_back({UriOfPath(path), path});
            }
        }
    }

    std::string problem;
    std::optional<std::filesystem::path> named;
    if (const Json* options = Find(params, "initializationOptions")) {
        if (const Json* variables = Find(*options, "variables");
            variables != nullptr && !variables->is_null()) {
            // A null counts as not given and passes silently, while an empty string or another
            // type is reported and the folders' files are used.
            if (variables->is_string() && !variables->get_ref<const std::string&>().empty()) {
                named = std::filesystem::path(variables->get<std::string>());
            } else {
                problem = "initializationOptions.variables is not the path of a file; ignored";
            }
        }
        if (const Json* strict = Find(*options, "strict");
            strict != nullptr && !strict->is_null()) {
            if (strict->is_boolean()) {
                m_StrictOption = strict->get<bool>();
            } else {
                // Both complaints are joined with "; " so that the client gets a single warning.
                problem += std::string(problem.empty() ? "" : "; ") +
                           "initializationOptions.strict is not true or false; ignored";
            }
        }
    }
    if (!problem.empty()) {
        Log(kLogWarning, "cexpr: " + problem);
    }
    if (named) {
        if (named->is_relative()) {
            std::error_code ec;
            // A relative name starts at the first folder, or at the process's current directory
            // when there is none: "conf/v.json" with the folder "/w" becomes "/w/conf/v.json". The
            // error_code overload reports a failure without throwing.
            const std::filesystem::path base =
                folders.empty() ? std::filesystem::current_path(ec) : folders.front().path;
            named = base / *named;
        }
        *named = named->lexically_normal();
        // A named file belongs to no folder, hence the nullopt. Returning here keeps the folders'
        // own files out of the list, so it is the only entry.
        m_DeclarationsFiles.emplace_back(*named, UriOfPath(*named), std::nullopt, true);
        return;
    }
    for (const Folder& folder : folders) {
        m_DeclarationsFiles.emplace_back(folder.path / cexpr_declarations::kFileName,
                                         Join(folder.uri, cexpr_declarations::kFileName),
                                         folder.path, false);
    }
}

// The params are pasted in raw, so they must already be JSON text, such as the result of Dump or
// the word null. The counter gives each request an id of its own.
void Server::SendRequest(const std::string& method, const std::string& params) {
    const std::string id = "cexpr-" + std::to_string(m_NextRequestId++);
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"id\":").String(id).Raw(",\"method\":").String(method);
        out.Raw(",\"params\":").Raw(params).Raw('}');
    });
}

void Server::WatchDeclarationsFiles() {
    if (!m_WatchFiles || m_DeclarationsFiles.empty()) {
        return;
    }
    Json watchers = Json::array();
    for (const DeclarationsFile& file : m_DeclarationsFiles) {
        if (m_RelativePatterns) {
            watchers.push_back({{"globPattern",
                                 {{"baseUri", UriOfPath(file.Path().parent_path())},
                                  {"pattern", file.Path().filename().string()}}}});
        } else {
            watchers.push_back({{"globPattern", file.Path().generic_string()}});
        }
    }
    const Json registration{{"id", "cexpr-declarations-files"},
                            {"method", "workspace/didChangeWatchedFiles"},
                            {"registerOptions", {{"watchers", watchers}}}};
    SendRequest("client/registerCapability",
                Dump(Json{{"registrations", Json::array({registration})}}));
}

// Registering is a request to the client, which the protocol does not allow before the server has
// answered initialize, so ReadWorkspace cannot do it.
void Server::Initialized() {
    WatchDeclarationsFiles();
}

// Compares decoded paths, so another spelling of the URI, such as one with "%2E" for a dot, still
// finds the file. The pointer is into m_DeclarationsFiles and lasts until that list is rebuilt.
DeclarationsFile* Server::DeclarationsFileAt(const std::string& uri) {
    const std::optional<std::filesystem::path> path = PathOfUri(uri);
    if (!path) {
        return nullptr;
    }
    for (DeclarationsFile& file : m_DeclarationsFiles) {
        if (file.Path() == *path) {
            return &file;
        }
    }
    return nullptr;
}

// Unlike DeclarationsFileAt, this finds a file only while the editor holds it open, under the URI
// that IsOpenAs accepts.
DeclarationsFile* Server::OpenDeclarationsFile(const std::string& uri) {
    for (DeclarationsFile& file : m_DeclarationsFiles) {
        if (file.IsOpenAs(uri)) {
            return &file;
        }
    }
    return nullptr;
}

int Server::DeclarationsFor(const std::string& uri) const {
    const std::optional<std::filesystem::path> path = PathOfUri(uri);
    int best = -1;
    int bestDepth = -1;
    for (std::size_t i = 0; i < m_DeclarationsFiles.size(); ++i) {
        const int depth = m_DeclarationsFiles[i].Serves(path);
        // Only a greater depth replaces the best, so of two files with equal depth the earlier one
        // stays. If none gets above -1 the result is -1, which DeclaredFor takes as no
        // declarations.
        if (depth > bestDepth) {
            best = static_cast<int>(i);
            bestDepth = depth;
        }
    }
    return best;
}

Declared Server::DeclaredFor(int file) const {
    Declared declared;
    // The option applies even to a document that no file serves.
    declared.strict = m_StrictOption;
    if (file >= 0) {
        declared.declarations = m_DeclarationsFiles[static_cast<std::size_t>(file)].Declarations();
    }
    return declared;
}

// Reads a message whose shape has not been checked: a missing method, or a URI that is missing or
// not a string, gives false instead of an error.
bool Server::IsDeclarationsEdit(const Json& message) const {
    const Json* method = Find(message, "method");
    if (method == nullptr || *method != "textDocument/didChange") {
        return false;
    }
    const Json* uri = Path(message, {"params", "textDocument", "uri"});
    if (uri == nullptr || !uri->is_string()) {
        return false;
    }
    for (const DeclarationsFile& file : m_DeclarationsFiles) {
        if (file.IsOpenAs(uri->get_ref<const std::string&>())) {
            return true;
        }
    }
    return false;
}

// Edits only mark a file as pending, so a burst of them costs one load here. Outside the span from
// initialization to shutdown nothing is loaded or sent.
void Server::Idle() {
    if (m_Initialized && !m_ShutDown) {
        ReloadDeclarations();
    }
}

// publishedUri is set only while the client shows problems for the file. Say a load finds two
// problems: they are sent and the URI is kept. When a later load finds none, the kept URI still
// lets an empty list go out to clear them, and is then emptied. The next load without problems
// returns early and sends nothing.
void Server::PublishProblems(DeclarationsFile& file) {
    const std::string& uri = file.Uri();
    if (!file.publishedUri.empty() && file.publishedUri != uri) {
        // The editor opened or closed it under another name: the old name's problems go.
        const std::string old = std::exchange(file.publishedUri, std::string());
        m_Send([&](JsonOut& out) {
            out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",");
            out.Raw("\"params\":{\"uri\":").String(old).Raw(",\"diagnostics\":[]}}");
        });
    }
    if (file.Problems().empty() && file.publishedUri.empty()) {
        return;
    }
    // The digest stands for the list last sent, so an unchanged list can be recognised without
    // keeping its text.
    const DigestSink::Digest digest =
        BodyDigest([&](JsonOut& out) { WriteProblems(out, file.Problems()); });
    if (file.publishedUri == uri && file.publishedDigest == digest) {
        return;
    }
    // Pushed whether or not the client pulls: it pulls only for the documents it holds open.
    m_Send([&](JsonOut& out) {
        out.Raw("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",");
        out.Raw("\"params\":{\"uri\":").String(uri).Raw(",\"diagnostics\":");
        WriteProblems(out, file.Problems());
        out.Raw("}}");
    });
    file.publishedUri = file.Problems().empty() ? std::string() : uri;
    file.publishedDigest = digest;
}

void Server::ReloadDeclarations() {
    // Indexed like m_DeclarationsFiles, so a document's stored index tells directly whether its
    // file was loaded in this round.
    std::vector<bool> reloaded(m_DeclarationsFiles.size());
    bool any = false;
    for (std::size_t i = 0; i < m_DeclarationsFiles.size(); ++i) {
        DeclarationsFile& file = m_DeclarationsFiles[i];
        if (!file.pending) {
            continue;
        }
        // Caught for each file, so that one failure does not keep the other pending files from
        // loading.
        try {
            file.Load(m_Encoding);
        } catch (const std::exception& e) {
            // Out of memory on a huge file: the documents are checked without it.
            file.Fail(std::string("cannot load the file: ") + e.what());
        }
        PublishProblems(file);
        reloaded[i] = true;
        any = true;
    }
    if (!any) {
        return;
    }
    bool changed = false;
    for (auto& [uri, open] : m_Documents) {
        if (open.declarations < 0 || !reloaded[static_cast<std::size_t>(open.declarations)]) {
            continue;
        }
        Document& document = *open.document;
        // The lambda refers to the document, not to a copy, so running it before and after
        // SetDeclared gives the old and the new diagnostics. The first digest must therefore be
        // taken before that call.
        const auto write = [&](JsonOut& out) { WriteDiagnostics(out, document); };
        const DigestSink::Digest before = BodyDigest(write);
        document.SetDeclared(DeclaredFor(open.declarations));
        if (BodyDigest(write) != before) {
            // Only changed diagnostics get a new id; a document whose output stayed the same keeps
            // its id and is not sent again.
            open.resultId = m_NextResultId++;
            Publish(uri, &open);
            changed = true;
        }
    }
    // Sent once after the loop, however many documents changed, and only to a client that pulls
    // diagnostics and said it supports the refresh.
    if (changed && !m_PushDiagnostics && m_RefreshDiagnostics) {
        SendRequest("workspace/diagnostic/refresh", "null");
    }
}

void Server::EditDeclarationsFile(DeclarationsFile& file, Json& params) {
    // Set before anything can throw, so a failed edit still leads to a new load, then from the
    // disk.
    file.pending = true;
    Json& changes = Require(params, "contentChanges");
    try {
        if (!changes.is_array()) {
            throw RequestError{error_code::kInvalidParams, "contentChanges is not an array"};
        }
        // The order matters: the positions of each change refer to the text as the changes before
        // it left it.
        for (Json& change : changes) {
            Json& text = Require(change, "text");
            ReadString(text, "the change's text");
            // With a range only that part is replaced; without one the text is the whole new
            // content, moved out of params to spare a copy.
            if (const Json* range = Find(change, "range")) {
                file.EditorText().Edit(ReadPosition(Require(*range, "start")),
                                       ReadPosition(Require(*range, "end")),
                                       text.get_ref<const std::string&>());
            } else {
                file.EditorText().Replace(std::move(text.get_ref<std::string&>()));
            }
        }
    } catch (const RequestError& e) {
        // The editor's text is no longer known: the disk's is read instead.
        file.Close();
        throw RequestError{e.code, e.message + "; " + file.Path().string() +
                                       " is read from the disk until it is opened again"};
    } catch (const std::length_error& e) {
        // Closed before the new message is built, so that the half-edited text is out of use even
        // if building the message fails.
        file.Close();
        throw std::runtime_error(std::string(e.what()) + "; " + file.Path().string() +
                                 " is read from the disk until it is opened again");
    }
}

// The kind of change is not looked at: a created, changed or deleted file is only marked, and the
// load finds out what the disk holds. An entry without a usable URI is skipped and the rest still
// count.
void Server::DidChangeWatchedFiles(Json& params) {
    const Json& changes = Require(params, "changes");
    if (!changes.is_array()) {
        throw RequestError{error_code::kInvalidParams, "changes is not an array"};
    }
    for (const Json& change : changes) {
        const Json* uri = Find(change, "uri");
        if (uri == nullptr || !uri->is_string()) {
            continue;
        }
        DeclarationsFile* file = DeclarationsFileAt(uri->get<std::string>());
        // While the editor holds the file, its text is what counts.
        if (file != nullptr && !file->IsOpen()) {
            file->pending = true;
        }
    }
}

} // namespace cexpr_lsp
