// Finding the declarations file of a project: the first cexpr.json in a folder or in one of its
// parents, as the tool looks for it from the current folder.
//
// SPDX-License-Identifier: MIT
#ifndef CEXPR_DECLARATIONS_FIND_FILE_H
#define CEXPR_DECLARATIONS_FIND_FILE_H

#include <filesystem>
#include <optional>

namespace cexpr_declarations {

// The path of the nearest cexpr.json that is a file (or a link to one), looking in `folder`, then
// in each parent up to the root; nothing when there is none. The folder is made absolute first
// (from the current folder; an empty path is the current folder), and its parents are taken from
// its path as written, ".." resolved by name. Errors of the file system (a folder that cannot be
// read) count as no file there.
std::optional<std::filesystem::path> FindDeclarationsFile(const std::filesystem::path& folder);

} // namespace cexpr_declarations

#endif
