#!/usr/bin/env bash
# Runs the commands that the README's opening and its tour show ("$ cexpr ..." in the example
# blocks), from a folder laid out as the repository root with "build" standing for the build under
# test, and checks that each prints exactly what the README shows after it.
#
#   check_tour.sh --build=DIR --source=DIR --tool=0|1
#
# Exits 0 when every command matches, 77 (skipped) without the tool, 1 otherwise.
#
# SPDX-License-Identifier: MIT
set -euo pipefail

. "$(dirname "$0")/common.sh"
parse_arguments "$@"
[ "$tool" = 1 ] || skip "the cexpr tool is not built"

make_work_directory cexpr-tour
split_sessions "# cexpr" "## Embedding it"
make_root_view "$work/root"
check_sessions "$work/root"
