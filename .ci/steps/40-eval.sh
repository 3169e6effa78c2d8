#!/usr/bin/env bash
# The evaluator component under ThreadSanitizer: one program evaluated from many threads at once,
# each with variables of its own. Its other tests run with the core's in the builds before this
# step (plain, sanitizers, g++), its package checks with the core's, and its fuzz target in
# fuzz/run.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
tsan="-fsanitize=thread -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-eval-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCEXPR_WERROR=ON -DCEXPR_BUILD_TOOLS=OFF -DCEXPR_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
    -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-eval-tsan -j "$(nproc)" --target cexpr_eval_tests
# setarch -R: ThreadSanitizer needs a layout without address randomisation on some kernels.
TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R build-eval-tsan/eval/tests/cexpr_eval_tests \
    --gtest_filter='Threads.*:Program.*:Bindings.*' --gtest_brief=1
echo "== evaluator under ThreadSanitizer passed"
