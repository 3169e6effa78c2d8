"""python3 -m cexpr check: the tool's diagnostics for each line of each file, blank and # lines
skipped, and its exit statuses.

SPDX-License-Identifier: MIT
"""
import subprocess
import sys

import pytest

FILE = (b"%%OBRA%% 1\n"
        b"\n"
        b" \t \n"
        b" \t# a comment\n"
        b"1 2 %%bad\r\n"
        b"%%\xe9\x01%% %%ADD\n"
        b"%%LVF_a%% %%GT%% 1")

OUT = (b"F:1:11: error: a closing bracket %%CBRA%% was expected before the end of the text\n"
       b"%%OBRA%% 1\n"
       b"          ^\n"
       b"F:5:3: warning: the expression is complete before this token; the rest of the text was "
       b"not checked\n"
       b"1 2 %%bad\n"
       b"  ^~~~~~~\n"
       b"F:6:8: error: this word lacks its closing %% delimiter\n"
       b"%%\\xE9\\x01%% %%ADD\n"
       b"             ^~~~~\n")


def run(*args, stdin=b""):
    p = subprocess.run([sys.executable, "-m", "cexpr", *args], input=stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stdout, p.stderr


@pytest.fixture
def conditions(tmp_path):
    path = tmp_path / "F"
    path.write_bytes(FILE)
    return path


def test_diagnostics_in_the_tool_format(conditions):
    status, out, err = run("check", str(conditions))
    assert (status, err) == (1, b"")
    assert out == OUT.replace(b"F:", str(conditions).encode() + b":")


def test_standard_input_and_strict():
    status, out, _ = run("check", "--strict", "-", stdin=b"1 2\n%%LVF_a%%\n")
    assert status == 1
    assert out.startswith(b"<stdin>:1:3: error: the expression is complete before this token")
    status, out, _ = run("check", "-v", "-", stdin=b"%%LVF_a%%\n")
    assert (status, out) == (0, b"<stdin>:1: note: well formed\n")


def test_usage_and_missing_files(conditions, tmp_path):
    status, out, err = run("check", str(tmp_path / "missing"), str(conditions))
    assert status == 2
    assert err.startswith(b"cexpr check: cannot open ") and out.startswith(str(conditions).encode())
    assert run("check")[0] == 2
    assert run()[0] == 2
