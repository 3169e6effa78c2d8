#!/usr/bin/env bash
# Builds the README's embedding example as the README says, from a folder laid out as the
# repository root with "build" standing for the build under test: the program in the ```cpp block
# that holds main, saved as app.cpp, compiled with the README's "c++ ... -lcexpr" command (the
# build's compiler and flags in place of c++), then run with no LD_LIBRARY_PATH, so that it finds
# libcexpr.so.1 through the rpath alone, and its output compared with the README's.
#
#   check_embedding.sh --build=DIR --source=DIR [--cxx=CXX] [--cxxflags=FLAGS] [--exe-ldflags=FLAGS]
#
# Exits 0 when the example builds and prints what the README shows, 1 otherwise.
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

build_line=$(section | grep -m 1 '^c++ .*-lcexpr') || fail "no 'c++ ... -lcexpr' command in the README"
grep -q -- '-Wl,-rpath' <<<"$build_line" || fail "the README's build command sets no rpath"
step "$build_line"
(cd "$root" && bash -c "${cxx:-c++} $cxxflags ${build_line#c++ } $exe_ldflags") ||
    fail "the README's build command failed"

split_sessions "## Embedding it" "### Checklist for an evaluator"
(unset LD_LIBRARY_PATH && check_sessions "$root")
