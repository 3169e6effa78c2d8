#!/usr/bin/env bash
# The library and its tests on the platforms the code claims beyond x86-64 Linux: big-endian
# IBM Z (cross g++, tests under qemu-user), 32-bit x86 (g++ -m32, tests native) and 64-bit
# Windows (MinGW-w64 cross g++, the DLLs' export tables compared with the Linux lists, tests under
# wine64, the thread tests once more with wine's heap checks). GoogleTest is built for each from
# the sources Debian ships. Only the library and the tests are built; each platform's time is
# printed.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=$(nproc)

packages=(cmake ninja-build googletest g++-s390x-linux-gnu qemu-user lib32stdc++-12-dev
    lib32gcc-12-dev libc6-dev-i386 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update
    "${as_root[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 \
        "${missing[@]}"
fi

# GoogleTest from /usr/src/googletest, built and installed for one toolchain into build/gtest.
build_gtest() {
    local build=$1 toolchain=$2
    cmake -S /usr/src/googletest -B "$build/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
        -DCMAKE_INSTALL_PREFIX="$root/$build/gtest" >/dev/null
    cmake --build "$build/gtest-build" -j "$jobs" >/dev/null
    cmake --install "$build/gtest-build" >/dev/null
}

# The library and its tests for one toolchain, warnings as errors, built and run.
build_and_test() {
    local build=$1 toolchain=$2
    shift 2
    build_gtest "$build" "$toolchain"
    local gtest_dir
    gtest_dir=$(dirname "$(find "$root/$build/gtest" -name GTestConfig.cmake | head -n 1)")
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" -DGTest_DIR="$gtest_dir" -DCEXPR_WERROR=ON \
        -DCEXPR_BUILD_TOOLS=OFF -DCEXPR_BUILD_EXAMPLES=OFF -DCEXPR_BUILD_BENCHMARKS=OFF \
        -DCEXPR_INSTALL=OFF "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error
    # The differential test against the reference parser must be among those run.
    ctest --test-dir "$build" -N -R '^Differential\.' | grep -q 'Total Tests: [1-9]'
}

started=$SECONDS
echo "-- big-endian: s390x under qemu-user"
export QEMU_LD_PREFIX=/usr/s390x-linux-gnu
build_and_test build-s390x cmake/toolchains/s390x-linux-gnu.cmake
echo "-- s390x took $((SECONDS - started)) s"

started=$SECONDS
echo "-- 32-bit x86: g++ -m32"
build_and_test build-i686 cmake/toolchains/i686-linux-gnu.cmake
echo "-- i686 took $((SECONDS - started)) s"

started=$SECONDS
echo "-- Windows: MinGW-w64 DLL under wine64"
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all
# The prefix is made once, and one wine server kept for the whole build, before the tests' discovery
# starts many wine processes at once: several of them making the prefix or starting a server
# together can fail.
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k || true; rm -rf "$WINEPREFIX"' EXIT
# The MinGW runtime DLLs, and the library's DLL beside the test programs.
export WINEPATH="/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
build_and_test build-mingw cmake/toolchains/x86_64-w64-mingw32.cmake \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$root/build-mingw/bin"
# Threads that compile and check and then end, with wine's heap checks on: a thread's kept objects
# freed in memory already freed (as thread_local destructors once were, emulated thread_local
# storage being gone by then) show as warnings, which the tests alone may not.
for run in "cexpr_eval_tests --gtest_filter=Threads.*" "cexpr_c_thread_tests"; do
    read -r program filter <<<"$run"
    WINEDEBUG=warn+heap /usr/lib/wine/wine64 "build-mingw/bin/$program.exe" $filter --gtest_brief=1 \
        >build-mingw/heap-check.log 2>&1 || { cat build-mingw/heap-check.log; exit 1; }
    if grep -q 'warn:heap' build-mingw/heap-check.log; then
        echo "$program: wine's heap checks warned:" >&2
        grep 'warn:heap' build-mingw/heap-check.log | head -n 20 >&2
        exit 1
    fi
done
# A DLL's export name table, demangled, one name a line.
dll_exports() {
    x86_64-w64-mingw32-objdump -p "$1" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] \(+base\[ *[0-9]*\] *\)\{0,1\}//p' |
        x86_64-w64-mingw32-c++filt | LC_ALL=C sort -u
}
# The core DLL's exports against the Linux library's exact list. The one difference allowed:
# MinGW exports a class's type information but not the string of its name, which the type
# information points to and which hosts never name themselves.
dll_exports build-mingw/bin/libcexpr.dll >build-mingw/exports.txt
grep -v '^typeinfo name for ' tests/exported_symbols.txt | LC_ALL=C sort -u >build-mingw/expected.txt
if ! diff -u build-mingw/expected.txt build-mingw/exports.txt; then
    echo "libcexpr.dll exports differ from tests/exported_symbols.txt" >&2
    exit 1
fi
# The C interface's DLL exports its C functions and nothing of the core or the evaluator it carries.
dll_exports build-mingw/bin/libcexpr_c.dll >build-mingw/c_exports.txt
if ! diff -u bindings/c/tests/exported_symbols.txt build-mingw/c_exports.txt; then
    echo "libcexpr_c.dll exports differ from bindings/c/tests/exported_symbols.txt" >&2
    exit 1
fi
# The evaluator's DLL holds the core's objects, compiled without the export attribute: it exports
# its own namespace and nothing else.
dll_exports build-mingw/bin/libcexpr_eval.dll >build-mingw/eval-exports.txt
foreign=$(grep -v -E '^((typeinfo|typeinfo name|vtable) for )?cexpr_eval::' build-mingw/eval-exports.txt || true)
if [ -n "$foreign" ] || ! grep -q '^cexpr_eval::Compile' build-mingw/eval-exports.txt; then
    echo "libcexpr_eval.dll exports symbols outside cexpr_eval, or not Compile:" >&2
    echo "$foreign" >&2
    exit 1
fi
echo "-- mingw took $((SECONDS - started)) s"
