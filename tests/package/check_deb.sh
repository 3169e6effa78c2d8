#!/usr/bin/env bash
# Builds the Debian packages of a configured and built tree with CPack into a temporary directory
# and checks each one: its control fields, the exact list of files it holds (with the targets of
# its links), the SONAME of the library inside, the licence in each, and that the pkg-config file
# follows the unpacked tree.
# Then builds the consumer in consumer/ (C++ and C) against the unpacked packages alone.
#
#   check_deb.sh --build=DIR --source=DIR [--config=CFG] [--cxx=CXX] [--cxxflags=FLAGS]
#                [--cc=CC] [--cflags=FLAGS]
#                [--exe-ldflags=FLAGS] [--shared-ldflags=FLAGS] [--generator=GEN]
#                --prefix=CONFIGURED_PREFIX --libdir=LIBDIR [--includedir=INCLUDEDIR]
#                --version=X.Y.Z --tool=0|1
#
# Exits 0 when every check passes, 77 (skipped) when dpkg-deb is missing, 1 otherwise.
#
# SPDX-License-Identifier: MIT
set -euo pipefail

. "$(dirname "$0")/common.sh"
parse_arguments "$@"

require_programs dpkg-deb dpkg readelf cpack pkg-config

make_work_directory cexpr-deb

step "cpack -G DEB"
cpack_args=(-G DEB --config "$build/CPackConfig.cmake" -B "$work/out")
[ -n "$config" ] && cpack_args+=(-C "$config")
cpack "${cpack_args[@]}" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }

# Paths inside the packages, as dpkg-deb -c lists them.
root=.${configured_prefix%/}
in_package() { # an install directory, relative to the prefix or absolute
    case "$1" in
    /*) echo ".$1" ;;
    *) echo "$root/$1" ;;
    esac
}
lib=$(in_package "$libdir")
include=$(in_package "$includedir")
arch=$(dpkg --print-architecture)
release=$version-1

packages="libcexpr1 libcexpr-eval1 libcexpr-c1 libcexpr-dev"
[ "$tool" = 1 ] && packages+=" cexpr"

expected_files_of() {
    case "$1" in
    libcexpr1)
        printf '%s\n' "$lib/libcexpr.so.1 -> libcexpr.so.$version" "$lib/libcexpr.so.$version" \
            "$root/share/doc/libcexpr1/copyright"
        ;;
    libcexpr-eval1)
        printf '%s\n' "$lib/libcexpr_eval.so.1 -> libcexpr_eval.so.$version" \
            "$lib/libcexpr_eval.so.$version" "$root/share/doc/libcexpr-eval1/copyright"
        ;;
    libcexpr-c1)
        printf '%s\n' "$lib/libcexpr_c.so.1 -> libcexpr_c.so.$version" \
            "$lib/libcexpr_c.so.$version" "$root/share/doc/libcexpr-c1/copyright"
        ;;
    libcexpr-dev)
        printf '%s\n' "$include/cexpr.h" "$include/cexpr_eval.h" "$include/cexpr_c.h" \
            "$lib/libcexpr_c.a" "$lib/libcexpr_c.so -> libcexpr_c.so.1" "$lib/pkgconfig/cexpr-c.pc" \
            "$lib/libcexpr_eval.a" "$lib/libcexpr_eval.so -> libcexpr_eval.so.1" \
            "$lib/pkgconfig/cexpr-eval.pc" \
            "$lib/cmake/cexpr/cexpr-config-version.cmake" "$lib/cmake/cexpr/cexpr-config.cmake" \
            "$lib/cmake/cexpr/cexpr-targets-$(tr '[:upper:]' '[:lower:]' <<<"${config:-noconfig}").cmake" \
            "$lib/cmake/cexpr/cexpr-targets.cmake" "$lib/libcexpr.a" \
            "$lib/libcexpr.so -> libcexpr.so.1" "$lib/pkgconfig/cexpr.pc" \
            "$root/share/doc/libcexpr-dev/copyright"
        ;;
    cexpr)
        printf '%s\n' "$root/bin/cexpr" "$root/share/doc/cexpr/copyright" \
            "$root/share/man/man1/cexpr.1" "$root/share/bash-completion/completions/cexpr"
        ;;
    esac
}
section_of() {
    case "$1" in
    libcexpr1 | libcexpr-eval1 | libcexpr-c1) echo libs ;;
    libcexpr-dev) echo libdevel ;;
    cexpr) echo devel ;;
    esac
}

made=$(cd "$work/out" && ls -- *.deb | LC_ALL=C sort | tr '\n' ' ')
wanted=$(for p in $packages; do echo "${p}_${release}_$arch.deb"; done | LC_ALL=C sort | tr '\n' ' ')
[ "$made" = "$wanted" ] || fail "packages made: $made; expected: $wanted"

for p in $packages; do
    deb=$work/out/${p}_${release}_$arch.deb
    step "$p: control fields"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = "$p" ] || fail "$p: Package is $(field Package)"
    [ "$(field Version)" = "$release" ] || fail "$p: Version is $(field Version)"
    [ "$(field Architecture)" = "$arch" ] || fail "$p: Architecture is $(field Architecture)"
    [ "$(field Section)" = "$(section_of "$p")" ] || fail "$p: Section is $(field Section)"
    [ -n "$(field Maintainer)" ] || fail "$p: no Maintainer"
    [ "$(field Description | wc -l)" -ge 2 ] || fail "$p: no long description"
    depends=$(field Depends)
    case "$p" in
    libcexpr-dev)
        grep -qF "libcexpr1 (= $release)" <<<"$depends" || fail "$p: Depends is '$depends'"
        grep -qF "libcexpr-eval1 (= $release)" <<<"$depends" || fail "$p: Depends is '$depends'"
        grep -qF "libcexpr-c1 (= $release)" <<<"$depends" || fail "$p: Depends is '$depends'"
        ;;
    libcexpr-c1)
        shlibs=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./shlibs) || fail "$p: no shlibs file"
        grep -q "^libcexpr_c 1 libcexpr-c1 " <<<"$shlibs" || fail "$p: shlibs is '$shlibs'"
        ;;
    libcexpr-eval1)
        shlibs=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./shlibs) || fail "$p: no shlibs file"
        grep -q "^libcexpr_eval 1 libcexpr-eval1 " <<<"$shlibs" || fail "$p: shlibs is '$shlibs'"
        ;;
    libcexpr1)
        if command -v dpkg-shlibdeps >/dev/null; then
            grep -q 'libstdc++6' <<<"$depends" || fail "$p: Depends lacks libstdc++6: '$depends'"
        fi
        shlibs=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./shlibs) || fail "$p: no shlibs file"
        grep -q "^libcexpr 1 libcexpr1 " <<<"$shlibs" || fail "$p: shlibs is '$shlibs'"
        ;;
    esac

    step "$p: file list"
    # "perms owner size date time path[ -> target]": keep the path and target of everything but
    # directories.
    actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
        LC_ALL=C sort)
    expected=$(expected_files_of "$p" | LC_ALL=C sort)
    [ "$actual" = "$expected" ] ||
        fail "$p: files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") || true)"
    dpkg-deb -x "$deb" "$work/root"
done

step "contents"
if [ "$tool" = 1 ] && readelf -d "$work/root/$root/bin/cexpr" | grep -q 'NEEDED.*\[libcexpr\.so\.1\]'; then
    grep -qF "libcexpr1 (= $release)" <<<"$(dpkg-deb -f "$work/out/cexpr_${release}_$arch.deb" Depends)" ||
        fail "the packaged tool needs libcexpr.so.1, but the cexpr package does not depend on libcexpr1"
fi
readelf -d "$work/root/$lib/libcexpr.so.$version" | grep -q 'SONAME.*\[libcexpr\.so\.1\]' ||
    fail "the packaged library lacks the SONAME libcexpr.so.1"
step "copyright files"
for p in $packages; do
    copyright=$work/root/$root/share/doc/$p/copyright
    check_copyright_file "$copyright" || fail "$p: $copyright is not the machine-readable licence"
done

step "pkg-config against the unpacked packages"
unpacked_lib=$work/root/$lib
flags=$(env PKG_CONFIG_PATH="$unpacked_lib/pkgconfig" PKG_CONFIG_LIBDIR="$unpacked_lib/pkgconfig" \
    pkg-config --cflags --libs cexpr | xargs)
read -r include_flag lib_flag _ <<<"$flags"
[ "$(cd "${include_flag#-I}" && pwd -P)" = "$(cd "$work/root/$include" && pwd -P)" ] &&
    [ "$(cd "${lib_flag#-L}" && pwd -P)" = "$(cd "$unpacked_lib" && pwd -P)" ] ||
    fail "pkg-config on the unpacked cexpr.pc gives $flags"

step "consumer built against the unpacked packages"
unpacked=$work/root$configured_prefix
build_consumer consumer -DCMAKE_PREFIX_PATH="$unpacked"
check_output "unpacked, shared" "$(consumer_program consumer consumer)"
needs_shared "unpacked, shared" "$(consumer_program consumer consumer)" yes
check_output "unpacked, static" "$(consumer_program consumer consumer_static)"
needs_shared "unpacked, static" "$(consumer_program consumer consumer_static)" no
check_eval_output "unpacked, evaluator" "$(consumer_program consumer eval_consumer)"
needs_eval_shared "unpacked, evaluator" "$(consumer_program consumer eval_consumer)" yes
check_c_output "unpacked, C" "$(consumer_program consumer c_consumer)"
needs_c_shared "unpacked, C" "$(consumer_program consumer c_consumer)" yes

echo "== Debian package checks passed"
