#!/usr/bin/env bash
# The language server: builds the tool with its lsp subcommand and the server's unit tests, then
# drives `cexpr lsp` through every request with node's test runner (vscode-languageserver-protocol),
# compares its diagnostics with `cexpr check --json`, checks the VS Code extension's TextMate
# grammar (vscode-textmate), and attaches Neovim's built-in client to a *.cexpr file (diagnostics
# and omni completion).
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(nlohmann-json3-dev neovim libcli11-dev libgtest-dev cmake ninja-build g++)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# Node may come from elsewhere than Debian (with npm inside it): only the commands matter.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -o DPkg::Lock::Timeout=600
    "${as_root[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

build=build-lsp
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCEXPR_WERROR=ON \
    -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_BUILD_EXAMPLES=OFF
cmake --build "$build" -j "${CEXPR_JOBS:-$(nproc)}" --target cexpr_tool cexpr_lsp_tests
"$build/tools/lsp/tests/cexpr_lsp_tests" --gtest_brief=1

export CEXPR_TOOL="$PWD/$build/tools/cexpr"
(cd editors/tests && npm ci --no-audit --no-fund && timeout 600 node --test protocol.test.js native_equal.test.js grammar.test.js)

timeout 120 nvim --headless -u editors/tests/nvim/minimal.lua -c "luafile editors/tests/nvim/run.lua"
