#!/usr/bin/env bash
# The smallest build a newcomer can make: a configure with none of the optional dependencies
# (GoogleTest, CLI11, Google Benchmark) must succeed, say once for each what it leaves out, and
# build and install the library. CLI11's header is also hidden from the tool's fallback search.
# Then each dependency missing alone: the configure succeeds and says that one message only.
#
# SPDX-License-Identifier: MIT
set -euo pipefail

scripts/install-deps --minimal

declare -A hide=(
    [GTest]="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
    [CLI11]="-DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON -DCMAKE_IGNORE_PATH=/usr/include"
    [benchmark]="-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
)
declare -A message=(
    [GTest]="GoogleTest not found: the tests are not built"
    [CLI11]="CLI11 not found: the cexpr tool and its tests are not built"
    [benchmark]="Google Benchmark not found, the benchmarks are not built"
)
# Configures folder $1 with the named dependencies hidden and checks the messages it prints.
configure_without() { # folder, dependency...
    local folder=$1 log=$1.log flags=() dependency count
    shift
    for dependency in "$@"; do
        # shellcheck disable=SC2206 # the flags are words
        flags+=(${hide[$dependency]})
    done
    rm -rf "$folder"
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release "${flags[@]}" >"$log" 2>&1 ||
        { cat "$log"; echo "FAILED: configure without $*" >&2; exit 1; }
    for dependency in GTest CLI11 benchmark; do
        count=$(grep -cF "${message[$dependency]}" "$log" || true)
        case " $* " in
        *" $dependency "*) [ "$count" = 1 ] ;;
        *) [ "$count" = 0 ] ;;
        esac || { cat "$log"; echo "FAILED: without $*: '${message[$dependency]}' said $count times" >&2; exit 1; }
    done
    if grep -q "CMake Error\|CMake Warning" "$log"; then
        cat "$log"
        echo "FAILED: the configure without $* reports errors or warnings" >&2
        exit 1
    fi
}

# Every folder and log of this step lies in one folder.
base="build-newcomer"
rm -rf "$base"
mkdir -p "$base"
for dependency in GTest CLI11 benchmark; do
    configure_without "$base/without-$dependency" "$dependency"
    rm -rf "$base/without-$dependency"
done

build=$base/minimal
configure_without "$build" GTest CLI11 benchmark

cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$build-prefix" >/dev/null
for file in include/cexpr.h lib/libcexpr.so.1 lib/libcexpr.a lib/pkgconfig/cexpr.pc; do
    [ -e "$build-prefix/$file" ] || { echo "FAILED: the minimal install lacks $file" >&2; exit 1; }
done
[ ! -e "$build-prefix/bin/cexpr" ] || { echo "FAILED: the tool was built without CLI11" >&2; exit 1; }
echo "minimal build: configured without the optional dependencies, built and installed"
