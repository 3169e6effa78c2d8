#!/usr/bin/env bash
# The language server: installs what its tests need (scripts/install-deps --editors), builds the
# tool with its lsp subcommand and the server's unit tests, then drives `cexpr lsp` through every
# request with node's test runner (vscode-languageserver-protocol), with declarations files too
# (the shared declarations table, quick fixes, the file edited and changed, bad files), with the
# failed cases of `cexpr test` as diagnostics (against the tool's own words), compares
# its diagnostics with `cexpr check --json`, checks the VS Code extension's TextMate grammar
# (vscode-textmate), and attaches Neovim's built-in client to a *.cexpr file (diagnostics, omni
# completion, and a quick fix of a misspelt name applied).
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps --editors

build=build-lsp
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCEXPR_WERROR=ON \
    -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_BUILD_EXAMPLES=OFF
cmake --build "$build" -j "${CEXPR_JOBS:-$(nproc)}" --target cexpr_tool cexpr_lsp_tests
"$build/tools/lsp/tests/cexpr_lsp_tests" --gtest_brief=1

export CEXPR_TOOL="$PWD/$build/tools/cexpr"
(cd editors/tests && npm ci --no-audit --no-fund && timeout 600 node --test protocol.test.js declarations.test.js cases.test.js native_equal.test.js grammar.test.js)

timeout 120 nvim --headless -u editors/tests/nvim/minimal.lua -c "luafile editors/tests/nvim/run.lua"
