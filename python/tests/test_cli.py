"""python3 -m cexpr check: texts and -f FILE as the tool takes them, declared variables from
--variables FILE or the nearest cexpr.json (or none, with --no-variables), and the tool's
diagnostics, messages and exit statuses to the byte, compared with the native tool run the same
way.

SPDX-License-Identifier: MIT
"""
import subprocess
import sys

import pytest

import cexpr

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

# Lines whose characters take other widths than one column, or show as escapes: CJK and emoji
# (two columns), combining marks (none), C1 controls and bidirectional overrides (escaped), a BOM,
# bytes that are not UTF-8, a tab, NUL and a CR inside the line.
WIDE = ("%%\u4e2d\u6587%% %%MULT%% 1\n"
        "%%e\u0301t\u00e9%% %%ADD%% %%NOT%% 1\n"
        "%%\U0001F600%% %%GT%% 1\n"
        "%%a\u202eb%% %%SUB%% 1\n"
        "%%\x85%% 2\n"
        "\ufeff%%LVF_a%% %%GT%% 1\n"
        "%%LVF_\u00e9%% %%ADD%% \u4e2d\n").encode() + (
        b"%%\xff\xe0\x80%% %%DIV%% %%x%%\n"
        b"1 %%ADD%%\t2\n"
        b"%%a\x00b%% %%MULT%% 3\n"
        b"%%a\rb%% %%ADD%% 1 %%GT%%\r\n")


def run(args, stdin=b"", stdout=subprocess.PIPE, command=None, cwd=None):
    p = subprocess.run((command or [sys.executable, "-m", "cexpr"]) + list(args), input=stdin,
                       stdout=stdout, stderr=subprocess.PIPE, timeout=120, cwd=cwd)
    return p.returncode, p.stdout, p.stderr


@pytest.fixture
def files(tmp_path):
    paths = {}
    for name, content in (("F", FILE), ("wide", WIDE), (b"odd \x01\xff name", b"1 %%x\n")):
        path = tmp_path / (name if isinstance(name, str) else name.decode("utf-8",
                                                                          "surrogateescape"))
        path.write_bytes(content)
        paths[name] = str(path)
    paths["missing"] = str(tmp_path / "missing")
    paths["folder"] = str(tmp_path)
    return paths


def test_diagnostics_in_the_tool_format(files):
    status, out, err = run(["check", "-f", files["F"]])
    assert (status, err) == (1, b"")
    assert out == OUT.replace(b"F:", files["F"].encode() + b":")


# arguments (file names as keys of the fixture), standard input
INVOCATIONS = [
    (["-f", "F"], b""),
    (["%%OBRA%% 1", "", "1 2 %%bad", "%%LVF_a%% %%GT%% 1"], b""),
    (["-v", "1", "-f", "F", "-f", "-", "1 %%ADD"], b"1 2\n%%LVF_a%%\n\n# c\n"),
    (["--strict", "-f", "-"], b"1 2\n%%LVF_a%%\n"),
    (["-f", "-"], b"%%OBRA%% 1\r"),
    (["-f", "missing", "-f", "F", "-f", "folder", "1"], b""),
    (["-f", "wide"], b""),
    (["-f", b"odd \x01\xff name"], b""),
    ([b"%%\xff%% %%MULT%% 1", "%%\u4e2d%% %%ADD", "\ufeff1"], b""),
    ([], b""),
    (["-v", "--strict", "1 2", "3"], b""),
]


@pytest.mark.parametrize("arguments,stdin", INVOCATIONS)
def test_the_same_as_the_tool(tool, files, arguments, stdin):
    args = ["check"] + [files.get(a, a) for a in arguments]
    mine = run(args, stdin)
    theirs = run(["--color=never"] + args, stdin, command=[tool])
    assert mine == theirs


def test_a_failed_write_to_standard_output(tool, files):
    with open("/dev/full", "wb") as full:
        mine = run(["check", "-f", files["F"]], stdout=full)
        theirs = run(["check", "-f", files["F"]], stdout=full, command=[tool])
    assert mine == theirs
    assert mine[0] == 2 and mine[2].startswith(b"cexpr: cannot write to standard output: ")


def test_usage():
    assert run([])[0] == 2
    status, out, err = run(["check"])
    assert (status, out) == (2, b"")
    assert err == b"cexpr check: nothing to check: give texts, or -f FILE (- for standard input)\n"


def test_a_long_deep_line_is_shown_as_the_tool_shows_it(tool, tmp_path):
    depth = 100_000
    path = tmp_path / "deep"
    path.write_bytes(b"%%OBRA%% " * depth + "%%\u4e2d%% %%MULT%% 1\n".encode())
    args = ["check", "-f", str(path)]
    mine = run(args)
    assert mine == run(["--color=never"] + args, command=[tool])
    assert mine[0] == 1 and len(mine[1]) > 2 * 9 * depth


DECLARATIONS = (b'{"variables": {\n'
                b'  "LVF_speed": {"doc": "vehicle speed in km/h"},\n'
                b'  "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]},\n'
                b'  "LBT_\xc3\xa9tat": {"values": ["\xe4\xb8\xad"]}\n'
                b'}}\n')
DECLARED_LINES = ("%%LVF_sped%% %%GT%% 3\n"
                  "%%LBT_mode%% %%EQU%% %%atuo%% %%OR%% %%LBT_\u00e9tat%% %%DIFF%% %%\u4e2e%%\n"
                  "%%OBRA%% %%LVF_x%% %%ADD%%\n"
                  "%%LVF_x%% 2\n"
                  "%%LVF_speed%% %%GT%% 3\n").encode() + (
                  b"%%LVF_sp\xe9ed%% %%GT%% %%LVF_\xff%%\n"
                  b"%%LBT_mode%% %%EQU%% %%\xff\x01%%\n")


needs_declarations = pytest.mark.skipif(not cexpr.HAS_DECLARATIONS,
                                        reason="this build has no declarations loader")


@pytest.fixture
def project(tmp_path):
    """A project: cexpr.json at its root, lines to check, and files of declarations that are
    partly valid, unusable, strict, or not there."""
    (tmp_path / "cexpr.json").write_bytes(DECLARATIONS)
    (tmp_path / "lines.txt").write_bytes(DECLARED_LINES)
    (tmp_path / "a" / "b").mkdir(parents=True)
    (tmp_path / "partly.json").write_bytes(b'{"variables": {"speed": {},\n'
                                           b'  "LVF_speed": {"doc": 3}}, "strikt": 1}\n')
    (tmp_path / "warned.json").write_bytes(b'{"variables": {"LVF_speed": {}}, "strikt": 1}')
    (tmp_path / "broken.json").write_bytes(b'{"variables": ')
    (tmp_path / "notutf8.json").write_bytes(b'{"variables": {"LVF_\xff": {}}}')
    (tmp_path / "strict.json").write_bytes(DECLARATIONS[:-2] + b', "strict": true}\n')
    return tmp_path


# the folder to run in (from the project's root), the arguments
DECLARED_INVOCATIONS = [
    (".", ["-f", "lines.txt"]),
    ("a/b", ["-f", "../../lines.txt", "-v", "1", "%%LVF_speed%%"]),
    (".", ["--strict", "-f", "lines.txt"]),
    (".", ["--no-variables", "-f", "lines.txt"]),
    ("a", ["--variables", "../strict.json", "-f", "../lines.txt"]),
    (".", ["--variables=partly.json", "-f", "lines.txt", "%%speed%%"]),
    (".", ["--variables", "warned.json", "%%LVF_speed%%", "%%LVF_sped%%"]),
    (".", ["--variables", "broken.json", "-f", "lines.txt"]),
    (".", ["--variables", "notutf8.json", "%%LVF_x%%"]),
    (".", ["--variables", "missing.json", "1 %%ADD%%"]),
    (".", ["--variables", "a", "1"]),
    (".", ["--variables", "", "1"]),
    (".", ["-f", "missing.txt", "--variables", "lines.txt"]),
]


@needs_declarations
@pytest.mark.parametrize("folder,arguments", DECLARED_INVOCATIONS)
def test_declared_variables_as_the_tool_reads_them(tool, project, folder, arguments):
    args = ["check"] + arguments
    mine = run(args, cwd=project / folder)
    theirs = run(["--color=never"] + args, command=[tool], cwd=project / folder)
    assert mine == theirs


@needs_declarations
def test_the_nearest_cexpr_json_is_named_by_its_path_from_the_current_folder(tool, project):
    # Found from a subfolder; a nearer one wins.
    status, _, err = run(["check", "1"], cwd=project / "a" / "b")
    assert (status, err) == (0, b"")
    (project / "cexpr.json").write_bytes(b'{"variables": {"spd": {}}}')
    mine = run(["check", "%%LVF_x%%"], cwd=project / "a" / "b")
    assert mine[0] == 2 and mine[2].startswith(b"../../cexpr.json:1:16: error: ")
    assert mine == run(["--color=never", "check", "%%LVF_x%%"], command=[tool],
                       cwd=project / "a" / "b")
    (project / "a" / "cexpr.json").write_bytes(b'{"variables": {"LVF_x": {}}}')
    assert run(["check", "%%LVF_x%%"], cwd=project / "a" / "b") == (0, b"", b"")


def test_the_declaration_options_are_refused_together_and_twice():
    for args in (["--variables", "x", "--no-variables", "1"],
                 ["--variables", "x", "--variables", "y", "1"]):
        status, out, err = run(["check"] + args)
        assert (status, out) == (2, b"") and err
