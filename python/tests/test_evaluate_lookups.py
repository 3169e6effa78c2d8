"""What the fast path of Program.evaluate could get wrong: how the variables are looked up (exact
dicts, subclasses that change the lookup, other mappings, keys that are str subclasses), values
kept while the bindings view them, bindings reused from call to call and from thread to thread,
and many variables.

SPDX-License-Identifier: MIT
"""
import collections
import enum
import threading
import types

import pytest

import cexpr
from conftest import ROOT

if not (ROOT / "eval" / "include" / "cexpr_eval.h").exists():
    pytest.skip("this tree has no evaluator component", allow_module_level=True)

F = getattr(cexpr, "Failure", None)
SUM = "%%LVF_a%% %%ADD%% %%LVF_b%%"


class Missing(dict):
    def __missing__(self, name):
        return 10


class Doubled(dict):
    def __getitem__(self, name):
        return 2 * dict.__getitem__(self, name)


class Store(collections.abc.Mapping):
    """A mapping that is no dict: values made on each lookup."""

    def __init__(self, values):
        self.values = values

    def __getitem__(self, name):
        return self.values[name]

    def __iter__(self):
        return iter(self.values)

    def __len__(self):
        return len(self.values)


class Name(str):
    pass


class Alias(str):
    """A key that stands for another name: equal to it, and with its hash."""

    def __new__(cls, text, name):
        key = super().__new__(cls, text)
        key.name = name
        return key

    def __hash__(self):
        return hash(self.name)

    def __eq__(self, other):
        return other == self.name


# the mapping given for SUM, and the value or the failure
MAPPINGS = [
    ({"LVF_a": 1, "LVF_b": 2.5}, 3.5),
    (Missing({"LVF_a": 1}), 11.0),
    (Doubled({"LVF_a": 1, "LVF_b": 2}), 6.0),
    (collections.OrderedDict(LVF_a=1, LVF_b=2), 3.0),
    (collections.defaultdict(lambda: 5, {"LVF_a": 1}), 6.0),
    (collections.Counter(LVF_a=2), 2.0),
    (types.MappingProxyType({"LVF_a": 1, "LVF_b": 2}), 3.0),
    (collections.ChainMap({"LVF_a": 1}, {"LVF_a": 100, "LVF_b": 2}), 3.0),
    (Store({"LVF_a": 1, "LVF_b": 2}), 3.0),
    (Store({"LVF_a": 1}), "UNKNOWN_VARIABLE"),
    ({Name("LVF_a"): 1, Name("LVF_b"): 2}, 3.0),
    # Found by hash and equality, as d["LVF_a"] finds them.
    ({Alias("a", "LVF_a"): 1, Alias("b", "LVF_b"): 2}, 3.0),
    ({"lvf_a": 1, "LVF_b": 2}, "UNKNOWN_VARIABLE"),
    ({b"LVF_a": 1, b"LVF_b": 2}, "UNKNOWN_VARIABLE"),
    ({}, "UNKNOWN_VARIABLE"),
    (None, "UNKNOWN_VARIABLE"),
]


@pytest.mark.parametrize("mapping,expected", MAPPINGS,
                         ids=[type(m).__name__ + str(i) for i, (m, _) in enumerate(MAPPINGS)])
def test_variables_are_looked_up_as_python_looks_them_up(mapping, expected):
    program = cexpr.compile(SUM)
    for _ in range(2):
        if isinstance(expected, str):
            with pytest.raises(cexpr.EvaluationError) as caught:
                program.evaluate(mapping)
            assert caught.value.failure is F[expected]
        else:
            result = program.evaluate(mapping)
            assert type(result) is float and result == expected


def test_a_bytes_program_looks_up_bytes_names():
    program = cexpr.compile(b"%%LBT_s%% %%ADD%% %%LBT_t%% %%ADD%% %%LVF_n%%")
    assert program.variables == [b"LBT_s", b"LBT_t", b"LVF_n"]
    assert program.evaluate({b"LBT_s": b"\xff", b"LBT_t": "\u00e9", b"LVF_n": 1}) == \
        b"\xff\xc3\xa91"
    assert program.evaluate(Missing({b"LBT_s": b"a", b"LBT_t": b"b"})) == b"ab10"
    with pytest.raises(cexpr.EvaluationError, match="unknown variable LBT_s"):
        program.evaluate({"LBT_s": b"a", "LBT_t": b"b", "LVF_n": 1})
    # A str program gives back the bytes of a bytes value that is not UTF-8 as they are.
    assert cexpr.compile("%%LBT_s%%").evaluate({"LBT_s": b"\xff"}) == "\udcff"


class Number(float):
    pass


class Count(int):
    pass


class Level(enum.IntEnum):
    HIGH = 7


class Word(str):
    pass


# a value for LVF_n and for LBT_s in "%%LBT_s%% %%ADD%% %%LVF_n%%", and the value or the failure
VALUE_KINDS = [
    (2.5, "x", "x2.5"),
    (Number(2.5), "x", "x2.5"),
    (Count(3), "x", "x3"),
    (Level.HIGH, "x", "x7"),
    (2, Word("word"), "word2"),
    (2, b"bytes", "bytes2"),
    (True, "x", "WRONG_KIND"),
    ("2", "x", "WRONG_KIND"),
    (2, 3, "WRONG_KIND"),
    (2, False, "WRONG_KIND"),
]


@pytest.mark.parametrize("number,text,expected", VALUE_KINDS)
def test_each_kind_of_value(number, text, expected):
    program = cexpr.compile("%%LBT_s%% %%ADD%% %%LVF_n%%")
    for mapping in ({"LBT_s": text, "LVF_n": number}, Store({"LBT_s": text, "LVF_n": number})):
        if expected == "WRONG_KIND":
            with pytest.raises(cexpr.EvaluationError) as caught:
                program.evaluate(mapping)
            assert caught.value.failure is F.WRONG_KIND
        else:
            assert program.evaluate(mapping) == expected


class Broken(dict):
    def __getitem__(self, name):
        raise OSError("store offline")


CONDITION = ("%%OBRA%% %%LVF_n%% %%GT%% 1 %%CBRA%% %%AND%% %%OBRA%% %%LBT_t%% %%EQU%% %%on%% "
             "%%CBRA%%")
# Evaluations of one program in this order: a variable set, missing, of the wrong kind, then set
# again, and calls that raise between them, each giving what a new program gives.
SEQUENCE = [
    ({"LVF_n": 2, "LBT_t": "on"}, True),
    ({"LVF_n": 0, "LBT_t": "on"}, False),
    ({"LBT_t": "on"}, "UNKNOWN_VARIABLE"),
    ({"LVF_n": "2", "LBT_t": "on"}, "WRONG_KIND"),
    ({"LVF_n": 2, "LBT_t": 3}, "WRONG_KIND"),
    ({"LVF_n": True, "LBT_t": "on"}, "WRONG_KIND"),
    ({"LVF_n": 2, "LBT_t": "on"}, True),
    ({"LVF_n": 2, "LBT_t": [1]}, TypeError),
    ({"LVF_n": 2, "LBT_t": "on"}, True),
    (Broken(), OSError),
    ({"LVF_n": 10**400, "LBT_t": "on"}, OverflowError),
    ({}, "UNKNOWN_VARIABLE"),
    ({"LVF_n": 2.5, "LBT_t": "off"}, False),
    (None, "UNKNOWN_VARIABLE"),
    (Store({"LVF_n": 3, "LBT_t": "on"}), True),
    ({"LVF_n": 3}, "UNKNOWN_VARIABLE"),
    ({"LVF_n": 3, "LBT_t": "on"}, True),
]


def answer(program, mapping):
    try:
        return program.evaluate(mapping)
    except cexpr.EvaluationError as e:
        return e.failure.name
    except (TypeError, OSError, OverflowError) as e:
        return type(e)


def test_values_that_change_between_calls():
    program = cexpr.compile(CONDITION)
    for mapping, expected in SEQUENCE:
        assert answer(program, mapping) == expected, mapping
        assert answer(cexpr.compile(CONDITION), mapping) == expected, mapping


def test_many_variables():
    names = ["LVF_v%d" % i for i in range(20)]
    program = cexpr.compile(" %%ADD%% ".join("%%" + n + "%%" for n in names))
    assert program.variables == names
    for round in range(3):
        values = {n: i * 10 + round for i, n in enumerate(names)}
        assert program.evaluate(values) == sum(values.values())
        del values["LVF_v13"]
        with pytest.raises(cexpr.EvaluationError, match="unknown variable LVF_v13"):
            program.evaluate(values)
    texts = ["LBT_t%d" % i for i in range(12)]
    joined = cexpr.compile(" %%ADD%% ".join("%%" + n + "%%" for n in texts))
    # Values made at run time, referenced by nothing but the mapping's lookups.
    assert joined.evaluate(FreshTexts(texts)) == "".join(n * 50 for n in texts)
    assert joined.evaluate({n: n * 50 for n in texts}) == "".join(n * 50 for n in texts)


class FreshTexts(collections.abc.Mapping):
    """A new str on each lookup, which only the evaluation references."""

    def __init__(self, names):
        self.names = names

    def __getitem__(self, name):
        if name not in self.names:
            raise KeyError(name)
        return "".join([name] * 50)

    def __iter__(self):
        return iter(self.names)

    def __len__(self):
        return len(self.names)


def test_a_value_stays_alive_while_a_lookup_changes_the_dict():
    program = cexpr.compile("%%LBT_a%% %%ADD%% %%LBT_b%%")
    first = "".join(["a"] * 1000)
    d = {}

    class Clearing(str):
        """Equal in hash to LBT_b; comparing it empties the dict, frees the first value and
        puts LBT_b back."""

        def __hash__(self):
            return hash("LBT_b")

        def __eq__(self, other):
            if d:
                d.clear()
                # The freed memory is likely reused by these.
                junk = ["".join(["z"] * 1000) for _ in range(20)]
                d["LBT_b"] = "b"
                del junk
            return False

    d["LBT_a"] = first
    d[Clearing("x")] = 0
    del first
    assert program.evaluate(d) == "a" * 1000 + "b"


def test_a_lookup_may_evaluate_the_same_program():
    program = cexpr.compile("%%LBT_s%% %%ADD%% %%LVF_n%%")

    class Nested(collections.abc.Mapping):
        def __getitem__(self, name):
            if name == "LVF_n":
                assert program.evaluate({"LBT_s": "in", "LVF_n": 1}) == "in1"
                return 2
            return "".join(["out"] * 3)

        def __iter__(self):
            return iter(["LBT_s", "LVF_n"])

        def __len__(self):
            return 2

    assert program.evaluate(Nested()) == "outoutout2"
    assert program.evaluate({"LBT_s": "x", "LVF_n": 3}) == "x3"


def test_the_arguments():
    program = cexpr.compile(SUM)
    d = {"LVF_a": 1, "LVF_b": 2}
    assert program.evaluate(d) == program.evaluate(variables=d) == 3.0
    assert cexpr.compile("1").evaluate() == cexpr.compile("1").evaluate(None) == 1.0
    for call in (lambda: program.evaluate(d, d), lambda: program.evaluate(d, variables=d),
                 lambda: program.evaluate(values=d), lambda: cexpr.Program.evaluate(d, d)):
        with pytest.raises(TypeError):
            call()


def test_threads_evaluate_one_program_at_once():
    # Past 64 KiB the evaluation runs without the GIL: the threads run it at the same time, each
    # with bindings of its own.
    core = "%%LBT_s%% %%ADD%% %%LVF_n%% %%ADD%% %%LBT_t%%"
    programs = [cexpr.compile(core), cexpr.compile(core + " " * 70000)]
    failures = []

    def work(thread):
        for i in range(300):
            values = {"LBT_s": "".join(["s", str(thread)] * 20), "LVF_n": i,
                      "LBT_t": "t" * (i % 40)}
            expected = values["LBT_s"] + str(i) + values["LBT_t"]
            for program in programs:
                result = program.evaluate(values if i % 2 else Store(values))
                if result != expected:
                    failures.append((thread, i, result))

    threads = [threading.Thread(target=work, args=(t,)) for t in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
