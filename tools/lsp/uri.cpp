// File URIs to paths and back.
//
// SPDX-License-Identifier: MIT
#include "uri.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace cexpr_lsp {

namespace {

// Turns file URIs into normalized paths and absolute paths back into URIs, and compares paths
// element by element. PathOfUri checks scheme and host, then cuts off the query and fragment, and
// only after that decodes escapes, so an escaped "%3F" stays in the path as a question mark.
// PathKey reduces its result to a string, and UriOfPath goes the other way. No state is kept
// between calls.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::optional<std::filesystem::path> PathOfUri(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file://")) {
        return std::nullopt;
    }
    uri.remove_prefix(7);
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = uri.substr(0, slash);
    // The length test makes the prefix comparison a full one: "localhostx" starts with "localhost"
    // too, but has ten characters.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) {
        return std::nullopt;
    }
    std::string_view path = uri.substr(slash);
    // A query or a fragment is no part of the path.
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        // Both digits must lie inside the path. In "/a%2" the sign is at 2 and the size is 4, so
        // high becomes -1 and the next line does not read past the end. For "%41" the result is 4
        // * 16 + 1 = 65, the letter A.
        const int high = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(path[i + 2]) : -1;
        // A NUL would cut the path short where the system reads it.
        if (low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(decoded).lexically_normal();
}

std::string PathKey(std::string_view uri) {
    const std::optional<std::filesystem::path> path = PathOfUri(uri);
    return path ? path->lexically_normal().string() : std::string();
}

std::string UriOfPath(const std::filesystem::path& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path.generic_string()) {
        // Where char is signed, a byte above 127 is negative and would index before kHex; as
        // unsigned, 0xC3 gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

// Comparing whole elements keeps "/a/bc" out of "/a/b", which a comparison of strings would let
// in.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        // A folder given with a trailing slash ends in an empty element.
        if (f->empty() && std::next(f) == folder.end()) {
            return true;
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

} // namespace cexpr_lsp
