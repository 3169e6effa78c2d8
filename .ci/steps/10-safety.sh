#!/usr/bin/env bash
# The lexer's portable scan, which machines without SSE2 use, built on purpose here (where SSE2 is
# always there) and run through the core's test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with clang. The core's sanitizer run already covers the SSE2 scan,
# the static-linking host and the evaluator that runs from its destructor.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# C programs (the C interface's tests and consumers) link through the C driver, which leaves out
# the sanitizers' C++ runtime that the library's instrumented C++ code calls: name it.
c_programs="-fsanitize-link-c++-runtime -lstdc++"
CC=clang CXX=clang++ cmake -S . -B build-portable-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCEXPR_WERROR=ON \
    -DCEXPR_PORTABLE_SCAN=ON -DCEXPR_BUILD_TOOLS=OFF -DCEXPR_BUILD_EXAMPLES=OFF \
    -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_INSTALL=OFF \
    -DCMAKE_CXX_FLAGS="-O1 $sanitize" -DCMAKE_C_FLAGS="-O1 $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize $c_programs" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
# The core's own tests are the ones that tell the scans apart; the components above the core read
# the same report, which the sanitizer run of the whole build covers.
cmake --build build-portable-asan -j "$jobs" --target tests/all
# The build must really use the portable scan: no SSE2 compare in the lexer's objects.
if objdump -d build-portable-asan/CMakeFiles/cexpr_objects.dir/src/syntaxer/*.o \
    build-portable-asan/CMakeFiles/cexpr_objects.dir/src/lexer/*.o | grep -q pcmpeqb; then
    echo "CEXPR_PORTABLE_SCAN build still uses the SSE2 scan" >&2
    exit 1
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-portable-asan/tests --output-on-failure -j "$jobs" --no-tests=error
