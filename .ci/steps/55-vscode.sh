#!/usr/bin/env bash
# The VS Code extension in a real VS Code: installs chromium, ripgrep, libkrb5-dev and the tools
# that build code-server's native modules, builds the cexpr tool (Release, without tests), installs
# code-server from the npm registry into build-vscode/code-server (kept, so a rerun skips it) and
# runs editors/tests/vscode under a time limit. Screenshots are left in build-vscode/screenshots.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps --minimal

# A word is a Debian package, present when dpkg knows it installed, or COMMAND=PACKAGE, present
# when COMMAND is on PATH (node and npm may come from elsewhere than Debian).
missing=()
for word in ninja-build g++ make python3 libkrb5-dev ripgrep chromium=chromium \
    node=nodejs npm=npm; do
    if [[ $word == *=* ]]; then
        command -v "${word%%=*}" >/dev/null 2>&1 || missing+=("${word#*=}")
    else
        dpkg -s "$word" >/dev/null 2>&1 || missing+=("$word")
    fi
done
if ((${#missing[@]})); then
    echo "== installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -o DPkg::Lock::Timeout=600
    apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
    echo "55-vscode: code-server 4.100.3 needs node 20 or later; this machine has $(node --version)" >&2
    exit 1
fi

echo "== the cexpr tool"
cmake -S . -B build-vscode/tool -G Ninja -DCMAKE_BUILD_TYPE=Release -DCEXPR_BUILD_TESTS=OFF \
    -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_BUILD_EXAMPLES=OFF -DCEXPR_INSTALL=OFF >/dev/null
cmake --build build-vscode/tool -j "${CEXPR_JOBS:-$(nproc)}" --target cexpr_tool

echo "== code-server"
started=$SECONDS
timeout 1200 editors/tests/vscode/install-code-server build-vscode/code-server
(cd editors/tests/vscode && npm ci --no-audit --no-fund)
echo "-- installing took $((SECONDS - started)) s"

echo "== the extension in code-server"
started=$SECONDS
rm -rf build-vscode/screenshots
CEXPR_TOOL="$PWD/build-vscode/tool/tools/cexpr" CEXPR_SCREENSHOTS=build-vscode/screenshots \
    timeout --kill-after=30 600 node editors/tests/vscode/vscode.test.js
echo "-- the VS Code test took $((SECONDS - started)) s"
ls build-vscode/screenshots
