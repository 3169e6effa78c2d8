"""cexpr.check, tokens and variables: the result's fields, str against bytes, bytes that are not
UTF-8, a 10^6-deep text, and threads checking at once.

SPDX-License-Identifier: MIT
"""
import threading

import pytest

import cexpr

E = cexpr.ErrorType
K = cexpr.TokenKind
V = cexpr.VarType


# text, name, position, offending, ended_at, message
RESULTS = [
    ("%%LVF_speed%% %%GT%% 3", "ERR_NONE", -1, None, None, "well formed"),
    ("1 2 %%bad", "ERR_NONE", -1, None, 2, "well formed"),
    ("%%OBRA%% 1 %%CBRA%% %%CBRA%%", "ERR_NONE", -1, None, 20, "well formed"),
    ("%%OBRA%% 1", "ERR_CBRA_EXPECTED", 10, (10, 10), None,
     "a closing bracket %%CBRA%% was expected before the end of the text"),
    ("%%OBRA%% 1 2", "ERR_CBRA_EXPECTED", 12, (11, 12), None,
     "a closing bracket %%CBRA%% was expected"),
    ("1 %%ADD%% %%abc%%", "ERR_TYPE_MISMATCH", 17, (10, 17), None,
     "an operand or operator of the wrong kind for its place (such as a text where a number is "
     "needed)"),
    ("3 %%ADD%%  ", "ERR_UNEXPECTED_TOKEN", 11, (11, 11), None,
     "the text ends where an operand was expected"),
    ("%%OBRA%% %%CBRA%%", "ERR_UNEXPECTED_TOKEN", 17, (9, 17), None,
     "this token can neither start nor continue an operand here"),
    ("", "ERR_UNEXPECTED_TOKEN", 0, (0, 0), None, "the text ends where an operand was expected"),
    ("1 abc def", "ERR_WORD_DELIMITER", 2, (2, 5), None, "a word must begin with the %% delimiter"),
    (" %%ADD 1", "ERR_WORD_DELIMITER", 1, (1, 8), None, "this word lacks its closing %% delimiter"),
    ("2 1.2.3 4", "ERR_NUMBER_FORMAT", 2, (2, 7), None, "a number may hold only one dot"),
]


@pytest.mark.parametrize("text,name,position,offending,ended_at,message", RESULTS)
def test_result_fields(text, name, position, offending, ended_at, message):
    r = cexpr.check(text)
    assert r.code is E[name] and r.name == name
    assert (r.position, r.offending, r.ended_at, r.message) == (position, offending, ended_at,
                                                                message)
    assert r.ok is (name == "ERR_NONE")
    assert cexpr.check(text.encode()) == r


def test_enums_carry_the_library_names():
    assert [(e.name, int(e)) for e in E][:3] == [("ERR_NONE", 0), ("ERR_NOT_EXPECTED", 1),
                                                 ("ERR_CBRA_EXPECTED", 2)]
    assert len(E) == 8 and E.ERR_NUMBER_FORMAT == 7
    assert (K.TOKEN_MULT, K.TOKEN_CBRA, K.TOKEN_TEXT, K.TOKEN_END, K.TOKEN_NONE) == (0, 18, 22,
                                                                                  24, 25)
    assert 23 not in {int(k) for k in K}
    assert [v.name for v in V] == ["VARTYPE_LVF", "VARTYPE_GVF", "VARTYPE_LBB", "VARTYPE_LBT",
                                   "VARTYPE_GBB", "VARTYPE_GBT", "VARTYPE_NONE"]


def test_str_positions_are_utf8_byte_offsets():
    text = "%%\u00e9t\u00e9 \U0001F600%% %%ADD%% 1"
    r = cexpr.check(text)
    # A text cannot join a number with MULT; ADD may, so this is well formed.
    assert r.ok
    bad = "%%\u00e9t\u00e9%% %%MULT%% 1"
    r = cexpr.check(bad)
    assert (r.name, r.position, r.offending) == ("ERR_TYPE_MISMATCH", 18, (10, 18))
    assert cexpr.str_index(bad, r.offending[0]) == 8
    assert bad[cexpr.str_index(bad, r.offending[0]):cexpr.str_index(bad, r.offending[1])] == \
        "%%MULT%%"
    assert cexpr.tokens(bad)[0] == ("\u00e9t\u00e9", K.TOKEN_TEXT, V.VARTYPE_LBB, 0, 9)


@pytest.mark.parametrize("offset", [-1, 2, 5])
def test_str_index_refuses_offsets_off_characters(offset):
    with pytest.raises(ValueError):
        cexpr.str_index("a\u00e9b", offset)


# Bytes that are not UTF-8, and NUL, are ordinary content of a word; NUL outside a word is a
# word without its delimiter.
BYTES = [
    (b"%%\xff\xfe%% %%EQU%% %%GBT_\x80%%", "ERR_NONE", -1,
     [(b"\xff\xfe", K.TOKEN_TEXT, V.VARTYPE_LBB), (b"EQU", K.TOKEN_EQU, V.VARTYPE_LBB),
      (b"\x80", K.TOKEN_TEXTVAR, V.VARTYPE_GBT)]),
    (b"%%a\x00b%% %%ADD%% 1", "ERR_NONE", -1,
     [(b"a\x00b", K.TOKEN_TEXT, V.VARTYPE_LBB), (b"ADD", K.TOKEN_ADD, V.VARTYPE_LBB),
      (b"1", K.TOKEN_NUMBER, V.VARTYPE_LBB)]),
    (b"1 \x00 2", "ERR_WORD_DELIMITER", 2, [(b"1", K.TOKEN_NUMBER, V.VARTYPE_NONE)]),
    (b"\xc3", "ERR_WORD_DELIMITER", 0, []),
]


@pytest.mark.parametrize("text,name,position,expected", BYTES)
def test_bytes_that_are_not_utf8(text, name, position, expected):
    r = cexpr.check(text)
    assert (r.name, r.position) == (name, position)
    assert [(t.text, t.kind, t.var_type) for t in cexpr.tokens(text)] == expected


def test_a_str_without_a_utf8_form_is_refused():
    with pytest.raises(UnicodeEncodeError):
        cexpr.check("%%\ud800%%")


@pytest.mark.parametrize("function", [cexpr.check, cexpr.tokens, cexpr.variables])
@pytest.mark.parametrize("argument", [None, 3, bytearray(b"1"), ["1"]])
def test_other_types_are_refused(function, argument):
    with pytest.raises(TypeError):
        function(argument)


def test_variables_once_each_in_order_of_first_use():
    text = "%%LVF_b%% %%ADD%% %%GVF_a%% %%GT%% %%LVF_b%% %%AND%% %%LBT_m%% %%EQU%% %%x%%"
    assert cexpr.variables(text) == [
        ("LVF_b", K.TOKEN_NUMVAR, V.VARTYPE_LVF, 2, 7),
        ("GVF_a", K.TOKEN_NUMVAR, V.VARTYPE_GVF, 20, 25),
        ("LBT_m", K.TOKEN_TEXTVAR, V.VARTYPE_LBT, 55, 60),
    ]


# A text with an error: the variables of the tokens read, the offending one included; nothing
# after it is read. The token read past a complete expression is not part of the expression.
ERROR_VARIABLES = [
    ("%%LVF_a%% %%ADD%% %%LBT_s%% %%ADD%% %%GVF_b%%", ["LVF_a", "LBT_s"]),
    ("%%OBRA%% %%LVF_a%% %%GVF_b%%", ["LVF_a", "GVF_b"]),
    ("%%LVF_a%% %%ADD%% %%GVF_b%% %%ADD%%", ["LVF_a", "GVF_b"]),
    ("%%LVF_a%% %%ADD%% %%GVF_b", ["LVF_a"]),
    ("%%LVF_a%% %%ADD%% 1.2.3 %%GVF_b%%", ["LVF_a"]),
    ("1 %%LVF_x%%", []),
    ("%%LVF_a%% %%LVF_x%% %%ADD%%", ["LVF_a"]),
]


@pytest.mark.parametrize("text,names", ERROR_VARIABLES)
def test_variables_of_the_tokens_read(text, names):
    assert [v.name for v in cexpr.variables(text)] == names


def test_a_million_deep_text():
    depth = 10**6
    text = "%%OBRA%% " * depth + "%%LVF_x%%" + " %%CBRA%%" * depth
    r = cexpr.check(text)
    assert r.ok and r.ended_at is None
    assert cexpr.variables(text) == [("LVF_x", K.TOKEN_NUMVAR, V.VARTYPE_LVF, 9 * depth + 2,
                                      9 * depth + 7)]
    unclosed = text[:-len(" %%CBRA%%")]
    r = cexpr.check(unclosed)
    assert (r.name, r.position) == ("ERR_CBRA_EXPECTED", len(unclosed))
    tokens = cexpr.tokens(unclosed)
    assert len(tokens) == 2 * depth and tokens[-1].kind == K.TOKEN_CBRA


def test_threads_checking_at_once_agree_with_one_thread():
    texts = [t for t, *_ in RESULTS] * 200
    expected = [cexpr.check(t) for t in texts]
    results = {}

    def run(index):
        results[index] = [cexpr.check(t) for t in texts]

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(results[i] == expected for i in range(8))


def test_a_check_lets_other_threads_run():
    # While one thread checks a long text, this one keeps running: the check does not hold the
    # GIL. Holding it, the loop below could not run until the check had finished.
    text = "1" + " %%ADD%% 1" * 5_000_000
    started = threading.Event()
    result = []

    def run():
        started.set()
        result.append(cexpr.check(text))

    worker = threading.Thread(target=run)
    worker.start()
    started.wait()
    turns = 0
    while worker.is_alive():
        turns += 1
    worker.join()
    assert result[0].ok
    assert turns > 100


def test_version_comes_from_the_header():
    import os
    import re
    from importlib import metadata

    from conftest import ROOT

    header = (ROOT / "include" / "cexpr.h").read_text()
    parts = [re.search(r"#define CEXPR_VERSION_%s (\d+)" % p, header).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    assert cexpr.__version__ == ".".join(parts)
    assert cexpr.VERSION == tuple(map(int, parts))
    if os.environ.get("CEXPR_EXPECT_INSTALLED") == "1":
        assert metadata.version("cexpr") == cexpr.__version__


def test_well_formed_results_share_one_record_and_others_do_not():
    first, second = cexpr.check("1"), cexpr.check(b"%%LVF_a%% %%GT%% 2")
    assert first is second and first.ok and first.ended_at is None
    early = cexpr.check("1 2")
    assert early.ended_at == 2 and early is not first
    assert cexpr.Interpreter().evaluate("1") is first


# line of a file without its LF, its expression, whether it is skipped
LINES = [
    (b"1 %%ADD%% 2\r", b"1 %%ADD%% 2", False),
    (b"1\r\r", b"1\r", False),
    (b"", b"", True),
    (b" \t \r", b" \t ", True),
    (b"\t# a comment", b"\t# a comment", True),
    (b"x # not a comment", b"x # not a comment", False),
    # A CR is no blank: the line holds an expression (a malformed one).
    (b"\r \r", b"\r ", False),
    (b"\x00#", b"\x00#", False),
    ("\u00a0# no-break space is no blank", "\u00a0# no-break space is no blank", False),
]


@pytest.mark.parametrize("line,expression,skipped", LINES)
def test_lines_of_a_file(line, expression, skipped):
    assert cexpr.line_expression(line) == expression
    assert type(cexpr.line_expression(line)) is type(line)
    assert cexpr.is_skipped_line(expression) is skipped
