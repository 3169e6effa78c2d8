#!/usr/bin/env bash
# The C interface and the bindings on it: builds the C library, the native tool and the C tests,
# runs the C tests (plain, then under AddressSanitizer and UndefinedBehaviorSanitizer with gcc,
# then the thread test under ThreadSanitizer with clang), installs the build into a prefix, and
# builds and tests the Rust crate (cargo, offline, no crates from a registry) and the Go module
# (cgo, GOPROXY=off) against it through pkg-config, running each binding's README example and
# comparing its output with the pinned one. Their tests compare generated texts with the native
# tool's --json output. Last, the README's section on them: its C program is built and run, and
# its Rust and Go programs and outputs must be the shipped examples'.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=$(nproc)

packages=(golang-go pkg-config cmake ninja-build g++ clang libgtest-dev libcli11-dev
          nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# The machine's own cargo when there is one, Debian's otherwise (the crate builds with 1.63).
[ -x /root/.cargo/bin/cargo ] && export PATH="/root/.cargo/bin:$PATH"
command -v cargo >/dev/null || missing+=(cargo)
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -o DPkg::Lock::Timeout=600
    apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

c_tests='^(c_|CThreads\.|CAllocation\.|CCallbacks\.)'

echo "-- the C interface, its tests and the native tool"
build=build-bindings
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCEXPR_WERROR=ON \
    -DCEXPR_BUILD_BENCHMARKS=OFF >/dev/null
# What the install needs, and the C tests.
cmake --build "$build" -j "$jobs" --target cexpr cexpr_static cexpr_eval cexpr_eval_static \
    cexpr_tool cexpr_c cexpr_c_static cexpr_c_api_test cexpr_evaluate_test cexpr_grammar_table_test \
    cexpr_c_declarations_test cexpr_c_declarations_table_test \
    cexpr_c_header_c90 cexpr_c_header_c99 cexpr_c_thread_tests cexpr_c_allocation_tests \
    cexpr_c_callback_tests cexpr_c_example
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$c_tests" --no-tests=error

echo "-- the C tests under AddressSanitizer and UndefinedBehaviorSanitizer (gcc)"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=gcc CXX=g++ cmake -S . -B build-bindings-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCEXPR_WERROR=ON -DCEXPR_BUILD_TOOLS=OFF -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_INSTALL=OFF \
    -DCMAKE_C_FLAGS="-O1 $sanitize" -DCMAKE_CXX_FLAGS="-O1 $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-bindings-asan -j "$jobs" --target cexpr_c_api_test cexpr_evaluate_test cexpr_grammar_table_test \
    cexpr_c_declarations_test cexpr_c_declarations_table_test cexpr_c_header_c90 cexpr_c_header_c99 cexpr_c_thread_tests cexpr_c_allocation_tests \
    cexpr_c_callback_tests cexpr_c_example
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-bindings-asan --output-on-failure -j "$jobs" -R "$c_tests" --no-tests=error

echo "-- the C interface from many threads under ThreadSanitizer (clang)"
tsan="-fsanitize=thread -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-bindings-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCEXPR_WERROR=ON -DCEXPR_BUILD_TOOLS=OFF -DCEXPR_BUILD_BENCHMARKS=OFF -DCEXPR_INSTALL=OFF \
    -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
    -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build-bindings-tsan -j "$jobs" --target cexpr_c_thread_tests
# setarch -R: clang 14's ThreadSanitizer cannot start with the kernel's address randomisation.
TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R \
    build-bindings-tsan/bindings/c/tests/cexpr_c_thread_tests --gtest_brief=1

echo "-- installed into a prefix, found through pkg-config"
prefix=$root/$build/prefix
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
export LD_LIBRARY_PATH="$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export CEXPR_TOOL="$root/$build/tools/cexpr"

echo "-- Rust: $(cargo --version)"
export CARGO_TARGET_DIR="$root/$build/cargo"
(cd bindings/rust && cargo test --offline)
(cd bindings/rust && cargo run --offline --quiet --example readme) >"$build/rust-readme.out"
diff -u bindings/rust/examples/readme.out "$build/rust-readme.out"

echo "-- Go: $(go version)"
export GOPROXY=off GOFLAGS= GOPATH="$root/$build/gopath" GOCACHE="$root/$build/gocache"
(cd bindings/go && go vet ./... && go test -count=1 ./...)
(cd bindings/go && go run ./examples/readme) >"$build/go-readme.out"
diff -u bindings/go/examples/readme/readme.out "$build/go-readme.out"
echo "-- the README's section: its C program built and run, the Rust and Go programs as shipped"
# The lines of the N-th code block in the language (empty: a block of output) of the section.
readme_block() { # language, N
    awk -v lang="$1" -v want="$2" '
        $0 == "## From C, Rust and Go" { on = 1; next }
        on && /^## / { exit }
        !on { next }
        /^```/ { if (inside) { inside = 0; printing = 0 } else { inside = 1
                 if (substr($0, 4) == lang) { n++; printing = (n == want) } }; next }
        printing { print }
    ' README.md
}
readme_block c 1 >"$build/app.c"
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$build/app.c" $(pkg-config --cflags --libs cexpr-c) \
    -o "$build/app-c"
diff -u <(readme_block "" 1) <("$build/app-c")
diff -u <(readme_block rust 1) <(tail -n +4 bindings/rust/examples/readme.rs)
diff -u <(readme_block "" 2) bindings/rust/examples/readme.out
diff -u <(readme_block go 1) <(tail -n +4 bindings/go/examples/readme/main.go)
diff -u <(readme_block "" 3) bindings/go/examples/readme/readme.out
echo "== bindings passed"
