#!/usr/bin/env bash
# The Python module: installs what it needs (scripts/install-deps --python), builds the wheel with
# Debian's python3 (python3 -m build --wheel --no-isolation), installs it with pip --no-index into
# a fresh virtual environment made with --system-site-packages, and runs the pytest suite against
# the installed module, with the native tool built for the differential tests. Then the speed
# script, once, without judging its figures.
#
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps --python

python=/usr/bin/python3
work=build-python
rm -rf "$work" python/build python/dist
mkdir -p "$work"

echo "-- the native tool and the corpus printer"
cmake -S . -B "$work/native" -DCMAKE_BUILD_TYPE=Release -DCEXPR_BUILD_TESTS=OFF \
    -DCEXPR_BUILD_EXAMPLES=OFF -DCEXPR_INSTALL=OFF -DCEXPR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$work/native" -j "$(nproc)" --target cexpr_tool cexpr_python_corpus

echo "-- the wheel"
(cd python && CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)" "$python" -m build --wheel --no-isolation \
    --outdir "../$work/dist")

echo "-- a fresh virtual environment with the wheel installed"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-deps "$work"/dist/cexpr-*.whl
# From an empty folder, so that nothing but the installed module can be imported.
mkdir -p "$work/run"
(cd "$work/run" && ../venv/bin/python -c 'import cexpr; print("cexpr", cexpr.__version__, "from", cexpr.__file__)')

echo "-- pytest against the installed module"
(cd "$work/run" && CEXPR_EXPECT_INSTALLED=1 CEXPR_REQUIRE_TOOL=1 \
    CEXPR_TOOL="$PWD/../native/tools/cexpr" \
    ../venv/bin/python -m pytest -p no:cacheprovider -q ../../python/tests)

echo "-- speed (not judged)"
(cd "$work/run" && ../venv/bin/python ../../bench/python_check.py \
    --corpus ../native/bench/cexpr_python_corpus --repeat 3)
