# Shared by the package checks (sourced, not run): reporting, skipping, the programs a check
# needs, its temporary work directory, and the checks of the consumer project in consumer/.
#
# SPDX-License-Identifier: MIT

# The options of both checks, each written --name=value; each check uses those it needs.
#   --build=DIR --source=DIR --config=CFG --cxx=CXX --cxxflags=FLAGS --cc=CC --cflags=FLAGS
#   --exe-ldflags=FLAGS
#   --shared-ldflags=FLAGS --generator=GEN --prefix=CONFIGURED_PREFIX --libdir=LIBDIR
#   --includedir=INCLUDEDIR --version=X.Y.Z --tool=0|1
parse_arguments() {
    build="" source="" config="" cxx="" cxxflags="" cc="" cflags="" exe_ldflags="" shared_ldflags=""
    generator="" configured_prefix="" libdir="" includedir=include version="" tool=0
    local argument
    for argument in "$@"; do
        case "$argument" in
        --build=*) build=${argument#*=} ;;
        --source=*) source=${argument#*=} ;;
        --config=*) config=${argument#*=} ;;
        --cxx=*) cxx=${argument#*=} ;;
        --cxxflags=*) cxxflags=${argument#*=} ;;
        --cc=*) cc=${argument#*=} ;;
        --cflags=*) cflags=${argument#*=} ;;
        --exe-ldflags=*) exe_ldflags=${argument#*=} ;;
        --shared-ldflags=*) shared_ldflags=${argument#*=} ;;
        --generator=*) generator=${argument#*=} ;;
        --prefix=*) configured_prefix=${argument#*=} ;;
        --libdir=*) libdir=${argument#*=} ;;
        --includedir=*) includedir=${argument#*=} ;;
        --version=*) version=${argument#*=} ;;
        --tool=*) tool=${argument#*=} ;;
        *) echo "$0: unknown argument $argument" >&2; exit 2 ;;
        esac
    done
    # What configures a consumer build like the tree under test: compiler, flags (a sanitizer's
    # among them), generator and build type.
    cmake_args=(-DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags"
                -DCMAKE_EXE_LINKER_FLAGS="$exe_ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$shared_ldflags")
    [ -z "$cxx" ] || cmake_args+=(-DCMAKE_CXX_COMPILER="$cxx")
    [ -z "$cc" ] || cmake_args+=(-DCMAKE_C_COMPILER="$cc")
    [ -z "$generator" ] || cmake_args+=(-G "$generator")
    [ -z "$config" ] || cmake_args+=(-DCMAKE_BUILD_TYPE="$config")
    config_args=()
    [ -z "$config" ] || config_args=(--config "$config")
    consumer=$source/tests/package/consumer
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
step() { echo "== $*"; }
# CI sets CEXPR_PACKAGE_CHECKS_REQUIRED so that a missing program fails the run instead of skipping.
skip() {
    [ -n "${CEXPR_PACKAGE_CHECKS_REQUIRED:-}" ] && fail "$*"
    echo "skipped: $*"
    exit 77
}
require_programs() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || skip "$program not found"
    done
}
# Sets work to a new directory, removed on exit unless CEXPR_KEEP_WORK is set.
make_work_directory() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    if [ -z "${CEXPR_KEEP_WORK:-}" ]; then
        trap 'rm -rf "$work"' EXIT
    else
        echo "work directory: $work"
    fi
}

# Configures and builds the consumer in $work/NAME, with more cmake arguments after the name.
build_consumer() {
    local name=$1
    shift
    cmake -S "$consumer" -B "$work/$name" "${cmake_args[@]}" "$@" >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; fail "configure ($name)"; }
    cmake --build "$work/$name" -j 2 "${config_args[@]}" >>"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; fail "build ($name)"; }
}
# The path of a program of the consumer build NAME: multi-configuration generators put it in a
# folder named after the configuration.
consumer_program() { # name, program
    if [ -n "$config" ] && [ -x "$work/$1/$config/$2" ]; then
        echo "$work/$1/$config/$2"
    else
        echo "$work/$1/$2"
    fi
}
# Runs a build of the consumer and compares its output with what it must print: the header's
# version ($version), then what its evaluator saw in each text.
check_output() { # name, program, [environment...]
    local name=$1 program=$2 actual expected
    shift 2
    actual=$(env "$@" "$program") || fail "$name: $program exited with status $?"
    expected="cexpr $version
code 0 at -1, 11 tokens, evaluated yes, variables: speed mode
code 2 at 10, 2 tokens, evaluated no, variables:
code 4 at 17, 3 tokens, evaluated no, variables:
check: code 7 at 2"
    [ "$actual" = "$expected" ] ||
        fail "$name: output differs"$'\n'"expected:"$'\n'"$expected"$'\n'"actual:"$'\n'"$actual"
}
# Runs a build of the evaluator's consumer and compares its output.
check_eval_output() { # name, program, [environment...]
    local name=$1 program=$2 actual expected
    shift 2
    actual=$(env "$@" "$program") || fail "$name: $program exited with status $?"
    expected="value: true
row: 1.5
row: division by zero in %%DIV%% at token 3, bytes 25-32
compile: code 2 at 10"
    [ "$actual" = "$expected" ] ||
        fail "$name: output differs"$'\n'"expected:"$'\n'"$expected"$'\n'"actual:"$'\n'"$actual"
}
# Runs a build of the C interface's consumer and compares its output.
check_c_output() { # name, program, [environment...]
    local name=$1 program=$2 actual expected
    shift 2
    actual=$(env "$@" "$program") || fail "$name: $program exited with status $?"
    expected="cexpr_c $version
check: ERR_CBRA_EXPECTED at 10
value: true"
    [ "$actual" = "$expected" ] ||
        fail "$name: output differs"$'\n'"expected:"$'\n'"$expected"$'\n'"actual:"$'\n'"$actual"
}
# Checks that a program needs libcexpr_c.so.1 and no other shared library of the project (the C
# interface carries the evaluator and the core inside), or none at all (static).
needs_c_shared() { # name, program, yes|no
    local dynamic
    dynamic=$(readelf -d "$2")
    if [ "$3" = yes ]; then
        grep -q 'NEEDED.*\[libcexpr_c\.so\.1\]' <<<"$dynamic" || fail "$1: does not need libcexpr_c.so.1"
        if grep -q 'NEEDED.*\[libcexpr\(_eval\)\{0,1\}\.so' <<<"$dynamic"; then
            fail "$1: needs libcexpr.so or libcexpr_eval.so as well"
        fi
    elif grep -q 'NEEDED.*libcexpr' <<<"$dynamic"; then
        fail "$1: needs a shared library although it links the static ones"
    fi
}
# Checks that a program needs libcexpr_eval.so.1 and not libcexpr.so.1 (the evaluator carries the
# core inside), or no shared library of the project at all (static).
needs_eval_shared() { # name, program, yes|no
    local dynamic
    dynamic=$(readelf -d "$2")
    if [ "$3" = yes ]; then
        grep -q 'NEEDED.*\[libcexpr_eval\.so\.1\]' <<<"$dynamic" ||
            fail "$1: does not need libcexpr_eval.so.1"
        if grep -q 'NEEDED.*\[libcexpr\.so' <<<"$dynamic"; then
            fail "$1: needs libcexpr.so as well"
        fi
    elif grep -q 'NEEDED.*libcexpr' <<<"$dynamic"; then
        fail "$1: needs a shared library although it links the static ones"
    fi
}
# Checks that a program needs libcexpr.so.1 (yes) or no part of the library at all (no).
needs_shared() { # name, program, yes|no
    local dynamic
    dynamic=$(readelf -d "$2")
    if [ "$3" = yes ]; then
        grep -q 'NEEDED.*\[libcexpr\.so\.1\]' <<<"$dynamic" || fail "$1: does not need libcexpr.so.1"
    elif grep -q 'NEEDED.*libcexpr' <<<"$dynamic"; then
        fail "$1: needs the shared library although it links the static one"
    fi
}
# Checks a copyright file in Debian's machine-readable format: its header and Files paragraph, and
# its licence text, which must be the terms of LICENSE word for word.
check_copyright_file() { # path
    local file=$1 terms license
    [ -f "$file" ] || return 1
    [ "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        return 1
    grep -qx "Upstream-Name: cexpr" "$file" && grep -qx "Files: \*" "$file" &&
        grep -qx "Copyright: the cexpr authors" "$file" && grep -qx "License: Expat" "$file" ||
        return 1
    terms=$(sed -n '/^License: Expat$/,$p' "$file" | tail -n +2 | sed 's/^ \.$//; s/^ //')
    license=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
    [ -n "$terms" ] && [ "$terms" = "$license" ]
}
# Splits the README's example sessions between two headings into files under $work/session: for
# each line "$ COMMAND" inside a ``` block, N.command holds the command and N.expected the lines
# that follow it up to the next command or the end of the block.
split_sessions() { # first heading, heading that ends the part
    mkdir -p "$work/session"
    awk -v from="$1" -v to="$2" -v dir="$work/session" '
        $0 == from { inside = 1; next }
        $0 == to { inside = 0 }
        !inside { next }
        # A block opens with its language ("```sh") or none; the output block that follows a
        # build command ending in a run of the tool ("... && build/tools/cexpr ...") is what that
        # run prints.
        /^```/ { block = !block; lang = block ? substr($0, 4) : ""; out = ""
                 if (block) { if (lang == "") { out = pending }; pending = "" }
                 next }
        block && lang == "sh" && /&& build\/tools\/cexpr / {
                          n++; pending = dir "/" n ".expected"; printf "" > pending
                          print substr($0, index($0, "build/tools/cexpr ")) > (dir "/" n ".command")
                          next }
        block && /^\$ / { n++; out = dir "/" n ".expected"; printf "" > out
                          print substr($0, 3) > (dir "/" n ".command"); next }
        block && out != "" { print > out }
    ' "$source/README.md"
}
# A folder that looks like the repository root, with "build" standing for the build under test.
make_root_view() { # folder
    local entry
    mkdir -p "$1"
    for entry in "$source"/* "$source"/.[!.]*; do
        [ -e "$entry" ] || continue
        case "$(basename "$entry")" in
        build | .git) ;;
        *) ln -s "$entry" "$1/" ;;
        esac
    done
    ln -s "$build" "$1/build"
}
# Runs every session command in folder $1, with build/tools on the PATH, and compares what it
# prints (standard output and error together) with the README.
check_sessions() { # folder
    local command_file expected actual n=0
    for command_file in "$work"/session/*.command; do
        [ -e "$command_file" ] || continue
        n=$((n + 1))
        expected=$(cat "${command_file%.command}.expected")
        actual=$(cd "$1" && PATH="$1/build/tools:$PATH" bash -c "$(cat "$command_file")" 2>&1) || true
        [ "$actual" = "$expected" ] ||
            fail "\$ $(cat "$command_file")"$'\n'"$(diff <(echo "$expected") <(echo "$actual") || true)"
    done
    [ "$n" -gt 0 ] || fail "no example commands found in the README"
    echo "$n commands print what the README shows"
}
