"""Program.explain, cexpr.explain and compile(text, declarations=...) against the native tool:
every field of every part against `cexpr eval --explain --json`, render() against what `cexpr
eval --explain` prints, and the compile-time failure of an undeclared variable against `cexpr eval
--strict --variables FILE --json`; then what the tool cannot show: each form of variables taken as
evaluate takes it, deep texts, and bytes that are not UTF-8 in texts and values.

SPDX-License-Identifier: MIT
"""
import collections
import json
import math
import subprocess
import sys

import pytest

import cexpr

if not cexpr.HAS_EVALUATOR:
    pytest.skip("this build has no evaluator component", allow_module_level=True)

F = cexpr.Failure
ROLE_NAMES = {r: r.name.lower() for r in cexpr.Role}
OUTCOME_NAMES = {o: o.name.lower() for o in cexpr.Outcome}
KIND_NAMES = {k: k.name.lower() for k in cexpr.ValueKind}

VARIABLES = {"LVF_speed": 3.5, "GVF_limit": 3, "LBB_zero": 0, "LBT_mode": "manual",
             "GBT_name": "\u00e9t\u00e9", "GVF_neg": -0.0}

# Texts that reach every role, outcome and decision: deciding operands of AND, OR and XOR (and
# AND true, OR false, where both decide), NOT, brackets, joins, each failure at a part, the parts
# after it never evaluated, and a left-over token with the operators pending when it came.
TEXTS = [
    "%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% %%auto%% "
    "%%CBRA%%",
    "%%LVF_speed%% %%GT%% 3 %%AND%% %%LVF_speed%% %%LT%% 10",
    "%%LVF_speed%% %%GT%% 9 %%OR%% %%GVF_limit%% %%GT%% 9",
    "%%LVF_speed%% %%GT%% 1 %%OR%% %%GVF_limit%% %%GT%% 9 %%OR%% %%LBB_zero%% %%EQU%% 0",
    "%%LVF_speed%% %%GT%% 1 %%XOR%% %%GVF_limit%% %%GT%% 1",
    "%%NOT%% %%OBRA%% %%LVF_speed%% %%GT%% 1 %%AND%% %%LBT_mode%% %%DIFF%% %%manual%% %%CBRA%%",
    "%%NOT%% %%NOT%% %%LVF_speed%% %%GE%% 3.5",
    "1 %%ADD%% 2 %%MULT%% 3 %%SUB%% %%OBRA%% 4 %%IDIV%% 3 %%CBRA%% %%MOD%% 2",
    "%%LBT_mode%% %%ADD%% %%LVF_speed%% %%ADD%% %%GBT_name%%",
    "%%GBT_name%% %%LT%% %%LBT_mode%%",
    "%%OBRA%% %%OBRA%% %%OBRA%% 7 %%CBRA%% %%CBRA%% %%CBRA%%",
    "%%GVF_neg%% %%MULT%% 1",
    "1 %%DIV%% 0 %%ADD%% 1",
    "1 %%DIV%% %%LBB_zero%%",
    "5 %%IDIV%% 0.5",
    "%%LVF_nowhere%% %%GT%% 1 %%AND%% 1 %%GT%% 0",
    "%%NOT%% 1",
    "1 2",
    "1 %%DIV%% 0 2",
    "1 %%DIV%% 0 %%ADD%% 1 2",
    "%%LVF_speed%% %%GT%% 3 %%CBRA%%",
    "0 %%DIV%% 0 %%GT%% 1",
    "%%abc%% %%ADD%% %%LVF_speed%% %%EQU%% %%abc3.5%%",
    "%%%%",
    "3",
]


def tool_args(variables):
    args = []
    for name, value in variables.items():
        args += ["--var", "%s=%s" % (name, value if isinstance(value, str) else repr(value))]
    return args


def run_tool(tool, args):
    return subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False, timeout=120)


def field_bytes(obj, key):
    return bytes.fromhex(obj[key + "_hex"]) if key + "_hex" in obj else obj[key].encode()


def number_key(x):
    """A number with the sign of a zero, NaN equal to itself."""
    return "nan" if x != x else (x, math.copysign(1.0, x))


def tool_json(data):
    """A JSON text of the tool, its minus zero kept (the tool writes it -0)."""
    return json.loads(data, parse_int=lambda s: -0.0 if s == "-0" else int(s))


def tool_part(obj):
    kind = obj["kind"]
    value = obj["value"]
    if obj["state"] == "computed":
        value = (number_key(float(value)) if kind == "number" else
                 field_bytes(obj, "value") if kind == "text" else value)
    return {"role": obj["role"], "token": obj["token"], "kind": obj["token_value"],
            "span": tuple(obj["span"]), "extent": tuple(obj["extent"]), "value_kind": kind,
            "outcome": obj["state"], "value": value, "decided": obj["decided"],
            "condition": obj["condition"], "left": obj["left"], "right": obj["right"],
            "parent": obj["parent"]}


def python_part(part):
    value = part.value
    if isinstance(value, float):
        value = number_key(value)
    elif isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    return {"role": ROLE_NAMES[part.role], "token": part.token, "kind": int(part.kind),
            "span": part.span, "extent": part.extent,
            "value_kind": None if part.value_kind is None else KIND_NAMES[part.value_kind],
            "outcome": OUTCOME_NAMES[part.outcome], "value": value, "decided": part.decided,
            "condition": part.condition, "left": part.left, "right": part.right,
            "parent": part.parent}


def tool_explained(obj):
    """The result and the parts of one JSON object of `eval --explain --json`."""
    if "failure" in obj:
        result = {"failure": obj["failure"], "code": obj["code"], "position": obj["position"],
                  "token": obj["token"], "span": obj["span"],
                  "message_bytes": field_bytes(obj, "message")}
    else:
        value = obj["value"]
        value = (number_key(float(value)) if obj["kind"] == "number" else
                 field_bytes(obj, "value") if obj["kind"] == "text" else value)
        result = {"kind": obj["kind"], "value": value}
    return {"result": result, "root": obj["root"],
            "parts": [tool_part(p) for p in obj["parts"]]}


def python_explained(explanation):
    if explanation.ok:
        value = explanation.value
        if isinstance(value, bool):
            result = {"kind": "truth", "value": value}
        elif isinstance(value, float):
            result = {"kind": "number", "value": number_key(value)}
        else:
            result = {"kind": "text", "value": value.encode("utf-8", "surrogateescape")
                      if isinstance(value, str) else value}
    else:
        e = explanation.error
        result = {"failure": e.failure.name.lower(), "code": int(e.code),
                  "position": e.position, "token": e.token,
                  "span": list(e.span) if e.span else None, "message_bytes": e.message_bytes}
    return {"result": result, "root": explanation.root,
            "parts": [python_part(p) for p in explanation.parts]}


def check_consistent(explanation):
    """What holds of every explanation, whatever the tool says."""
    parts = explanation.parts
    assert len(explanation) == len(parts)
    assert [p.token for p in parts] == sorted(p.token for p in parts)
    failed = [i for i, p in enumerate(parts) if p.outcome is cexpr.Outcome.FAILED]
    assert failed == ([] if explanation.ok else [explanation.failed] if explanation.failed >= 0
                      else [])
    for p in parts:
        assert (p.value is None) == (p.outcome is not cexpr.Outcome.COMPUTED)
        assert (p.failure is not None) == (p.outcome is cexpr.Outcome.FAILED)
        if p.failure is not None:
            assert p.failure is explanation.error.failure


@pytest.mark.parametrize("text", TEXTS)
def test_every_part_is_the_tools(tool, text):
    out = run_tool(tool, ["eval", "--explain", "--json"] + tool_args(VARIABLES) + [text])
    theirs = tool_explained(tool_json(out.stdout))
    program = cexpr.compile(text)
    for explained in (program.explain(VARIABLES), cexpr.explain(text, VARIABLES),
                      cexpr.compile(text.encode()).explain(
                          {k.encode(): v.encode() if isinstance(v, str) else v
                           for k, v in VARIABLES.items()})):
        check_consistent(explained)
        assert python_explained(explained) == theirs
    # The result is evaluate's, raised or given.
    try:
        value = program.evaluate(VARIABLES)
    except cexpr.EvaluationError as e:
        assert not explained.ok and explained.value is None
        with pytest.raises(cexpr.EvaluationError) as again:
            program.explain(VARIABLES).result()
        assert (again.value.failure, again.value.message, again.value.token) == (
            e.failure, e.message, e.token)
    else:
        assert explained.error is None and program.explain(VARIABLES).result() == value


@pytest.mark.parametrize("text", TEXTS + ["%%LVF_speed%% %%GT%% 3 %%AND%% " * 12 + "1 %%EQU%% 1",
                                          "%%LBT_mode%% %%ADD%% %%" + "x" * 60 + "%%"])
def test_the_view_is_what_the_tool_prints(tool, text):
    out = run_tool(tool, ["eval", "--explain"] + tool_args(VARIABLES) + [text])
    rendered = cexpr.explain(text, VARIABLES).render()
    assert isinstance(rendered, str)
    assert rendered.encode("utf-8", "surrogateescape") == out.stdout
    as_bytes = cexpr.explain(text.encode(), {k.encode(): v for k, v in VARIABLES.items()})
    assert as_bytes.render() == out.stdout


DECLARATIONS = {"variables": {"LVF_speed": {}, "GVF_limit": {}, "LBT_mode": {"values": ["auto"]},
                              "GBT_\u00e9t\u00e9": {}}}
# Texts against DECLARATIONS: undeclared variables (close to a declared one or not, of the other
# kind, after a declared one), a syntax error before one, an undeclared variable only past a
# complete expression, which is not checked, and texts with declared variables only.
DECLARED_TEXTS = [
    "%%LVF_sped%% %%GT%% 3",
    "%%LVF_speed%% %%GT%% %%GVF_limt%%",
    "%%LBT_mode%% %%EQU%% %%auto%% %%AND%% %%LBT_mod%% %%EQU%% %%x%%",
    "%%LVF_mode%% %%GT%% 1",
    "%%LBT_speed%% %%EQU%% %%a%%",
    "%%LVF_zzzzzzzz%% %%GT%% 1",
    "%%GBT_\u00e9t%% %%EQU%% %%a%%",
    "%%OBRA%% %%LVF_nope%%",
    "%%LVF_speed%% %%GT%% 1 %%LVF_nope%%",
    "%%LVF_speed%% %%GT%% %%GVF_limit%%",
    "1 %%ADD%% 2",
]


@pytest.mark.skipif(not cexpr.HAS_DECLARATIONS, reason="this build has no declarations loader")
@pytest.mark.parametrize("text", DECLARED_TEXTS)
def test_compile_against_declarations_fails_as_the_tool(tool, tmp_path, text):
    path = tmp_path / "cexpr.json"
    path.write_text(json.dumps(DECLARATIONS), encoding="utf-8")
    declarations = cexpr.Declarations.load(path)
    values = {"LVF_speed": 5, "GVF_limit": 2, "LBT_mode": "auto", "GBT_\u00e9t\u00e9": "x"}
    out = run_tool(tool, ["eval", "--json", "--strict", "--variables", str(path)] +
                   tool_args(values) + [text])
    theirs = json.loads(out.stdout)
    for source in (text, text.encode()):
        try:
            program = cexpr.compile(source, declarations=declarations)
        except cexpr.EvaluationError as e:
            mine = {"failure": e.failure.name.lower(), "code": int(e.code),
                    "position": e.position, "token": e.token,
                    "span": list(e.span) if e.span else None, "message": e.message}
            assert mine == {k: theirs.get(k) for k in mine}
            continue
        # Compiled: the tool went on to evaluate it, or kept it from that for a finding.
        assert theirs.get("failure") not in ("syntax", "unknown_variable")
        if "value" in theirs:
            assert program.evaluate(values if isinstance(source, str) else
                                    {k.encode(): v for k, v in values.items()}) is not None
    # Without declarations the same texts compile unless the syntax is wrong.
    if theirs.get("failure") != "syntax":
        cexpr.compile(text)


@pytest.mark.skipif(not cexpr.HAS_DECLARATIONS, reason="this build has no declarations loader")
def test_compile_takes_only_declarations():
    with pytest.raises(TypeError, match="cexpr.Declarations"):
        cexpr.compile("1", declarations={"variables": {}})
    with pytest.raises(TypeError):
        cexpr.compile("1", cexpr.Declarations())
    with pytest.raises(cexpr.EvaluationError) as caught:
        cexpr.compile("%%LVF_a%% %%GT%% 1", declarations=cexpr.Declarations())
    assert (caught.value.failure, caught.value.token, caught.value.span) == (
        F.UNKNOWN_VARIABLE, 0, (0, 9))
    assert cexpr.compile("1", declarations=None).evaluate() == 1.0


class Store(collections.abc.Mapping):
    def __init__(self, values):
        self.values = values

    def __getitem__(self, name):
        return self.values[name]

    def __iter__(self):
        return iter(self.values)

    def __len__(self):
        return len(self.values)


class Missing(dict):
    def __missing__(self, name):
        return 10


class Failing(collections.abc.Mapping):
    def __getitem__(self, name):
        raise RuntimeError("no lookup")

    def __iter__(self):
        return iter(())

    def __len__(self):
        return 0


SUM = "%%LVF_a%% %%ADD%% %%LVF_b%%"


@pytest.mark.parametrize("variables", [
    {"LVF_a": 1, "LVF_b": 2.5}, Store({"LVF_a": 1, "LVF_b": 2}), Missing({"LVF_a": 1}),
    collections.ChainMap({"LVF_a": 1}, {"LVF_b": 2}), {"LVF_a": 1}, {}, None,
    {"LVF_a": True, "LVF_b": 1}, {"LVF_a": "1", "LVF_b": 1}, {"LVF_a": 2**80, "LVF_b": 1},
], ids=lambda v: type(v).__name__)
def test_each_form_of_variables_is_taken_as_evaluate_takes_it(variables):
    program = cexpr.compile(SUM)
    explained = program.explain(variables)
    try:
        value = program.evaluate(variables)
    except cexpr.EvaluationError as e:
        assert (explained.error.failure, explained.error.token) == (e.failure, e.token)
    else:
        assert explained.value == value and explained.parts[1].value == value


@pytest.mark.parametrize("variables,error", [
    (Failing(), RuntimeError), ({"LVF_a": object()}, TypeError), ({"LVF_a": 10**400}, OverflowError),
    ([1, 2], TypeError),
])
def test_a_bad_lookup_raises_as_evaluate_raises(variables, error):
    program = cexpr.compile(SUM)
    for call in (program.evaluate, program.explain):
        with pytest.raises(error):
            call(variables)


def test_the_arguments():
    program = cexpr.compile(SUM)
    d = {"LVF_a": 1, "LVF_b": 2}
    assert program.explain(variables=d).value == 3.0
    assert cexpr.compile("1").explain().value == 1.0
    for call in (lambda: program.explain(d, d), lambda: program.explain(values=d)):
        with pytest.raises(TypeError, match="explain"):
            call()
    with pytest.raises(cexpr.EvaluationError) as caught:
        cexpr.explain("%%OBRA%% 1")
    assert caught.value.failure is F.SYNTAX


DEPTH = 100_000


@pytest.mark.parametrize("text,value,count", [
    ("%%OBRA%% " * DEPTH + "%%LVF_a%%" + " %%CBRA%%" * DEPTH, 2.0, DEPTH + 1),
    ("%%NOT%% " * DEPTH + "%%LVF_a%% %%GT%% 1", True, DEPTH + 3),
    ("1 %%ADD%% " * DEPTH + "%%LVF_a%%", DEPTH + 2.0, 2 * DEPTH + 1),
    ("%%OBRA%% 1 %%ADD%% " * DEPTH + "%%LVF_a%%" + " %%CBRA%%" * DEPTH, DEPTH + 2.0,
     3 * DEPTH + 1),
    ("%%LVF_a%% %%GT%% 1 %%AND%% " * DEPTH + "0 %%GT%% 1", False, 4 * DEPTH + 3),
])
def test_deep_texts_are_explained(text, value, count):
    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(100)
    try:
        explained = cexpr.explain(text, {"LVF_a": 2})
        assert explained.value == value and len(explained.parts) == count
        assert explained.parts[explained.root].value == value
        rendered = explained.render()
    finally:
        sys.setrecursionlimit(limit)
    assert rendered.startswith(text[:50])


def test_deep_failures_leave_the_rest_not_evaluated():
    text = "%%OBRA%% " * DEPTH + "1 %%DIV%% 0" + " %%CBRA%%" * DEPTH
    explained = cexpr.explain(text)
    assert explained.error.failure is F.DIVISION_BY_ZERO
    assert explained.parts[explained.failed].kind is cexpr.TokenKind.TOKEN_DIV
    outcomes = collections.Counter(p.outcome for p in explained.parts)
    assert outcomes == {cexpr.Outcome.COMPUTED: 2, cexpr.Outcome.FAILED: 1,
                        cexpr.Outcome.NOT_EVALUATED: DEPTH}


def test_bytes_that_are_not_utf8():
    text = b"%%LBT_a%% %%ADD%% %%\xff\xc3%% %%EQU%% %%LBT_a%% %%ADD%% %%GBT_b%%"
    explained = cexpr.explain(text, {b"LBT_a": b"\xfe", b"GBT_b": b"\xff\xc3"})
    assert explained.value is True
    assert [p.value for p in explained.parts[:3]] == [b"\xfe", b"\xfe\xff\xc3", b"\xff\xc3"]
    assert b"\\xFF" in explained.render()
    # A str program keeps bytes values that are not UTF-8 as surrogate escapes.
    explained = cexpr.explain("%%LBT_a%% %%ADD%% %%\u00e9%%", {"LBT_a": b"\xff"})
    assert explained.value == "\udcff\u00e9" == explained.parts[1].value
    assert explained.render().encode("utf-8", "surrogateescape").endswith(b"\xff\xc3\xa9\n")
    # A failure whose message quotes bytes that are not UTF-8.
    explained = cexpr.explain(b"%%LVF_\xff%% %%GT%% 1")
    assert explained.error.message_bytes == b"unknown variable LVF_\xff"
    assert explained.error.message == "unknown variable LVF_\ufffd"
    assert "LVF_" in repr(explained)


def test_an_explanation_outlives_its_program_and_values():
    values = {"LBT_a": "".join(["x"] * 100)}
    explained = cexpr.compile("%%LBT_a%% %%ADD%% 1").explain(values)
    del values
    parts = explained.parts
    assert parts is explained.parts
    assert parts[0].value == "x" * 100 and explained.value == "x" * 100 + "1"
    assert repr(explained) == "<cexpr.Explanation of 3 parts: %r>" % ("x" * 100 + "1")
