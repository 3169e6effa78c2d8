"""The grammar table shared with the C++ suite (tests/data/grammar_table.tsv): every row through
check, tokens, an Interpreter with a recording semanter, and check_syntax.

SPDX-License-Identifier: MIT
"""
import re

import pytest

import cexpr
from conftest import ROOT
from recording import Recording

TABLE = ROOT / "tests" / "data" / "grammar_table.tsv"
PREFIXES = {v.name[len("VARTYPE_"):] + "_": v for v in cexpr.VarType if v != cexpr.VarType.VARTYPE_NONE}


def unescape(field):
    return re.sub(rb"\\(x[0-9A-Fa-f]{2}|.)",
                  lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1)[:1] == b"x" and
                  len(m.group(1)) == 3 else m.group(1), field.encode("latin-1"))


def read_rows():
    rows = []
    for line in TABLE.read_text(encoding="latin-1").splitlines():
        if not line or line.startswith("#"):
            continue
        group, text, code, position, written = line.split("\t")
        rows.append(pytest.param(unescape(text), cexpr.ErrorType[code], int(position),
                                 unescape(written), id="%s-%d" % (group, len(rows))))
    return rows


def expected_tokens(written):
    """The written token column as (text, kind, var_type), var types carried over as the
    library does: variables their prefix's kind, text literals VARTYPE_LBB, the others the kind
    of the last of those before them."""
    out = []
    carried = cexpr.VarType.VARTYPE_NONE
    for m in re.finditer(rb"([A-Z]+)(?:\(([^)]*)\))?", written):
        name, arg = m.group(1).decode(), m.group(2)
        if name == "NUMBER":
            out.append((arg, cexpr.TokenKind.TOKEN_NUMBER, carried))
        elif name == "TEXT":
            carried = cexpr.VarType.VARTYPE_LBB
            out.append((arg, cexpr.TokenKind.TOKEN_TEXT, carried))
        elif name in ("NUMVAR", "TEXTVAR"):
            carried = PREFIXES[arg[:4].decode()]
            out.append((arg[4:], cexpr.TokenKind["TOKEN_" + name], carried))
        else:
            out.append((name.encode(), cexpr.TokenKind["TOKEN_" + name], carried))
    return out


ROWS = read_rows()


def test_table_is_read():
    assert len(ROWS) > 50


@pytest.mark.parametrize("text,code,position,written", ROWS)
def test_row(text, code, position, written):
    expected = expected_tokens(written)
    r = cexpr.check(text)
    assert (r.code, r.position, r.ok) == (code, position, code == cexpr.ErrorType.ERR_NONE)

    assert [(t.text, t.kind, t.var_type) for t in cexpr.tokens(text)] == expected

    semanter = Recording()
    interpreter = cexpr.Interpreter(semanter)
    assert interpreter.evaluate(text) == r
    assert semanter.tokens() == expected
    assert semanter.order() == "I" + "A" * len(expected) + ("E" if r.ok else "")

    semanter.calls.clear()
    assert interpreter.check_syntax(text) == r
    assert semanter.calls == []

    # The same text as a str gives the same answers, token texts as str.
    try:
        as_str = text.decode("utf-8")
    except UnicodeDecodeError:
        return
    assert cexpr.check(as_str) == r
    assert [(t.text.encode(), t.kind, t.var_type) for t in cexpr.tokens(as_str)] == expected
