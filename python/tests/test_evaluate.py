"""Values through the evaluator component: compile once, evaluate against mappings, and failures
as EvaluationError with their message and span.

SPDX-License-Identifier: MIT
"""
import threading

import pytest

import cexpr
from conftest import ROOT

if not (ROOT / "eval" / "include" / "cexpr_eval.h").exists():
    pytest.skip("this tree has no evaluator component", allow_module_level=True)

F = getattr(cexpr, "Failure", None)

# text, variables, value
VALUES = [
    ("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% "
     "%%CBRA%%", {"LVF_speed": 3.5, "LBT_mode": "auto"}, True),
    ("10 %%SUB%% 2 %%SUB%% 3", None, 5.0),
    ("1 %%ADD%% 2 %%MULT%% 3", {}, 7.0),
    ("7 %%IDIV%% 2 %%ADD%% 7 %%MOD%% 4", {}, 6.0),
    ("1 %%GT%% 2 %%AND%% 3 %%LT%% 4", {}, False),
    ("%%NOT%% 1 %%GT%% 2", {}, True),
    ("%%abc%% %%ADD%% 1 %%ADD%% %%GBT_n%%", {"GBT_n": "\u00e9"}, "abc1\u00e9"),
    ("%%LVF_n%% %%ADD%% 1", {"LVF_n": 2}, 3.0),
    ("%%LBB_n%% %%EQU%% 1", {"LBB_n": True}, None),  # a bool is not a number: WrongKind
    (b"%%GBT_t%% %%ADD%% %%x%%", {b"GBT_t": b"\xff"}, b"\xffx"),
]


@pytest.mark.parametrize("text,variables,value", VALUES)
def test_values(text, variables, value):
    if value is None:
        with pytest.raises(cexpr.EvaluationError) as caught:
            cexpr.evaluate(text, variables)
        assert caught.value.failure is F.WRONG_KIND
        return
    result = cexpr.evaluate(text, variables)
    assert type(result) is type(value) and result == value
    assert cexpr.compile(text).evaluate(variables) == value


# text, variables, failure, code, position, token, span, message start
FAILURES = [
    ("%%OBRA%% 1", {}, "SYNTAX", "ERR_CBRA_EXPECTED", 10, -1, (10, 10),
     "a closing bracket %%CBRA%% was expected before the end of the text"),
    ("1 abc", {}, "SYNTAX", "ERR_WORD_DELIMITER", 2, -1, (2, 5), "a word must begin"),
    ("%%LVF_a%% %%ADD%% %%LVF_b%%", {"LVF_a": 1}, "UNKNOWN_VARIABLE", "ERR_TYPE_MISMATCH", -1, 2,
     (18, 27), "unknown variable LVF_b"),
    ("1 %%DIV%% 0", {}, "DIVISION_BY_ZERO", "ERR_TYPE_MISMATCH", -1, 1, (2, 9),
     "division by zero in %%DIV%%"),
    ("%%NOT%% %%abc%%", {}, "WRONG_KIND", "ERR_TYPE_MISMATCH", -1, 0, (0, 7), "%%NOT%% needs"),
    ("%%LVF_a%% %%GT%% 1", {"LVF_a": "x"}, "WRONG_KIND", "ERR_TYPE_MISMATCH", -1, 0, (0, 9),
     "LVF_a holds a text"),
    ("1 2", {}, "LEFTOVER_TOKENS", "ERR_UNEXPECTED_TOKEN", -1, 1, (2, 3),
     "the expression is complete before 2"),
]


@pytest.mark.parametrize("text,variables,failure,code,position,token,span,message", FAILURES)
def test_failures(text, variables, failure, code, position, token, span, message):
    with pytest.raises(cexpr.EvaluationError) as caught:
        cexpr.evaluate(text, variables)
    e = caught.value
    assert (e.failure, e.code, e.position, e.token, e.span) == (
        F[failure], cexpr.ErrorType[code], position, token, span)
    assert e.message.startswith(message) and str(e) == e.message


def test_a_program_is_compiled_once_and_evaluated_many_times():
    program = cexpr.compile("%%LVF_a%% %%MULT%% 2 %%GT%% %%GVF_b%%")
    assert program.variables == ["LVF_a", "GVF_b"]
    assert [program.evaluate({"LVF_a": a, "GVF_b": 5}) for a in range(5)] == [False] * 3 + \
        [True] * 2

    class Store:
        """Any object with __getitem__ serves; a KeyError means unknown."""

        def __init__(self):
            self.asked = []

        def __getitem__(self, name):
            self.asked.append(name)
            if name == "GVF_b":
                raise KeyError(name)
            return 1

    store = Store()
    with pytest.raises(cexpr.EvaluationError, match="unknown variable GVF_b"):
        program.evaluate(store)
    assert store.asked == ["LVF_a", "GVF_b"]

    results = []
    threads = [threading.Thread(target=lambda: results.append(
        [program.evaluate({"LVF_a": a, "GVF_b": 5}) for a in range(200)])) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [[a * 2 > 5 for a in range(200)]] * 4


# text, variables, exception, what its message names
BAD_VALUES = [
    ("%%LVF_a%% %%GT%% 1", {"LVF_a": [1]}, TypeError, "LVF_a"),
    ("%%LVF_a%% %%GT%% 1", {"LVF_a": 10**400}, OverflowError, "LVF_a is an int too large"),
    ("1 %%ADD%% %%GVF_b%%", {"GVF_b": -10**400}, OverflowError, "GVF_b is an int too large"),
    ("%%LBT_s%% %%EQU%% %%x%%", {"LBT_s": "\ud800"}, ValueError, "LBT_s is a str without"),
    # A name that is not UTF-8 is shown as the tool's JSON shows it.
    (b"%%LVF_\xff%% %%GT%% 1", {b"LVF_\xff": 10**400}, OverflowError, "LVF_\ufffd is an int"),
]


@pytest.mark.parametrize("text,variables,error,names", BAD_VALUES)
def test_a_bad_value_names_its_variable(text, variables, error, names):
    with pytest.raises(error) as caught:
        cexpr.evaluate(text, variables)
    assert type(caught.value) is error and names in str(caught.value)


def test_values_at_the_edges_of_a_float():
    program = cexpr.compile("%%LVF_a%% %%ADD%% 0")
    # Ints round as float() rounds them; the largest finite double is still a number.
    assert program.evaluate({"LVF_a": 2**53 + 1}) == float(2**53 + 1)
    assert program.evaluate({"LVF_a": int(1.7976931348623157e308)}) == 1.7976931348623157e308
    assert program.evaluate({"LVF_a": float("-inf")}) == float("-inf")


def test_bad_values_and_lookups_raise_their_own_errors():
    program = cexpr.compile("%%LVF_a%% %%GT%% 1")

    class Broken:
        def __getitem__(self, name):
            raise OSError("store offline")

    with pytest.raises(OSError, match="store offline"):
        program.evaluate(Broken())
    with pytest.raises(TypeError):
        cexpr.compile(3)


# Messages that quote bytes that are not UTF-8: the text as the tool's JSON has it (one U+FFFD a
# byte that is not part of well-formed UTF-8, so a truncated sequence gives one per byte), and
# the exact bytes.
QUOTING = [
    (b"%%LVF_\xff%%", "UNKNOWN_VARIABLE", "unknown variable LVF_\ufffd",
     b"unknown variable LVF_\xff"),
    (b"1 %%\xff%%", "LEFTOVER_TOKENS",
     "the expression is complete before %%\ufffd%%; the tokens from there on were not evaluated",
     b"the expression is complete before %%\xff%%; the tokens from there on were not evaluated"),
    (b"%%a%% %%ADD%% %%LBT_\xe0\x80\xf0\x9f\x98%%", "UNKNOWN_VARIABLE",
     "unknown variable LBT_" + "\ufffd" * 5, b"unknown variable LBT_\xe0\x80\xf0\x9f\x98"),
    (b"%%LVF_\xc3\xa9%%", "UNKNOWN_VARIABLE", "unknown variable LVF_\u00e9",
     b"unknown variable LVF_\xc3\xa9"),
    ("%%LVF_\U0001F600%%", "UNKNOWN_VARIABLE", "unknown variable LVF_\U0001F600",
     "unknown variable LVF_\U0001F600".encode()),
]


@pytest.mark.parametrize("text,failure,message,message_bytes", QUOTING)
def test_a_message_quoting_bytes_that_are_not_utf8_is_a_failure(text, failure, message,
                                                                message_bytes):
    with pytest.raises(cexpr.EvaluationError) as caught:
        cexpr.evaluate(text)
    e = caught.value
    assert e.failure is F[failure]
    assert (e.message, str(e), e.message_bytes) == (message, message, message_bytes)
