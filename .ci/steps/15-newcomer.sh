#!/usr/bin/env bash
# The smallest build a newcomer can make: a configure with none of the optional dependencies
# (GoogleTest, CLI11, Google Benchmark) must succeed, say once for each what it leaves out, and
# build and install the library. CLI11's header is also hidden from the tool's fallback search.
set -euo pipefail

scripts/install-deps --minimal

build=build-minimal
rm -rf "$build" "$build-prefix"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_IGNORE_PATH=/usr/include \
    >"$build.log" 2>&1 || { cat "$build.log"; echo "FAILED: minimal configure" >&2; exit 1; }
for message in "GoogleTest not found: the tests are not built" \
    "CLI11 not found: the cexpr tool and its tests are not built" \
    "Google Benchmark not found, the benchmarks are not built"; do
    count=$(grep -cF "$message" "$build.log" || true)
    [ "$count" = 1 ] || { cat "$build.log"; echo "FAILED: '$message' said $count times" >&2; exit 1; }
done
if grep -q "CMake Error\|CMake Warning" "$build.log"; then
    cat "$build.log"
    echo "FAILED: the minimal configure reports errors or warnings" >&2
    exit 1
fi

cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$build-prefix" >/dev/null
for file in include/cexpr.h lib/libcexpr.so.1 lib/libcexpr.a lib/pkgconfig/cexpr.pc; do
    [ -e "$build-prefix/$file" ] || { echo "FAILED: the minimal install lacks $file" >&2; exit 1; }
done
[ ! -e "$build-prefix/bin/cexpr" ] || { echo "FAILED: the tool was built without CLI11" >&2; exit 1; }
echo "minimal build: configured without the optional dependencies, built and installed"
