"""Shared pieces of the Python suite: where the repository and the native tool are, and the
check that the module under test is the installed one when CI asks for it.

SPDX-License-Identifier: MIT
"""
import os
from pathlib import Path

import pytest

import cexpr

ROOT = Path(__file__).resolve().parents[2]


def pytest_report_header(config):
    return "cexpr %s from %s" % (cexpr.__version__, os.path.dirname(cexpr.__file__))


def pytest_sessionstart(session):
    # CI runs the suite against the wheel installed in a virtual environment.
    if os.environ.get("CEXPR_EXPECT_INSTALLED") == "1":
        assert "site-packages" in cexpr.__file__, cexpr.__file__


@pytest.fixture(scope="session")
def tool():
    """The native cexpr tool: $CEXPR_TOOL, or build/tools/cexpr of the repository."""
    path = os.environ.get("CEXPR_TOOL") or str(ROOT / "build" / "tools" / "cexpr")
    if not os.access(path, os.X_OK):
        if os.environ.get("CEXPR_REQUIRE_TOOL") == "1":
            pytest.fail("no cexpr tool at %s" % path)
        pytest.skip("no cexpr tool at %s (set CEXPR_TOOL)" % path)
    return path
