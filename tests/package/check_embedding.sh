#!/usr/bin/env bash
# Builds the README's embedding example as the README says, from a folder laid out as the
# repository root with "build" standing for the build under test: the README's build commands run
# as written, with the program in the ```cpp block that holds main saved as app.cpp in the
# temporary folder they go to and the build's compiler and flags in place of c++; nothing may be
# written into the repository. The program is then run with no LD_LIBRARY_PATH, so that it finds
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
before=$(ls -A "$root")

section() { awk '$0 == "## Embedding it" { on = 1; next } on && /^## / { exit } on' "$source/README.md"; }
section | awk '/^```cpp$/ { n++; on = 1; next } /^```$/ { on = 0 } on { print > (dir "/block" n ".cpp") }' \
    dir="$work"
program=$(grep -l '^int main' "$work"/block*.cpp | head -n 1) || fail "no program in the README"

# The section is read whole first: grep -m 1 reading from the pipe would stop the writer early,
# which pipefail reports as a failure.
embedding=$(section)
block=$(awk '/^```sh$/ { on = 1; next } on && /^```$/ { exit } on' <<<"$embedding")
grep -q '^c++ .*-lcexpr' <<<"$block" || fail "no 'c++ ... -lcexpr' command in the README"
grep -q -- '-Wl,-rpath' <<<"$block" || fail "the README's build command sets no rpath"
# The block as written, from the repository root, with the program saved as app.cpp where the
# block has gone and the build's compiler and flags in place of c++; then where that was.
mkdir -p "$work/tmp"
script=$(while IFS= read -r line; do
    case "$line" in
    "c++ "*) printf 'cp %q app.cpp && %s %s %s %s\n' "$program" "${cxx:-c++}" "$cxxflags" "${line#c++ }" "$exe_ldflags" ;;
    *) printf '%s\n' "$line" ;;
    esac
done <<<"$block")
step "$block"
(cd "$root" && TMPDIR="$work/tmp" bash -euc "$script"$'\n'"pwd >'$work/app-folder'") ||
    fail "the README's build commands failed"
app_folder=$(cat "$work/app-folder")
case "$app_folder" in
"$work/tmp"/*) ;;
*) fail "the README's commands build in $app_folder, not in a temporary folder" ;;
esac
[ "$(ls -A "$root")" = "$before" ] || fail "the README's commands write into the repository"

split_sessions "## Embedding it" "### Checklist for an evaluator"
(unset LD_LIBRARY_PATH && check_sessions "$app_folder")

step "the README's consumer CMakeLists.txt"
[ -f "$build/cexpr-config.cmake" ] || skip "the build tree has no CMake package (CEXPR_INSTALL is off)"
mkdir -p "$work/project"
awk '/^```cmake$/ { on = 1; text = ""; next } on && /^```$/ { on = 0; if (text ~ /^cmake_minimum_required/) { printf "%s", text; exit } }
     on { text = text $0 "\n" }' "$source/README.md" >"$work/project/CMakeLists.txt"
[ -s "$work/project/CMakeLists.txt" ] || fail "no complete CMakeLists.txt in the README"
cp "$program" "$work/project/app.cpp"
consumer=$work/project # the project that build_consumer builds
build_consumer project-build -Dcexpr_DIR="$build"
rm -f "$app_folder/app"
cp "$(consumer_program project-build app)" "$app_folder/app"
(unset LD_LIBRARY_PATH && check_sessions "$app_folder")
