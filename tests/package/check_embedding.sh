#!/usr/bin/env bash
# Builds the README's embedding example as the README says, from a folder laid out as the
# repository root with "build" standing for the build under test: the program in the ```cpp block
# that holds main, saved as app.cpp, compiled with the README's "c++ ... -lcexpr" command (the
# build's compiler and flags in place of c++), then run with no LD_LIBRARY_PATH, so that it finds
# libcexpr.so.1 through the rpath alone, and its output compared with the README's. Then the same
# program built with the README's consumer CMakeLists.txt against the build tree's CMake package.
#
#   check_embedding.sh --build=DIR --source=DIR [--cxx=CXX] [--cxxflags=FLAGS] [--exe-ldflags=FLAGS]
#
# Exits 0 when the example builds and prints what the README shows, 77 (skipped) for the CMake part
# when the build tree has no CMake package, 1 otherwise.
#
# SPDX-License-Identifier: MIT
set -euo pipefail

. "$(dirname "$0")/common.sh"
parse_arguments "$@"

make_work_directory cexpr-embedding
root=$work/root
make_root_view "$root"
rm -f "$root/app.cpp" "$root/app"

section() { awk '$0 == "## Embedding it" { on = 1; next } on && /^## / { exit } on' "$source/README.md"; }
section | awk '/^```cpp$/ { n++; on = 1; next } /^```$/ { on = 0 } on { print > (dir "/block" n ".cpp") }' \
    dir="$work"
program=$(grep -l '^int main' "$work"/block*.cpp | head -n 1) || fail "no program in the README"
cp "$program" "$root/app.cpp"

# The section is read whole first: grep -m 1 reading from the pipe would stop the writer early,
# which pipefail reports as a failure.
embedding=$(section)
build_line=$(grep -m 1 '^c++ .*-lcexpr' <<<"$embedding") ||
    fail "no 'c++ ... -lcexpr' command in the README"
grep -q -- '-Wl,-rpath' <<<"$build_line" || fail "the README's build command sets no rpath"
step "$build_line"
(cd "$root" && bash -c "${cxx:-c++} $cxxflags ${build_line#c++ } $exe_ldflags") ||
    fail "the README's build command failed"

split_sessions "## Embedding it" "### Checklist for an evaluator"
(unset LD_LIBRARY_PATH && check_sessions "$root")

step "the README's consumer CMakeLists.txt"
[ -f "$build/cexpr-config.cmake" ] || skip "the build tree has no CMake package (CEXPR_INSTALL is off)"
mkdir -p "$work/project"
awk '/^```cmake$/ { on = 1; text = ""; next } on && /^```$/ { on = 0; if (text ~ /^cmake_minimum_required/) { printf "%s", text; exit } }
     on { text = text $0 "\n" }' "$source/README.md" >"$work/project/CMakeLists.txt"
[ -s "$work/project/CMakeLists.txt" ] || fail "no complete CMakeLists.txt in the README"
cp "$program" "$work/project/app.cpp"
consumer=$work/project # the project that build_consumer builds
build_consumer project-build -Dcexpr_DIR="$build"
rm -f "$root/app"
cp "$(consumer_program project-build app)" "$root/app"
(unset LD_LIBRARY_PATH && check_sessions "$root")
