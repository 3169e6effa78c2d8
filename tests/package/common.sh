# Shared by the package checks (sourced, not run): reporting, skipping, the programs a check
# needs, and its temporary work directory.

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
