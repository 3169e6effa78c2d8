// The walk up from a folder to the root, one cexpr.json looked for at each step.
//
// SPDX-License-Identifier: MIT
#include "cexpr_declarations/find_file.h"

#include "cexpr_declarations/load.h"

#include <system_error>

namespace cexpr_declarations {

std::optional<std::filesystem::path> FindDeclarationsFile(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path at = folder.empty() ? fs::current_path(ec) : fs::absolute(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    at = at.lexically_normal();
    // "/a/b/" names the folder "/a/b".
    if (at.filename().empty() && at.has_relative_path()) {
        at = at.parent_path();
    }
    for (;;) {
        fs::path candidate = at / kFileName;
        if (fs::is_regular_file(candidate, ec)) {
            return candidate;
        }
        fs::path parent = at.parent_path();
        // The root is its own parent.
        if (parent == at || parent.empty()) {
            return std::nullopt;
        }
        at = std::move(parent);
    }
}

} // namespace cexpr_declarations
