"""Python semanters on an Interpreter: the stream in order, verdicts, exceptions that pass through
unchanged with the previous result kept, a run started from inside a callback, threads sharing an
interpreter, and who keeps the semanter alive.

SPDX-License-Identifier: MIT
"""
import gc
import threading
import weakref

import pytest

import cexpr
from recording import Recording

E = cexpr.ErrorType
K = cexpr.TokenKind
V = cexpr.VarType


def test_stream_in_order_with_token_texts_of_the_text_kind():
    s = Recording()
    interpreter = cexpr.Interpreter(s)
    assert interpreter.semanter is s
    assert interpreter.evaluate("%%LBT_m%% %%EQU%% %%auto%% 1").ok
    assert s.calls == ["I", ("m", K.TOKEN_TEXTVAR, V.VARTYPE_LBT),
                       ("EQU", K.TOKEN_EQU, V.VARTYPE_LBT), ("auto", K.TOKEN_TEXT, V.VARTYPE_LBB),
                       ("1", K.TOKEN_NUMBER, V.VARTYPE_LBB), "E"]
    s.calls.clear()
    interpreter.evaluate(b"%%\xff%%")
    assert s.calls == ["I", (b"\xff", K.TOKEN_TEXT, V.VARTYPE_LBB), "E"]


# verdict returned by evaluate(), expected (code, position)
VERDICTS = [
    (None, (E.ERR_NONE, -1)),
    (E.ERR_TYPE_MISMATCH, (E.ERR_TYPE_MISMATCH, -1)),
    (5, (E.ERR_UNEXPECTED_TOKEN, -1)),
    ((E.ERR_TYPE_MISMATCH, 3), (E.ERR_TYPE_MISMATCH, 3)),
    ((4, 2**31 - 1), (E.ERR_TYPE_MISMATCH, 2**31 - 1)),
    ((4, -2**31), (E.ERR_TYPE_MISMATCH, -2**31)),
]


@pytest.mark.parametrize("verdict,expected", VERDICTS)
def test_the_verdict_is_the_result(verdict, expected):
    interpreter = cexpr.Interpreter(Recording(verdict))
    r = interpreter.evaluate("1 %%ADD%% 2")
    assert (r.code, r.position, r.ok) == expected + (expected[0] == E.ERR_NONE,)
    assert r.message == ("well formed" if r.ok else cexpr._cexpr.code_message(r.code))
    assert interpreter.result == r
    # A syntax error is the result whatever the semanter would say.
    assert interpreter.evaluate("1 %%ADD%%").name == "ERR_UNEXPECTED_TOKEN"


# verdict, exception, what its message names
BAD_VERDICTS = [
    ("no", TypeError, "not str"),
    (True, TypeError, "not bool"),
    (99, ValueError, "code 99"),
    ((1, 2, 3), TypeError, "not tuple"),
    ((1, "x"), TypeError, "not tuple"),
    # Beyond the library's int: the field is named, not a failed conversion.
    ((1, 2**40), OverflowError, "position 1099511627776"),
    ((1, -2**31 - 1), OverflowError, "position -2147483649"),
    ((2**40, 1), ValueError, "code 1099511627776"),
    (2**70, ValueError, "code 1180591620717411303424"),
    (-2**70, ValueError, "code -1180591620717411303424"),
]


@pytest.mark.parametrize("verdict,error,names", BAD_VERDICTS)
def test_a_bad_verdict_raises_and_keeps_the_result(verdict, error, names):
    interpreter = cexpr.Interpreter(Recording(verdict))
    before = interpreter.check_syntax("1 %%ADD%%")
    with pytest.raises(error) as caught:
        interpreter.evaluate("1")
    assert type(caught.value) is error and names in str(caught.value)
    assert interpreter.result == before


class Boom(Exception):
    pass


class Raising(Recording):
    """Raises one exception object at the n-th call it receives."""

    def __init__(self, at):
        super().__init__()
        self.at = at
        self.error = Boom(at)

    def _count(self):
        if len(self.calls) == self.at:
            raise self.error

    def initialise(self):
        super().initialise()
        self._count()

    def add_token(self, *args):
        super().add_token(*args)
        self._count()

    def evaluate(self):
        super().evaluate()
        self._count()


@pytest.mark.parametrize("at", [1, 2, 4, 5])  # initialise, first token, last token, evaluate
def test_an_exception_passes_through_unchanged(at):
    s = Raising(-1)
    interpreter = cexpr.Interpreter(s)
    before = interpreter.evaluate("1 %%ADD%%")
    s.calls.clear()
    s.at = at
    with pytest.raises(Boom) as caught:
        interpreter.evaluate("1 %%ADD%% 2")
    assert caught.value is s.error
    assert interpreter.result == before
    # The next run starts afresh.
    s.at = -1
    s.calls.clear()
    assert interpreter.evaluate("1 %%ADD%% 2").ok
    assert s.order() == "IAAAE"


class Reentering(Recording):
    def __init__(self):
        super().__init__()
        self.interpreter = None
        self.inner = []

    def add_token(self, *args):
        super().add_token(*args)
        for run in (self.interpreter.evaluate, self.interpreter.check_syntax):
            try:
                run("1")
            except RuntimeError as e:
                self.inner.append(str(e))


def test_a_run_from_inside_a_callback_is_refused_and_the_outer_run_goes_on():
    s = Reentering()
    interpreter = cexpr.Interpreter(s)
    s.interpreter = interpreter
    assert interpreter.evaluate("1 %%ADD%% 2").ok
    assert s.order() == "IAAAE" and len(s.inner) == 6


def test_threads_sharing_an_interpreter_take_turns():
    s = Recording()
    interpreter = cexpr.Interpreter(s)
    text = "%%LVF_a%% %%GT%% 1 %%AND%% %%LVF_b%% %%LT%% 2"

    def run():
        for _ in range(200):
            assert interpreter.evaluate(text).ok

    threads = [threading.Thread(target=run) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # Runs never interleave: each is I, its seven tokens, E.
    assert s.order() == "IAAAAAAAE" * 800


def test_the_interpreter_keeps_its_semanter_alive_and_frees_it_once():
    s = Recording()
    watch = weakref.ref(s)
    interpreter = cexpr.Interpreter(s)
    del s
    gc.collect()
    assert watch() is not None and interpreter.evaluate("1").ok
    del interpreter
    gc.collect()
    assert watch() is None
    # A semanter that outlives its interpreters may be handed to another.
    s = Recording()
    for _ in range(3):
        assert cexpr.Interpreter(s).evaluate("1").ok
    assert s.order() == "IAE" * 3


def test_no_semanter_and_wrong_semanters():
    assert cexpr.Interpreter().evaluate("1 %%ADD%%").position == 9
    assert cexpr.Interpreter(None).evaluate("1").ok

    class Duck:
        def initialise(self):
            pass

    with pytest.raises(TypeError):
        cexpr.Interpreter(Duck())
    with pytest.raises(TypeError):
        cexpr.Interpreter(cexpr.Semanter()).evaluate(1)


def test_a_semanter_that_holds_its_interpreter_is_collected():
    s = Recording()
    interpreter = cexpr.Interpreter(s)
    s.interpreter = interpreter
    assert interpreter.evaluate("1").ok
    watch = weakref.ref(s), weakref.ref(interpreter)
    del s, interpreter
    gc.collect()
    assert [w() for w in watch] == [None, None]
