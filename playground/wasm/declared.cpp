// The module's functions for declared variables: loading cexpr.json text into a set the module
// keeps under a number the caller chooses, the findings in the text of the last check against a
// set, and each declared variable with its doc and values. As for a check, every answer is left
// in the module's memory as records of 32-bit integers whose layout cexpr_decl_layout describes,
// with strings as an address and a length in bytes; api.js reads them in place.
//
// The module keeps a few sets, the one used last at the back, and drops the oldest: a caller that
// finds its set gone (a function answers -2 or null) loads its text again. So nothing needs
// freeing from JavaScript, and a set never outlives the instance that loaded it.
//
// SPDX-License-Identifier: MIT
#include "last_check.h"

#include "cexpr_declarations/check.h"
#include "cexpr_declarations/load.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

namespace decl = cexpr_declarations;

namespace {

// A string of the module's memory.
struct Bytes {
    const char* data;
    std::int32_t length;
};

Bytes BytesOf(std::string_view s) {
    return {s.data(), static_cast<std::int32_t>(s.size())};
}

// A problem of the declarations text: its place as a byte offset and as a line and column from
// 1 (counting bytes), at both ends.
struct FileRecord {
    std::int32_t severity;
    std::int32_t code;
    Bytes key;
    Bytes message;
    std::int32_t start;
    std::int32_t startLine;
    std::int32_t startColumn;
    std::int32_t end;
    std::int32_t endLine;
    std::int32_t endColumn;
};

struct LoadHeader {
    std::int32_t usable; // 0 when the text gave no declarations at all
    std::int32_t strict;
    std::int32_t variableCount;
    std::int32_t diagnosticCount;
    const FileRecord* diagnostics;
};

// A finding in the checked text; the replacement is empty when there is none.
struct FindingRecord {
    std::int32_t severity;
    std::int32_t code;
    std::int32_t start;
    std::int32_t end;
    Bytes message;
    Bytes replacement;
};

struct FindingsHeader {
    std::int32_t count;
    const FindingRecord* findings;
};

struct VariableRecord {
    Bytes name;
    std::int32_t varType;
    std::int32_t kind; // 0 numeric, 1 text
    Bytes doc;
    std::int32_t valueCount; // -1 when the variable lists no values
    const Bytes* values;
};

template <class T>
constexpr bool IsWordLaidOut() {
    return std::is_standard_layout_v<T> && sizeof(T) % 4 == 0 && alignof(T) <= 4;
}
static_assert(IsWordLaidOut<Bytes>() && IsWordLaidOut<FileRecord>() &&
              IsWordLaidOut<LoadHeader>() && IsWordLaidOut<FindingRecord>() &&
              IsWordLaidOut<FindingsHeader>() && IsWordLaidOut<VariableRecord>());
static_assert(sizeof(Bytes) == 8 && offsetof(Bytes, length) == 4);

// The layout api.js reads, in bytes, each group led by its size: a load's header, a file
// problem, the findings' header, a finding, a variable. A string is two words, its address and
// its length.
constexpr std::int32_t kLayout[] = {
    sizeof(LoadHeader),
    offsetof(LoadHeader, usable),
    offsetof(LoadHeader, strict),
    offsetof(LoadHeader, variableCount),
    offsetof(LoadHeader, diagnosticCount),
    offsetof(LoadHeader, diagnostics),
    sizeof(FileRecord),
    offsetof(FileRecord, severity),
    offsetof(FileRecord, code),
    offsetof(FileRecord, key),
    offsetof(FileRecord, message),
    offsetof(FileRecord, start),
    offsetof(FileRecord, startLine),
    offsetof(FileRecord, startColumn),
    offsetof(FileRecord, end),
    offsetof(FileRecord, endLine),
    offsetof(FileRecord, endColumn),
    sizeof(FindingsHeader),
    offsetof(FindingsHeader, count),
    offsetof(FindingsHeader, findings),
    sizeof(FindingRecord),
    offsetof(FindingRecord, severity),
    offsetof(FindingRecord, code),
    offsetof(FindingRecord, start),
    offsetof(FindingRecord, end),
    offsetof(FindingRecord, message),
    offsetof(FindingRecord, replacement),
    sizeof(VariableRecord),
    offsetof(VariableRecord, name),
    offsetof(VariableRecord, varType),
    offsetof(VariableRecord, kind),
    offsetof(VariableRecord, doc),
    offsetof(VariableRecord, valueCount),
    offsetof(VariableRecord, values),
};

// The sets kept, the one used last at the back.
constexpr std::size_t kKeptSets = 4;
struct KeptSet {
    int id;
    decl::Declarations declarations;
};
std::vector<KeptSet> g_Sets;

// What the last load, check and variable left for JavaScript to read.
decl::LoadResult g_Load;
std::vector<FileRecord> g_FileRecords;
LoadHeader g_LoadHeader;
std::vector<decl::Diagnostic> g_Findings;
std::vector<FindingRecord> g_FindingRecords;
FindingsHeader g_FindingsHeader;
std::vector<Bytes> g_Values;
VariableRecord g_Variable;

const decl::Declarations* Kept(int id) {
    for (auto it = g_Sets.begin(); it != g_Sets.end(); ++it) {
        if (it->id == id) {
            std::rotate(it, it + 1, g_Sets.end());
            return &g_Sets.back().declarations;
        }
    }
    return nullptr;
}

void Keep(int id, decl::Declarations declarations) {
    for (auto it = g_Sets.begin(); it != g_Sets.end(); ++it) {
        if (it->id == id) {
            g_Sets.erase(it);
            break;
        }
    }
    if (g_Sets.size() == kKeptSets) {
        g_Sets.erase(g_Sets.begin());
    }
    g_Sets.push_back({id, std::move(declarations)});
}

template <class T>
void Release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const std::int32_t* cexpr_decl_layout() {
    return kLayout;
}
EMSCRIPTEN_KEEPALIVE int cexpr_decl_layout_size() {
    return static_cast<int>(std::size(kLayout));
}
EMSCRIPTEN_KEEPALIVE int cexpr_decl_code_count() {
    return static_cast<int>(decl::Code::UnknownKey) + 1;
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_decl_code_name(int code) {
    return decl::CodeName(static_cast<decl::Code>(code));
}
EMSCRIPTEN_KEEPALIVE const char* cexpr_decl_severity_name(int severity) {
    return decl::SeverityName(static_cast<decl::Severity>(severity));
}

// Loads the JSON text and keeps its declarations, when it gives any, as set `id`; returns the
// header of the load's problems, which stay readable until the next load.
EMSCRIPTEN_KEEPALIVE const LoadHeader* cexpr_decl_load(const char* json, int length, int id) {
    // What the last load left is given back first: a big file's problems do not stay.
    Release(g_FileRecords);
    g_Load = decl::LoadResult{};
    g_Load = decl::FromJsonText(std::string_view(json, static_cast<std::size_t>(length)),
                                decl::kFileName);
    g_FileRecords.reserve(g_Load.diagnostics.size());
    for (const decl::FileDiagnostic& d : g_Load.diagnostics) {
        g_FileRecords.push_back(
            {static_cast<std::int32_t>(d.severity), static_cast<std::int32_t>(d.code),
             BytesOf(d.key), BytesOf(d.message), static_cast<std::int32_t>(d.start.offset),
             d.start.line, d.start.column, static_cast<std::int32_t>(d.end.offset), d.end.line,
             d.end.column});
    }
    LoadHeader& h = g_LoadHeader;
    h = LoadHeader{};
    h.diagnosticCount = static_cast<std::int32_t>(g_FileRecords.size());
    h.diagnostics = g_FileRecords.data();
    if (g_Load.declarations) {
        h.usable = 1;
        h.strict = g_Load.declarations->Strict() ? 1 : 0;
        h.variableCount = static_cast<std::int32_t>(g_Load.declarations->Size());
        Keep(id, *g_Load.declarations);
    }
    return &h;
}

// The findings in the text of the last check, which kept its tokens (api.js calls this right
// after cexpr_check with the same text), against set `id`; null when the set is not kept.
EMSCRIPTEN_KEEPALIVE const FindingsHeader* cexpr_decl_check(const char* text, int length, int id,
                                                            int strict) {
    const decl::Declarations* declarations = Kept(id);
    if (declarations == nullptr) {
        return nullptr;
    }
    g_Findings = decl::Check(cexpr_wasm::LastReport(),
                             std::string_view(text, static_cast<std::size_t>(length)),
                             *declarations, strict != 0);
    // Made afresh, so that the records of a text with many findings do not stay.
    g_FindingRecords = {};
    g_FindingRecords.reserve(g_Findings.size());
    for (const decl::Diagnostic& d : g_Findings) {
        g_FindingRecords.push_back({static_cast<std::int32_t>(d.severity),
                                    static_cast<std::int32_t>(d.code), d.span.start, d.span.end,
                                    BytesOf(d.message), BytesOf(d.replacement)});
    }
    g_FindingsHeader = {static_cast<std::int32_t>(g_FindingRecords.size()),
                        g_FindingRecords.data()};
    return &g_FindingsHeader;
}

// The variable at a place in the order of declaration of set `id`, readable until the next call;
// null when the set is not kept or has no such place.
EMSCRIPTEN_KEEPALIVE const VariableRecord* cexpr_decl_variable(int id, int index) {
    const decl::Declarations* declarations = Kept(id);
    if (declarations == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= declarations->Size()) {
        return nullptr;
    }
    const decl::Variable v = declarations->At(static_cast<std::size_t>(index));
    g_Values.clear();
    if (v.HasValues()) {
        for (std::size_t i = 0; i < v.ValueCount(); ++i) {
            g_Values.push_back(BytesOf(v.Value(i)));
        }
    }
    g_Variable = {BytesOf(v.Name()),
                  static_cast<std::int32_t>(v.VarType()),
                  v.GetKind() == decl::Kind::Text ? 1 : 0,
                  BytesOf(v.Doc()),
                  v.HasValues() ? static_cast<std::int32_t>(g_Values.size()) : -1,
                  g_Values.data()};
    return &g_Variable;
}

// The place of a full name in set `id`: -1 when it is not declared, -2 when the set is not kept.
EMSCRIPTEN_KEEPALIVE int cexpr_decl_find(int id, const char* name, int length) {
    const decl::Declarations* declarations = Kept(id);
    if (declarations == nullptr) {
        return -2;
    }
    const auto v = declarations->Find(std::string_view(name, static_cast<std::size_t>(length)));
    return v ? static_cast<int>(v->Index()) : -1;
}

} // extern "C"
