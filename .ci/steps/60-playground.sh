#!/usr/bin/env bash
# The WebAssembly module and the playground page: installs emscripten, node, npm and chromium if
# they are missing (scripts/install-deps --playground), builds the native tool (without tests or
# benchmarks) and the playground, then compares the module with the tool's JSON output (declared
# variables too), tests evaluate, declarations and the module's safety, and runs the browser test
# in headless chromium. Screenshots are left in build-wasm/screenshots.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps --playground

jobs=$(nproc)
echo "== native tool for the comparison"
cmake -S . -B build-playground-tool -G Ninja -DCMAKE_BUILD_TYPE=Release -DCEXPR_BUILD_TESTS=OFF \
    -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_INSTALL=OFF >/dev/null
cmake --build build-playground-tool -j "$jobs" --target cexpr_tool

echo "== WebAssembly module and playground site"
jobs=$jobs playground/build

echo "== module against the native tool, evaluate, declared variables, and the module after an abort and at its limit"
CEXPR_TOOL=build-playground-tool/tools/cexpr node --test playground/tests/native_equal.test.js \
    playground/tests/evaluate.test.js playground/tests/module.test.js \
    playground/tests/declared_equal.test.js playground/tests/declared.test.js

echo "== browser test"
rm -rf build-wasm/screenshots
CEXPR_SCREENSHOTS=build-wasm/screenshots node --test playground/tests/browser.test.js
ls build-wasm/screenshots
