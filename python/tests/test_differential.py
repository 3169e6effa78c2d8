"""The module against the native tool on generated texts: 10^4 texts with bytes that are not
UTF-8, a leading BOM, astral characters, CR, NUL and tabs, given as bytes and (where they are
UTF-8) as str, compared with `cexpr check --json`, `tokens --json`, `vars --json` and
`python3 -m cexpr check` with the tool's `check`; 10^4 texts of declared and misspelt variables
and values checked against declarations, compared with `cexpr check --variables FILE --json`
(lenient and --strict) and with `python3 -m cexpr check --variables FILE`, and compiled against
them, compared with `cexpr eval --strict --variables FILE --json`; and 10^4 evaluations with
random bindings compared with `cexpr eval --json --var NAME=VALUE`, and explained, every part
compared with `cexpr eval --explain --json`.

Every text goes to the tool as a line of a file (arguments cannot hold NUL), so no text holds LF,
ends in CR (which ends a line) or is a line the tool skips.

SPDX-License-Identifier: MIT
"""
import json
import math
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import cexpr
from cexpr import _cexpr

COUNT = 10_000
KEYWORDS = [b"%%" + k.encode() + b"%%" for _, k in _cexpr.keywords()]
PREFIXES = [p.encode() for _, p in _cexpr.var_prefixes()]
NAMES = [b"a", b"speed", b"\xff", "\U0001F600".encode(), b"a\x00b", "e\u0301".encode(), b"x y"]
PIECES = (KEYWORDS * 3 +
          [b"1", b"007", b"2.5", b"1.", b"3", b"1.2.3", b"42", b"0"] * 3 +
          [b"%%" + p + n + b"%%" for p in PREFIXES for n in NAMES] +
          [b"%%abc%%", b"%%hello world%%", b"%%%%", b"%%add%%", b"%%\xe9\xff%%", b"%%\xf0\x9f\x98%%",
           "%%\U0001F600\u4e2d%%".encode(), b"%%a\rb%%", b"%%\x00%%"] * 2 +
          [b"abc", b"%%open", b"%%", b"%", b"\x00", b"\xff", b"\xc3", b"\t", b"#", b"\r",
           "\U00010348".encode(), "\u4e2d".encode(), b"\xef\xbb\xbf"])
BOM = b"\xef\xbb\xbf"


def generate(count, seed):
    rng = random.Random(seed)
    texts = []
    for _ in range(count):
        parts = [rng.choice(PIECES) for _ in range(rng.randint(1, 12))]
        text = b"".join(p + b" " * rng.choice((0, 1, 1, 1, 2)) for p in parts)
        if rng.random() < 0.05:
            text = BOM + text
        texts.append(as_line(text))
    return texts


def as_line(text):
    """The text changed, where it must be, into one that a line of a file holds as it is."""
    if text.endswith(b"\r"):
        text += b" "
    rest = text.lstrip(b" \t")
    if rest == b"" or rest.startswith(b"#"):
        text = b"1 " + text
    return text


def is_utf8(text):
    try:
        text.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def field_bytes(obj, key):
    return bytes.fromhex(obj[key + "_hex"]) if key + "_hex" in obj else obj[key].encode()


def tool_json(tool, args, path):
    out = subprocess.run([tool] + args + ["--json", "-f", str(path)], stdout=subprocess.PIPE,
                         check=False, timeout=300).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def by_line(objects):
    lines = {}
    for obj in objects:
        lines.setdefault(obj["line"], []).append(obj)
    return lines


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    texts = generate(COUNT, seed=20261223)
    path = tmp_path_factory.mktemp("differential") / "texts.txt"
    path.write_bytes(b"\n".join(texts) + b"\n")
    return texts, path


def test_the_corpus_reaches_what_it_should(corpus):
    texts, _ = corpus
    assert len(texts) >= 10_000
    assert sum(not is_utf8(t) for t in texts) > 1000
    assert sum(is_utf8(t) for t in texts) > 1000
    for piece in (BOM, "\U0001F600".encode(), b"\r", b"\x00", b"\t"):
        assert sum(piece in t for t in texts) > 100
    codes = {int(cexpr.check(t).code) for t in texts}
    assert codes == {0, 2, 4, 5, 6, 7}
    assert sum(cexpr.check(t).ended_at is not None for t in texts) > 100


def test_check_agrees_with_the_tool(tool, corpus):
    texts, path = corpus
    lines = tool_json(tool, ["check"], path)
    assert len(lines) == len(texts)
    for obj in lines:
        text = texts[obj["line"] - 1]
        assert field_bytes(obj, "text") == text
        theirs = {"code": obj["code"], "name": obj["name"], "message": obj["message"],
                  "position": obj["position"], "span": obj.get("span"),
                  "ended_at": obj.get("ended_at")}
        forms = [text] + ([text.decode("utf-8")] if is_utf8(text) else [])
        for form in forms:
            r = cexpr.check(form)
            mine = {"code": int(r.code), "name": r.name, "message": r.message,
                    "position": r.position, "span": list(r.offending) if r.offending else None,
                    "ended_at": r.ended_at}
            assert mine == theirs, form


def test_tokens_and_variables_agree_with_the_tool(tool, corpus):
    texts, path = corpus
    lines = by_line(tool_json(tool, ["tokens"], path))
    assert len(lines) == len(texts)
    for number, objects in lines.items():
        text = texts[number - 1]
        *token_objects, record = objects
        assert record["type"] == "record"
        theirs = [(field_bytes(o, "text"), o["token_value"], o["var_type_value"], o["span"])
                  for o in token_objects]
        mine = [(t.text, int(t.kind), int(t.var_type), [t.start, t.end])
                for t in cexpr.tokens(text)]
        assert mine == theirs, text
        # The variables are those of the tokens the parse read, the offending token of an error
        # included, but not the token read past a complete expression; each once.
        expected, seen = [], set()
        for o in token_objects:
            if o["token"] in ("TOKEN_NUMVAR", "TOKEN_TEXTVAR") and not o["ends_expression"]:
                name = o["var_type"][len("VARTYPE_"):].encode() + b"_" + field_bytes(o, "text")
                if name not in seen:
                    seen.add(name)
                    expected.append((name, o["token_value"], o["var_type_value"],
                                     o["span"][0] + 2, o["span"][1] - 2))
        variables = [(v.name, int(v.kind), int(v.var_type), v.start, v.end)
                     for v in cexpr.variables(text)]
        assert variables == expected, text
        if is_utf8(text):
            as_str = [(v.name.encode(), int(v.kind), int(v.var_type), v.start, v.end)
                      for v in cexpr.variables(text.decode("utf-8"))]
            assert as_str == expected, text


def test_the_variables_are_those_the_tool_lists(tool, corpus):
    # `cexpr vars` lists each variable once for the whole run, at its first use, by the same rule
    # for a text with an error: the variables of the tokens read up to the error.
    texts, path = corpus
    theirs = [(o["line"], field_bytes(o, "variable"))
              for o in tool_json(tool, ["vars"], path) if o["type"] == "variable"]
    mine, seen = [], set()
    for number, text in enumerate(texts, start=1):
        for v in cexpr.variables(text):
            if v.name not in seen:
                seen.add(v.name)
                mine.append((number, v.name))
    assert len(mine) > 20
    assert mine == theirs


def test_the_command_line_prints_what_the_tool_prints(tool, corpus):
    _, path = corpus
    mine = subprocess.run([sys.executable, "-m", "cexpr", "check", "-f", str(path)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    theirs = subprocess.run([tool, "check", "--color=never", "-f", str(path)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    assert (mine.returncode, mine.stderr) == (theirs.returncode, theirs.stderr)
    assert mine.stdout == theirs.stdout


# Declared variables: texts of comparisons between variables that are declared, misspelt, of
# another prefix or unknown, and text literals that are among a variable's values or close to
# them, with brackets, joins and stray pieces so that some have errors and some end early.
DECLARATIONS_FILE = json.dumps({"variables": {
    "LVF_speed": {"doc": "km/h"}, "GVF_limit": {}, "LBB_count": {},
    "LBT_mode": {"values": ["auto", "manual", "hello world", "\u00e9t\u00e9"]},
    "GBT_name": {"doc": "any text"}, "LBT_\u00e9tat": {"values": ["on", "off"]},
}}).encode()
NUMERIC_DECLARED = [b"LVF_speed", b"GVF_limit", b"LBB_count"]
NUMERIC_MISSPELT = [b"LVF_sped", b"GVF_speed", b"LBB_speed", b"GBB_count", b"LVF_limt", b"LVF_x",
                    b"LVF_"]
TEXT_DECLARED = [b"LBT_mode", b"GBT_name", "LBT_\u00e9tat".encode()]
TEXT_MISSPELT = [b"LBT_mod", b"GBT_mode", b"LBT_nme", b"LBT_\xe9tat", "LBT_\u00e9ta".encode(),
                 b"GBT_zzzzzz"]
LITERALS = [b"auto", b"manual", b"hello world", "\u00e9t\u00e9".encode(), b"on", b"off", b"atuo",
            b"Auto", b"manul", b"hello  world", b"\xe9t\xe9", b"of", b"", b"\xff", b"sport",
            b"x" * 30, b"a long text far from every value", b"\xff" * 20]


def declared_text(rng):
    def word(names):
        return [b"%%" + rng.choice(names) + b"%%"]

    def numeric():
        return word(NUMERIC_DECLARED if rng.random() < 0.5 else NUMERIC_MISSPELT)

    def text_variable():
        return word(TEXT_DECLARED if rng.random() < 0.5 else TEXT_MISSPELT)

    def literal():
        return word(LITERALS)

    def operand(side, join):
        parts = side()
        if rng.random() < 0.15:
            parts = [b"%%OBRA%%"] + parts + [b"%%CBRA%%"]
        if rng.random() < 0.1:
            parts += [b"%%ADD%%"] + join()
        return parts

    def comparison():
        if rng.random() < 0.25:
            return (operand(numeric, numeric) + [rng.choice([b"%%GT%%", b"%%EQU%%"])] +
                    operand(rng.choice([numeric, lambda: [b"3"]]), numeric))
        sides = [text_variable, rng.choice([literal, literal, literal, text_variable])]
        rng.shuffle(sides)
        return (operand(sides[0], literal) + [rng.choice([b"%%EQU%%", b"%%DIFF%%", b"%%LT%%"])] +
                operand(sides[1], literal))

    parts = []
    for i in range(rng.randint(1, 3)):
        if i:
            parts.append(rng.choice([b"%%AND%%", b"%%OR%%"]))
        parts += comparison()
    if rng.random() < 0.1:
        parts[rng.randrange(len(parts))] = rng.choice(PIECES)
    if rng.random() < 0.05:
        parts.append(rng.choice(PIECES))
    return as_line(b" ".join(parts))


def finding_answer(f):
    return {"severity": f.severity, "code": f.code, "message": f.message,
            "message_bytes": f.message_bytes, "span": list(f.span),
            "suggestion": f.suggestion.encode() if isinstance(f.suggestion, str) else f.suggestion}


def tool_finding(obj):
    return {"severity": obj["severity"], "code": obj["code"], "message": obj["message"],
            "message_bytes": field_bytes(obj, "message"), "span": obj["span"],
            "suggestion": None if obj["suggestion"] is None else field_bytes(obj, "suggestion")}


needs_declarations = pytest.mark.skipif(not cexpr.HAS_DECLARATIONS,
                                        reason="this build has no declarations loader")


@pytest.fixture(scope="module")
def declared_corpus(tmp_path_factory):
    rng = random.Random(20260323)
    texts = [declared_text(rng) for _ in range(COUNT)]
    folder = tmp_path_factory.mktemp("declared")
    (folder / "cexpr.json").write_bytes(DECLARATIONS_FILE)
    (folder / "texts.txt").write_bytes(b"\n".join(texts) + b"\n")
    return texts, folder


@needs_declarations
def test_the_declared_corpus_reaches_what_it_should(declared_corpus):
    texts, folder = declared_corpus
    declarations = cexpr.Declarations.load(folder / "cexpr.json")
    counts = {}
    for text in texts:
        r = cexpr.check(text, declarations=declarations)
        for f in r.findings:
            key = (f.code, f.suggestion is not None, r.ok)
            counts[key] = counts.get(key, 0) + 1
        counts["error"] = counts.get("error", 0) + (not r.ok)
        counts["early"] = counts.get("early", 0) + (r.ended_at is not None)
        counts["clean"] = counts.get("clean", 0) + (r.ok and not r.findings)
    for key in [(c, s, True) for c in ("unknown_variable", "unknown_value") for s in (True, False)]:
        assert counts.get(key, 0) > 200, key
    assert counts.get(("unknown_variable", True, False), 0) > 50
    assert min(counts["error"], counts["early"], counts["clean"]) > 100


@needs_declarations
@pytest.mark.parametrize("strict", [False, True], ids=["lenient", "strict"])
def test_findings_agree_with_the_tool(tool, declared_corpus, strict):
    texts, folder = declared_corpus
    args = ["check", "--variables", str(folder / "cexpr.json")] + (["--strict"] if strict else [])
    lines = tool_json(tool, args, folder / "texts.txt")
    assert len(lines) == len(texts)
    declarations = cexpr.Declarations.load(folder / "cexpr.json")
    for obj in lines:
        text = texts[obj["line"] - 1]
        theirs = [tool_finding(d) for d in obj["diagnostics"]]
        forms = [text] + ([text.decode("utf-8")] if is_utf8(text) else [])
        for form in forms:
            r = cexpr.check(form, declarations=declarations, strict=strict)
            assert [finding_answer(f) for f in r.findings] == theirs, form
            assert (int(r.code), r.position) == (obj["code"], obj["position"])


@needs_declarations
def test_the_command_line_prints_what_the_tool_prints_with_declarations(tool, declared_corpus):
    # Found as cexpr.json in the current folder, and named.
    _, folder = declared_corpus
    for args in ([], ["--variables", "cexpr.json", "--strict"]):
        args = ["check"] + args + ["-f", "texts.txt"]
        mine = subprocess.run([sys.executable, "-m", "cexpr"] + args, cwd=folder,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        theirs = subprocess.run([tool, "--color=never"] + args, cwd=folder,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        assert (mine.returncode, mine.stderr) == (theirs.returncode, theirs.stderr)
        assert mine.stdout == theirs.stdout
        assert mine.stdout.count(b"not a declared variable") > 1000


# Evaluation: texts made from the grammar, mostly well formed, with a few pieces swapped for
# others so that every failure happens; each group of texts has its own bindings.
NUMERIC_VARIABLES = [b"LVF_a", b"LVF_b", b"GVF_c", b"LBB_n", b"GBB_m", b"LVF_\xff",
                     "GVF_\U0001F600".encode()]
TEXT_VARIABLES = [b"LBT_s", b"GBT_t", b"LBT_\xe9\xff", "GBT_\u4e2d".encode()]
NUMBERS = [0.0, -0.0, 1.0, 2.0, 3.0, 0.5, 2.5, -3.0, 7.0, 1e308, -1e308, 1e-7, 5e-324, 1e21,
           123456789.125, 0.1]
TEXT_VALUES = [b"auto", b"", b"a b", "\u00e9".encode(), "\u4e2d\u6587".encode(),
               "\U0001F600".encode(), b"\xff", b"1", b"x=y", b"back\\slash", b"\xef\xbb\xbfa"]
ARITHMETIC = [b"%%MULT%%", b"%%DIV%%", b"%%IMULT%%", b"%%IDIV%%", b"%%MOD%%", b"%%ADD%%",
              b"%%SUB%%"]
COMPARISONS = [b"%%EQU%%", b"%%DIFF%%", b"%%GT%%", b"%%LT%%", b"%%LE%%", b"%%GE%%"]
LOGIC = [b"%%AND%%", b"%%OR%%", b"%%XOR%%"]


class Expressions:
    def __init__(self, rng):
        self.rng = rng

    def bracket(self, inner):
        return [b"%%OBRA%%"] + inner + [b"%%CBRA%%"]

    def numeric(self, depth):
        rng = self.rng
        parts = []
        for i in range(rng.randint(1, 4)):
            if i:
                parts.append(rng.choice(ARITHMETIC))
            roll = rng.random()
            if roll < 0.35:
                parts.append(rng.choice([b"0", b"1", b"2", b"3", b"10", b"2.5", b"0.1", b"007"]))
            elif roll < 0.85 or depth == 0:
                parts.append(b"%%" + rng.choice(NUMERIC_VARIABLES) + b"%%")
            else:
                parts += self.bracket(self.numeric(depth - 1))
        return parts

    def text(self, depth):
        rng = self.rng
        parts = [rng.choice([b"%%" + rng.choice(TEXT_VARIABLES) + b"%%", b"%%abc%%", b"%%%%",
                             "%%\u00e9\U0001F600%%".encode(), b"%%\xff%%"])]
        for _ in range(rng.randint(0, 2)):
            parts.append(b"%%ADD%%")
            parts += (self.numeric(0)[:1] if rng.random() < 0.4 else
                      [b"%%" + rng.choice(TEXT_VARIABLES) + b"%%"])
        return parts

    def comparison(self, depth):
        rng = self.rng
        if depth > 0 and rng.random() < 0.2:
            return self.bracket(self.truth(depth - 1))
        side = self.numeric if rng.random() < 0.7 else self.text
        return side(depth) + [rng.choice(COMPARISONS)] + side(depth)

    def truth(self, depth):
        rng = self.rng
        parts = []
        for i in range(rng.randint(1, 3)):
            if i:
                parts.append(rng.choice(LOGIC))
            if rng.random() < 0.2:
                parts.append(b"%%NOT%%")
            parts += self.comparison(depth)
        return parts

    def any(self):
        rng = self.rng
        parts = rng.choice([self.numeric, self.numeric, self.text, self.truth])(2)
        if rng.random() < 0.15:
            parts[rng.randrange(len(parts))] = rng.choice(PIECES)
        if rng.random() < 0.05:
            parts.append(rng.choice(PIECES))
        return b" ".join(parts)


def bindings(rng, as_str):
    """Values for most variables (the others stay unknown), as the tool is given them and as
    Python is. A program compiled from a str takes str names and values, so those are UTF-8."""
    tool, python = [], {}
    for name in NUMERIC_VARIABLES + TEXT_VARIABLES:
        if rng.random() < 0.1 or (as_str and not is_utf8(name)):
            continue
        if name in NUMERIC_VARIABLES:
            value = rng.choice(NUMBERS)
            tool.append(name + b"=" + repr(value).encode())
        else:
            value = rng.choice([v for v in TEXT_VALUES if is_utf8(v) or not as_str])
            tool.append(name + b"=" + value)
        if as_str:
            python[name.decode("utf-8")] = value.decode("utf-8") if isinstance(value, bytes) \
                else value
        else:
            python[name] = value
    return tool, python


FAILURE_NAMES = {f: f.name.lower() for f in getattr(cexpr, "Failure", [])}


def python_answer(text, values):
    """What the module says of the text, in the terms of the tool's JSON object."""
    try:
        value = cexpr.evaluate(text, values)
    except cexpr.EvaluationError as e:
        answer = {"code": int(e.code), "message_bytes": e.message_bytes, "message": e.message,
                  "position": e.position, "span": list(e.span) if e.span else None}
        answer.update(failure=FAILURE_NAMES[e.failure], token=e.token)
        return answer
    if isinstance(value, bool):
        return {"kind": "truth", "value": value}
    if isinstance(value, float):
        return {"kind": "number", "value": value}
    return {"kind": "text", "value": value.encode() if isinstance(value, str) else value}


def tool_answer(obj):
    if obj["status"] == "ok":
        value = obj["value"]
        if obj["kind"] == "number":
            value = float(value)
        elif obj["kind"] == "text":
            value = field_bytes(obj, "value")
        return {"kind": obj["kind"], "value": value}
    answer = {"code": obj["code"], "message_bytes": field_bytes(obj, "message"),
              "message": obj["message"], "position": obj["position"], "span": obj.get("span")}
    if "failure" in obj:
        answer.update(failure=obj["failure"], token=obj["token"])
    return answer


def evaluation_groups():
    """200 groups of 50 texts, each group with its bindings, half of them as str."""
    rng = random.Random(1207)
    expressions = Expressions(rng)
    groups = []
    for index in range(200):
        as_str = index % 2 == 0
        texts = []
        while len(texts) < 50:
            text = as_line(expressions.any())
            if as_str and not is_utf8(text):
                continue
            texts.append(text)
        groups.append((as_str, texts) + bindings(rng, as_str))
    return groups


def run_groups(tool, tmp_path, groups, command):
    """The tool's JSON objects for each group's texts, run with the group's bindings."""
    def run(index):
        as_str, texts, tool_values, _ = groups[index]
        path = tmp_path / ("group%d.txt" % index)
        path.write_bytes(b"\n".join(texts) + b"\n")
        args = [tool.encode()] + command
        for assignment in tool_values:
            args += [b"--var", assignment]
        out = subprocess.run(args + [b"-f", str(path).encode()], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, check=False, timeout=120)
        assert out.stderr == b"", out.stderr
        return [tool_json_object(line) for line in out.stdout.decode("utf-8").splitlines()]

    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(run, range(len(groups))))


def tool_json_object(line):
    """One JSON object of the tool, its minus zero kept (the tool writes it -0)."""
    return json.loads(line, parse_int=lambda s: -0.0 if s == "-0" else int(s))


@pytest.mark.skipif(not cexpr.HAS_EVALUATOR, reason="this tree has no evaluator component")
def test_evaluation_agrees_with_the_tool(tool, tmp_path):
    groups = evaluation_groups()
    answers = run_groups(tool, tmp_path, groups, [b"eval", b"--json"])
    kinds = {}
    for (as_str, texts, _, values), objects in zip(groups, answers):
        assert [o["line"] for o in objects] == list(range(1, len(texts) + 1))
        for text, obj in zip(texts, objects):
            theirs = tool_answer(obj)
            mine = python_answer(text.decode("utf-8") if as_str else text, values)
            assert mine == theirs, (text, values)
            kinds[theirs.get("failure", theirs.get("kind", "syntax"))] = True
            number = theirs.get("value")
            if isinstance(number, float) and math.isinf(number):
                kinds["inf"] = True
    assert set(kinds) == {"number", "text", "truth", "syntax", "unknown_variable",
                          "division_by_zero", "wrong_kind", "leftover_tokens", "not_a_number",
                          "inf"}


# NaN and infinities cannot be bound through --var; the tool computes them from 1e308 instead:
# each %%INF%% below is +inf bound in Python and (1e308 MULT 10) for the tool.
INF_TEXTS = [
    b"%%INF%% %%SUB%% %%INF%%",
    b"%%OBRA%% %%INF%% %%SUB%% %%INF%% %%CBRA%% %%EQU%% %%OBRA%% %%INF%% %%SUB%% %%INF%% %%CBRA%%",
    b"%%OBRA%% %%INF%% %%SUB%% %%INF%% %%CBRA%% %%DIFF%% 1",
    b"%%OBRA%% %%INF%% %%SUB%% %%INF%% %%CBRA%% %%LT%% 1 %%OR%% 1 %%GT%% 0",
    b"0 %%MULT%% %%INF%%",
    b"%%INF%% %%MOD%% 2",
    b"1 %%DIV%% %%INF%%",
    b"%%INF%% %%IDIV%% 2 %%GT%% 1",
]


@pytest.mark.skipif(not cexpr.HAS_EVALUATOR, reason="this tree has no evaluator component")
@pytest.mark.parametrize("text", INF_TEXTS)
def test_infinities_and_nan_agree_with_the_component(tool, text):
    python_text = text.replace(b"%%INF%%", b"%%GVF_inf%%")
    tool_text = text.replace(b"%%INF%%", b"%%OBRA%% %%GVF_inf%% %%MULT%% 10 %%CBRA%%")
    out = subprocess.run([tool, "eval", "--json", "--var", "GVF_inf=1e308", tool_text],
                         stdout=subprocess.PIPE, check=False, timeout=60).stdout
    theirs = tool_answer(json.loads(out))
    mine = python_answer(python_text, {b"GVF_inf": math.inf})
    # The texts differ in their tokens, so only what does not count them is compared.
    for answer in (mine, theirs):
        answer.pop("span", None)
        answer.pop("token", None)
    assert mine == theirs, text


@pytest.mark.skipif(not cexpr.HAS_EVALUATOR, reason="this tree has no evaluator component")
def test_explanations_agree_with_the_tool(tool, tmp_path):
    from test_explain import check_consistent, python_explained, tool_explained

    groups = evaluation_groups()
    answers = run_groups(tool, tmp_path, groups, [b"eval", b"--explain", b"--json"])
    compared = 0
    for (as_str, texts, _, values), objects in zip(groups, answers):
        assert [o["line"] for o in objects] == list(range(1, len(texts) + 1))
        for text, obj in zip(texts, objects):
            if "parts" not in obj:
                # The text does not compile: explain raises as compile does.
                with pytest.raises(cexpr.EvaluationError) as caught:
                    cexpr.explain(text.decode("utf-8") if as_str else text, values)
                assert caught.value.failure is cexpr.Failure.SYNTAX
                continue
            explained = cexpr.compile(text.decode("utf-8") if as_str else text).explain(values)
            check_consistent(explained)
            assert python_explained(explained) == tool_explained(obj), (text, values)
            compared += 1
    assert compared > 5000


# The values the tool and Python give every variable that DECLARATIONS_FILE declares, so that an
# evaluation of a text that compiles against it never lacks one.
DECLARED_VALUES = {b"LVF_speed": 5.0, b"GVF_limit": 2.0, b"LBB_count": 1.0, b"LBT_mode": b"auto",
                   b"GBT_name": b"x", "LBT_\u00e9tat".encode(): b"on"}


@needs_declarations
@pytest.mark.skipif(not cexpr.HAS_EVALUATOR, reason="this tree has no evaluator component")
def test_compiling_against_declarations_agrees_with_the_tool(tool, declared_corpus):
    texts, folder = declared_corpus
    args = [tool.encode(), b"eval", b"--json", b"--strict", b"--variables",
            str(folder / "cexpr.json").encode()]
    for name, value in DECLARED_VALUES.items():
        args += [b"--var", name + b"=" + (value if isinstance(value, bytes) else
                                          repr(value).encode())]
    out = subprocess.run(args + [b"-f", str(folder / "texts.txt").encode()],
                         stdout=subprocess.PIPE, check=False, timeout=300).stdout
    objects = [tool_json_object(line) for line in out.decode("utf-8").splitlines()]
    assert [o["line"] for o in objects] == list(range(1, len(texts) + 1))
    declarations = cexpr.Declarations.load(folder / "cexpr.json")
    as_str_values = {k.decode(): v.decode() if isinstance(v, bytes) else v
                     for k, v in DECLARED_VALUES.items()}
    outcomes = {}
    for text, obj in zip(texts, objects):
        # A text that compiles and has a finding that is an error is kept from evaluation.
        rejected = obj["status"] == "error" and "failure" not in obj
        theirs = None if rejected else tool_answer(obj)
        forms = [(text, DECLARED_VALUES)]
        if is_utf8(text):
            forms.append((text.decode("utf-8"), as_str_values))
        for source, values in forms:
            try:
                cexpr.compile(source, declarations=declarations)
            except cexpr.EvaluationError as e:
                mine = {"code": int(e.code), "message_bytes": e.message_bytes,
                        "message": e.message, "position": e.position,
                        "span": list(e.span) if e.span else None,
                        "failure": FAILURE_NAMES[e.failure], "token": e.token}
                assert mine == theirs, text
                outcomes[mine["failure"]] = True
                continue
            if rejected:
                outcomes["kept from evaluation"] = True
                continue
            assert theirs.get("failure") not in ("syntax", "unknown_variable"), text
            assert python_answer(source, values) == theirs, text
            outcomes["evaluated"] = True
    assert set(outcomes) == {"syntax", "unknown_variable", "kept from evaluation", "evaluated"}
