"""The declarations table shared with the C++ suite (tests/data/declarations_table.tsv): every
set loads without a diagnostic, and every case's text, checked against its set, gives exactly the
row's findings in order, with severity, code, span and suggestion, as bytes and (where the text is
UTF-8) as str.

SPDX-License-Identifier: MIT
"""
import re

import pytest

import cexpr
from conftest import ROOT

pytestmark = pytest.mark.skipif(not cexpr.HAS_DECLARATIONS,
                                reason="this build has no declarations loader")

TABLE = ROOT / "tests" / "data" / "declarations_table.tsv"


def unescape(field):
    """The table's escapes: \\\\ for a backslash, \\xNN for a byte; any other byte as itself."""
    return re.sub(rb"\\(x[0-9A-Fa-f]{2}|.)",
                  lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1)[:1] == b"x" and
                  len(m.group(1)) == 3 else m.group(1), field)


def read_finding(field):
    severity, code, start, end, *rest = field.split(b" ", 4)
    return (severity.decode(), code.decode(), (int(start), int(end)),
            unescape(rest[0]) if rest else None)


def read_table():
    sets, cases = {}, []
    for number, line in enumerate(TABLE.read_bytes().split(b"\n"), start=1):
        if not line or line.startswith(b"#"):
            continue
        fields = line.split(b"\t")
        if fields[0] == b"declarations" and len(fields) == 3:
            sets[fields[1].decode()] = fields[2]
        elif fields[0] == b"case" and len(fields) >= 5 and fields[3] in (b"lenient", b"strict"):
            cases.append(pytest.param(fields[2].decode(), fields[3] == b"strict",
                                      unescape(fields[4]), [read_finding(f) for f in fields[5:]],
                                      id="%s-%d" % (fields[1].decode(), number)))
        else:
            raise ValueError("cannot read line %d of %s: %r" % (number, TABLE, line))
    return sets, cases


SETS, CASES = read_table()


@pytest.fixture(scope="module")
def declarations():
    loaded = {}
    for name, text in SETS.items():
        loaded[name] = cexpr.Declarations.from_json(text, name)
        assert loaded[name].diagnostics == (), name
    return loaded


def test_the_table_is_read():
    assert len(SETS) >= 3 and len(CASES) > 50
    groups = {case.id.split("-")[0] for case in CASES}
    assert groups == {"Declared", "UnknownVariable", "UnknownValue"}


@pytest.mark.parametrize("set_name,strict,text,findings", CASES)
def test_case(declarations, set_name, strict, text, findings):
    found = cexpr.check(text, declarations=declarations[set_name], strict=strict).findings
    assert [(f.severity, f.code, f.span, f.suggestion) for f in found] == findings
    for f in found:
        # The message names what is wrong as written, and the suggestion, if any.
        written = text[f.span[0]:f.span[1]]
        named = written[2:-2] if f.code == "unknown_variable" else written
        assert named in f.message_bytes
        if f.code == "unknown_variable" and f.suggestion is not None:
            assert b"did you mean " + f.suggestion[2:-2] + b"?" in f.message_bytes
    try:
        as_str = text.decode("utf-8")
    except UnicodeDecodeError:
        return
    found = cexpr.check(as_str, declarations=declarations[set_name], strict=strict).findings
    assert [(f.severity, f.code, f.span, f.suggestion) for f in found] == [
        (s, c, span, None if r is None else r.decode()) for s, c, span, r in findings]
