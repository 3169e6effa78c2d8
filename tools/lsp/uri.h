// File URIs and the paths they name, for the declarations files the server reads from the disk
// and the documents it must tell apart by folder. Only the file scheme names a path; its host
// must be empty or localhost, and its path is percent-decoded.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_LSP_URI_H
#define CEXPR_LSP_URI_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cexpr_lsp {

// The absolute path a file URI names, with "." and ".." taken out by name; nothing for another
// scheme, a host, a relative path, or a percent sign that does not start an escape.
std::optional<std::filesystem::path> PathOfUri(std::string_view uri);

// The path of a file URI as the server names files by it (the string of PathOfUri's, made
// normal), or empty.
std::string PathKey(std::string_view uri);

// A file URI for an absolute path: every byte but letters, digits, "-._~" and "/" escaped.
std::string UriOfPath(const std::filesystem::path& path);

// Whether `path` is `folder` or lies inside it (both as PathOfUri gives them).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace cexpr_lsp

#endif
