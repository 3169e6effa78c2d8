#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, moves the installed tree elsewhere, and checks what
# a user of the moved copy gets: the exact list of installed files, the SONAME and its links, the
# pkg-config file (which must follow the move without help), and the
# consumer project in tests/package/consumer built and run against it through find_package and
# through pkg-config. Then builds the same consumer against the build tree's own package, and
# against the source folder with add_subdirectory and with FetchContent, and checks that such a
# parent project installs none of the library.
#
#   check_install.sh --build=DIR --source=DIR [--config=CFG] [--cxx=CXX] [--cxxflags=FLAGS]
#                    [--cc=CC] [--cflags=FLAGS]
#                    [--exe-ldflags=FLAGS] [--shared-ldflags=FLAGS] [--generator=GEN]
#                    --prefix=CONFIGURED_PREFIX --libdir=LIBDIR [--includedir=INCLUDEDIR]
#                    --version=X.Y.Z --tool=0|1
#
# Exits 0 when every check passes, 77 (skipped) when the tree cannot be checked here, 1 otherwise.
#
# SPDX-License-Identifier: MIT
set -euo pipefail

. "$(dirname "$0")/common.sh"
parse_arguments "$@"

for dir in "$libdir" "$includedir"; do
    case "$dir" in
    /*) skip "the absolute install directory $dir lies outside a temporary prefix" ;;
    esac
done
require_programs pkg-config make readelf

make_work_directory cexpr-install
# Installed in one place and used from another: nothing of the install may name where it was made.
installed_at=$work/installed
prefix=$work/moved/prefix

step "install into $installed_at, then move it to $prefix"
cmake --install "$build" --prefix "$installed_at" "${config_args[@]}" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
mkdir -p "$work/moved"
mv "$installed_at" "$prefix"

step "installed files"
config_lower=$(tr '[:upper:]' '[:lower:]' <<<"${config:-noconfig}")
expected_files="$includedir/cexpr.h
$includedir/cexpr_eval.h
$libdir/cmake/cexpr/cexpr-config-version.cmake
$libdir/cmake/cexpr/cexpr-config.cmake
$libdir/cmake/cexpr/cexpr-targets-$config_lower.cmake
$libdir/cmake/cexpr/cexpr-targets.cmake
$libdir/libcexpr.a
$libdir/libcexpr.so
$libdir/libcexpr.so.1
$libdir/libcexpr.so.$version
$libdir/pkgconfig/cexpr.pc
$libdir/libcexpr_eval.a
$libdir/libcexpr_eval.so
$libdir/libcexpr_eval.so.1
$libdir/libcexpr_eval.so.$version
$libdir/pkgconfig/cexpr-eval.pc
$includedir/cexpr_c.h
$libdir/libcexpr_c.a
$libdir/libcexpr_c.so
$libdir/libcexpr_c.so.1
$libdir/libcexpr_c.so.$version
$libdir/pkgconfig/cexpr-c.pc
share/doc/libcexpr-c1/copyright
share/doc/libcexpr1/copyright
share/doc/libcexpr-eval1/copyright
share/doc/libcexpr-dev/copyright"
[ "$tool" = 1 ] && expected_files+=$'\n'"bin/cexpr"$'\n'"share/doc/cexpr/copyright"$'\n'"share/man/man1/cexpr.1"$'\n'"share/bash-completion/completions/cexpr"
expected_files=$(LC_ALL=C sort <<<"$expected_files")
actual_files=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] ||
    fail "installed files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"

step "licence"
for p in libcexpr1 libcexpr-eval1 libcexpr-c1 libcexpr-dev $([ "$tool" = 1 ] && echo cexpr); do
    check_copyright_file "$prefix/share/doc/$p/copyright" || fail "share/doc/$p/copyright"
done

step "SONAME and its links"
lib=$prefix/$libdir
[ -f "$lib/libcexpr.so.$version" ] && [ ! -L "$lib/libcexpr.so.$version" ] ||
    fail "libcexpr.so.$version is not a regular file"
[ "$(readlink "$lib/libcexpr.so.1")" = "libcexpr.so.$version" ] || fail "libcexpr.so.1 link"
[ "$(readlink "$lib/libcexpr.so")" = "libcexpr.so.1" ] || fail "libcexpr.so link"
readelf -d "$lib/libcexpr.so.$version" | grep -q 'SONAME.*\[libcexpr\.so\.1\]' ||
    fail "installed library lacks the SONAME libcexpr.so.1"
[ "$(readlink "$lib/libcexpr_eval.so.1")" = "libcexpr_eval.so.$version" ] || fail "libcexpr_eval.so.1 link"
readelf -d "$lib/libcexpr_eval.so.$version" | grep -q 'SONAME.*\[libcexpr_eval\.so\.1\]' ||
    fail "installed evaluator library lacks the SONAME libcexpr_eval.so.1"
[ "$(readlink "$lib/libcexpr_c.so.1")" = "libcexpr_c.so.$version" ] || fail "libcexpr_c.so.1 link"
[ "$(readlink "$lib/libcexpr_c.so")" = "libcexpr_c.so.1" ] || fail "libcexpr_c.so link"
readelf -d "$lib/libcexpr_c.so.$version" | grep -q 'SONAME.*\[libcexpr_c\.so\.1\]' ||
    fail "installed C interface lacks the SONAME libcexpr_c.so.1"

step "pkg-config file, found through PKG_CONFIG_PATH alone"
pc=$lib/pkgconfig/cexpr.pc
# The prefix is the file's own folder climbed once per component of lib/pkgconfig.
relative_prefix='${pcfiledir}'
IFS=/ read -r -a components <<<"$libdir/pkgconfig"
for component in "${components[@]}"; do
    [ -z "$component" ] || [ "$component" = . ] || relative_prefix+=/..
done
grep -qxF "prefix=$relative_prefix" "$pc" ||
    fail "cexpr.pc does not say prefix=$relative_prefix:"$'\n'"$(cat "$pc")"
pkg=(env PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR="$lib/pkgconfig" pkg-config)
[ "$("${pkg[@]}" --modversion cexpr)" = "$version" ] || fail "pkg-config --modversion"
# pkg-config leaves the ".." of ${pcfiledir}/.. in place: compare the folders the flags name.
for module in cexpr:-lcexpr cexpr-eval:-lcexpr_eval cexpr-c:-lcexpr_c; do
    flags=$("${pkg[@]}" --cflags --libs "${module%%:*}" | xargs)
    read -r include_flag lib_flag l_flag <<<"$flags"
    [ "${include_flag#-I}" != "$include_flag" ] && [ "${lib_flag#-L}" != "$lib_flag" ] &&
        [ "$l_flag" = "${module#*:}" ] || fail "pkg-config --cflags --libs ${module%%:*}: $flags"
    [ "$(cd "${include_flag#-I}" && pwd -P)" = "$(cd "$prefix/$includedir" && pwd -P)" ] ||
        fail "pkg-config --cflags names ${include_flag#-I}, not $prefix/$includedir"
    [ "$(cd "${lib_flag#-L}" && pwd -P)" = "$(cd "$lib" && pwd -P)" ] ||
        fail "pkg-config --libs names ${lib_flag#-L}, not $lib"
done

if [ "$tool" = 1 ]; then
    step "installed tool"
    out=$(LD_LIBRARY_PATH="$lib" "$prefix/bin/cexpr" --version) || fail "cexpr --version"
    grep -qF "$version" <<<"$out" || fail "cexpr --version does not name $version: $out"
fi

step "consumer through find_package(cexpr)"
build_consumer package -DCMAKE_PREFIX_PATH="$prefix"
found=$(sed -n 's/^cexpr_DIR:PATH=//p' "$work/package/CMakeCache.txt")
[ "$found" = "$lib/cmake/cexpr" ] || fail "find_package found cexpr in $found, not in $prefix"
check_output "package, shared" "$(consumer_program package consumer)"
needs_shared "package, shared" "$(consumer_program package consumer)" yes
check_output "package, static" "$(consumer_program package consumer_static)"
needs_shared "package, static" "$(consumer_program package consumer_static)" no
check_eval_output "package, evaluator" "$(consumer_program package eval_consumer)"
needs_eval_shared "package, evaluator" "$(consumer_program package eval_consumer)" yes
check_eval_output "package, evaluator static" "$(consumer_program package eval_consumer_static)"
needs_eval_shared "package, evaluator static" "$(consumer_program package eval_consumer_static)" no
check_c_output "package, C" "$(consumer_program package c_consumer)"
needs_c_shared "package, C" "$(consumer_program package c_consumer)" yes
check_c_output "package, C static" "$(consumer_program package c_consumer_static)"
needs_c_shared "package, C static" "$(consumer_program package c_consumer_static)" no

step "find_package(cexpr 2.0) refuses version $version"
if cmake -S "$consumer" -B "$work/major" "${cmake_args[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCEXPR_REQUEST_VERSION=2.0 >"$work/major.log" 2>&1; then
    fail "find_package(cexpr 2.0) accepted version $version"
fi
grep -q "cexpr/cexpr-config.cmake, version: $version" "$work/major.log" ||
    { cat "$work/major.log"; fail "find_package(cexpr 2.0) failed for another reason"; }

step "consumer through pkg-config"
mkdir -p "$work/pkgconfig"
PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR="$lib/pkgconfig" \
    make -s -C "$consumer" OUT="$work/pkgconfig/consumer" CXX="${cxx:-c++}" CXXFLAGS="$cxxflags" \
    LDFLAGS="$exe_ldflags" \
    >"$work/pkgconfig.log" 2>&1 ||
    { cat "$work/pkgconfig.log"; fail "build (pkg-config)"; }
check_output "pkg-config" "$work/pkgconfig/consumer" LD_LIBRARY_PATH="$lib"
needs_shared "pkg-config" "$work/pkgconfig/consumer" yes
PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR="$lib/pkgconfig" \
    make -s -C "$consumer" c-consumer C_OUT="$work/pkgconfig/c_consumer" CC="${cc:-cc}" \
    CFLAGS="$cflags" LDFLAGS="$exe_ldflags" >>"$work/pkgconfig.log" 2>&1 ||
    { cat "$work/pkgconfig.log"; fail "build (pkg-config, C)"; }
check_c_output "pkg-config, C" "$work/pkgconfig/c_consumer" LD_LIBRARY_PATH="$lib"
needs_c_shared "pkg-config, C" "$work/pkgconfig/c_consumer" yes

step "consumer through the build tree's package (cexpr_DIR)"
build_consumer build-tree -Dcexpr_DIR="$build"
check_output "build tree, shared" "$(consumer_program build-tree consumer)"
needs_shared "build tree, shared" "$(consumer_program build-tree consumer)" yes

# Those two build the library again from its sources, whatever this tree was configured with: a
# second check of the same sources may leave them out (CEXPR_PACKAGE_SKIP_SOURCE_WAYS).
source_ways=(subdirectory fetchcontent)
if [ -n "${CEXPR_PACKAGE_SKIP_SOURCE_WAYS:-}" ]; then
    source_ways=()
fi
for way in "${source_ways[@]}"; do
    step "consumer through $way"
    build_consumer $way -DCEXPR_CONSUME=$way -DCEXPR_SOURCE_DIR="$source"
    for option in CEXPR_BUILD_TESTS CEXPR_BUILD_TOOLS CEXPR_INSTALL; do
        grep -qx "$option:BOOL=OFF" "$work/$way/CMakeCache.txt" ||
            fail "$way: $option is not OFF in a parent project"
    done
    check_output "$way, shared" "$(consumer_program $way consumer)"
    check_output "$way, static" "$(consumer_program $way consumer_static)"
    check_eval_output "$way, evaluator" "$(consumer_program $way eval_consumer)"
    check_c_output "$way, C" "$(consumer_program $way c_consumer)"
    cmake --install "$work/$way" --prefix "$work/$way-prefix" "${config_args[@]}" >>"$work/$way.log" 2>&1 ||
        { cat "$work/$way.log"; fail "install ($way)"; }
    installed=$(cd "$work/$way-prefix" && find . \( -type f -o -type l \) | LC_ALL=C sort | tr '\n' ' ')
    [ "$installed" = "./bin/consumer ./bin/consumer_static " ] ||
        fail "$way: the parent project installed more than its programs: $installed"
done

step "pkg-config file with absolute directories"
cmake -S "$source" -B "$work/absolute" "${cmake_args[@]}" -DCEXPR_BUILD_TESTS=OFF \
    -DCEXPR_BUILD_TOOLS=OFF -DCMAKE_INSTALL_PREFIX=/opt/cexpr \
    -DCMAKE_INSTALL_LIBDIR=/opt/cexpr-libraries -DCMAKE_INSTALL_INCLUDEDIR=/opt/cexpr-headers \
    >"$work/absolute.log" 2>&1 || { cat "$work/absolute.log"; fail "configure (absolute)"; }
for line in prefix=/opt/cexpr libdir=/opt/cexpr-libraries includedir=/opt/cexpr-headers \
    'Libs: -L${libdir} -lcexpr' 'Cflags: -I${includedir}'; do
    grep -qxF "$line" "$work/absolute/cexpr.pc" ||
        fail "cexpr.pc with absolute directories lacks $line:"$'\n'"$(cat "$work/absolute/cexpr.pc")"
done

echo "== install checks passed"
