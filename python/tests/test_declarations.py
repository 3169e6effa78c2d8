"""cexpr.Declarations and check(text, declarations=...): loading a file, JSON text and a dict with
their diagnostics, sources that cannot be used, a dict read by the file's rules, bad input (huge,
deep, not UTF-8, wrong types), the findings of a check as str and bytes, and threads.

SPDX-License-Identifier: MIT
"""
import json
import threading

import pytest

import cexpr

pytestmark = pytest.mark.skipif(not cexpr.HAS_DECLARATIONS,
                                reason="this build has no declarations loader")

K = cexpr.TokenKind
V = cexpr.VarType

FILE = (b'{"variables": {\n'
        b'  "LVF_speed": {"doc": "vehicle speed in km/h"},\n'
        b'  "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]},\n'
        b'  "GBT_name": {}\n'
        b'}, "strict": true}\n')


def test_a_file_loads_with_its_variables(tmp_path):
    path = tmp_path / "cexpr.json"
    path.write_bytes(FILE)
    d = cexpr.Declarations.load(path)
    assert (d.source, d.strict, d.diagnostics, len(d)) == (str(path), True, (), 3)
    assert d.variables == (
        ("LVF_speed", K.TOKEN_NUMVAR, V.VARTYPE_LVF, "vehicle speed in km/h", None),
        ("LBT_mode", K.TOKEN_TEXTVAR, V.VARTYPE_LBT, "drive mode", ("auto", "manual")),
        ("GBT_name", K.TOKEN_TEXTVAR, V.VARTYPE_GBT, "", None))
    assert list(d) == list(d.variables)
    assert d["LBT_mode"] is not d["LBT_mode"] and d["LBT_mode"] == d.variables[1]
    assert d[b"LBT_mode"].values == ("auto", "manual")
    assert ("LVF_speed" in d, b"GBT_name" in d, "LVF_sped" in d, "speed" in d) == (
        True, True, False, False)
    assert d.get("LVF_sped") is None and d.get("LVF_sped", 0) == 0
    with pytest.raises(KeyError, match="LVF_sped"):
        d["LVF_sped"]
    with pytest.raises(TypeError, match="must be str or bytes, not int"):
        1 in d
    assert repr(d) == "<cexpr.Declarations from %r: 3 variables, strict>" % str(path)
    # The same from text, str or bytes, named as given.
    for text in (FILE, FILE.decode()):
        assert cexpr.Declarations.from_json(text, "mine").variables == d.variables
    assert cexpr.Declarations.from_json(FILE).source == "<json>"


def test_an_empty_set_declares_nothing():
    d = cexpr.Declarations()
    assert (len(d), d.strict, d.diagnostics, d.variables, d.source) == (0, False, (), (), "")
    assert [f.code for f in cexpr.check("%%LVF_a%%", declarations=d).findings] == [
        "unknown_variable"]


# The file's problems: each on its member, with its place; the rest still loads.
PARTLY_VALID = (b'{"variables": {"speed": {},\n'
                b'  "LVF_speed": {"doc": 3}, "LVF_speed": {},\n'
                b'  "LBT_mode": {"values": ["auto", "ADD", "auto", 1]}, "LVF_n": {"values": []}},\n'
                b' "strikt": 1}')


def test_problems_of_a_file_are_diagnostics_and_the_rest_loads(tmp_path):
    path = tmp_path / "partly.json"
    path.write_bytes(PARTLY_VALID)
    d = cexpr.Declarations.load(str(path).encode())
    assert [v.name for v in d] == ["LVF_speed", "LBT_mode", "LVF_n"]
    assert d["LBT_mode"].values == ("auto",) and d["LVF_speed"].doc == ""
    # Each placed on the bytes of its member: the span, and its line and column from 1.
    got = [(x.severity, x.code, x.pointer, PARTLY_VALID[x.span[0]:x.span[1]])
           for x in d.diagnostics]
    assert got == [
        ("error", "bad_name", "/variables/speed", b'"speed"'),
        ("error", "bad_doc", "/variables/LVF_speed/doc", b"3"),
        ("error", "duplicate_key", "/variables/LVF_speed", b'"LVF_speed"'),
        ("error", "bad_value", "/variables/LBT_mode/values/1", b'"ADD"'),
        ("warning", "duplicate_value", "/variables/LBT_mode/values/2", b'"auto"'),
        ("error", "bad_value", "/variables/LBT_mode/values/3", b"1"),
        ("error", "values_on_numeric", "/variables/LVF_n/values", b'"values"'),
        ("warning", "unknown_key", "/strikt", b'"strikt"'),
    ]
    for x in d.diagnostics:
        for offset, line, column in ((x.span[0], x.line, x.column),
                                     (x.span[1], x.end_line, x.end_column)):
            before = PARTLY_VALID[:offset]
            assert (line, column) == (before.count(b"\n") + 1,
                                      offset - (before.rfind(b"\n") + 1) + 1)
    assert [x.line for x in d.diagnostics] == [1, 2, 2, 3, 3, 3, 3, 4]
    first = d.diagnostics[0]
    assert first.file == str(path) and first.span == (15, 22)
    assert PARTLY_VALID[first.span[0]:first.span[1]] == b'"speed"'
    assert first.message.startswith('"speed" has no variable prefix')


UNUSABLE = [
    # file content (None: no such file), code, message as str(error) ends it
    (None, "cannot_read", ": cannot read the file: No such file or directory"),
    (b'{"variables": ', "not_json", ":1:15: not valid JSON: syntax error while parsing value - "
                                    "unexpected end of input; expected '[', '{', or a literal"),
    (b'{"variables": {"LVF_\xe9": {}}}', "not_json", ":1:22: not valid JSON: syntax error while "
                                                    "parsing object key - invalid string: "
                                                    "ill-formed UTF-8 byte; expected string "
                                                    "literal"),
    (b'[{"variables": {}}]', "not_an_object", ":1:1: the file must hold one JSON object, with a "
                                              "\"variables\" object"),
    (b'{"strict": 1}', "no_variables", ':1:1: the file has no "variables" object'),
    (b'{"variables": ["LVF_a"]}', "no_variables", ':1:15: "variables" must be an object of '
                                                  'variables'),
]


@pytest.mark.parametrize("content,code,message", UNUSABLE)
def test_a_source_that_cannot_be_used_raises(tmp_path, content, code, message):
    path = tmp_path / "cexpr.json"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(cexpr.DeclarationsError) as raised:
        cexpr.Declarations.load(path)
    e = raised.value
    assert (e.code, str(e)) == (code, str(path) + message)
    assert e.code in [d.code for d in e.diagnostics]
    assert all(d.file == str(path) for d in e.diagnostics)
    if content is not None:
        with pytest.raises(cexpr.DeclarationsError) as raised:
            cexpr.Declarations.from_json(content, "text")
        assert (raised.value.code, str(raised.value)) == (code, "text" + message)


def test_a_folder_cannot_be_read(tmp_path):
    with pytest.raises(cexpr.DeclarationsError, match=": cannot read the file: it is a folder$"):
        cexpr.Declarations.load(tmp_path)


# Dicts read by the file's rules: the same variables and diagnostics as json.dumps of the dict
# read as a file, without places.
DICTS = [
    {"variables": {"LVF_speed": {"doc": "km/h"}, "LBT_mode": {"values": ["auto", "manual"]}},
     "strict": True},
    {"variables": {}},
    {"variables": {"speed": {}, "LVF_a%%b": {}, "lvf_x": {}, "LVF_": {}, "LVF_ok": {}}},
    {"variables": {"LVF_a": {"doc": 3}, "LVF_b": {"doc": None}, "LVF_c": {"values": ["x"]},
                   "LBT_d": {"values": "auto"}, "LBT_e": {"values": []},
                   "LBT_f": {"values": ["a", "a", "ADD", "LVF_x", "%%", "b%", 1, None, ["c"]]},
                   "GBT_g": [], "GBB_h": "doc", "LBB_i": {"doc": "d", "Doc": "e", "type": 1}}},
    {"variables": {"LVF_a": {}}, "strict": "yes", "version": 2, "Variables": {}},
    {"variables": {"LBT_\u00e9\u4e2d": {"doc": "\U0001F600 \"quoted\" \\ \t\n\x00",
                                        "values": ["\u00e9t\u00e9", "a\x01b"]},
                   "LVF_a/b~c": {}, "speed/x": {}}},
]


def without_places(diagnostics):
    return [(d.severity, d.code, d.message, d.pointer) for d in diagnostics]


@pytest.mark.parametrize("shape", DICTS, ids=range(len(DICTS)))
def test_a_dict_reads_as_the_file_it_is_shaped_as(shape):
    from_dict = cexpr.Declarations.from_dict(shape, "shape")
    from_file = cexpr.Declarations.from_json(json.dumps(shape), "shape")
    assert from_dict.variables == from_file.variables
    assert from_dict.strict == from_file.strict
    assert without_places(from_dict.diagnostics) == without_places(from_file.diagnostics)
    assert all((d.line, d.column, d.span, d.file) == (0, 0, None, "shape")
               for d in from_dict.diagnostics)
    assert from_dict.source == "shape"


@pytest.mark.parametrize("shape,code", [
    ({}, "no_variables"),
    ({"variables": ["LVF_a"]}, "no_variables"),
    ({"variables": None, "strict": True}, "no_variables"),
    ({"LVF_speed": {}}, "no_variables"),
])
def test_a_dict_that_cannot_be_used_raises_as_its_file_does(shape, code):
    with pytest.raises(cexpr.DeclarationsError) as from_dict:
        cexpr.Declarations.from_dict(shape)
    with pytest.raises(cexpr.DeclarationsError) as from_file:
        cexpr.Declarations.from_json(json.dumps(shape))
    assert from_dict.value.code == from_file.value.code == code
    assert without_places(from_dict.value.diagnostics) == without_places(
        from_file.value.diagnostics)
    assert str(from_dict.value).startswith("<dict>: ")


class Opaque:
    """An object no JSON has, whose use would show in the calls it counts."""

    calls = 0

    def __eq__(self, other):
        Opaque.calls += 1
        return False

    __hash__ = object.__hash__


def test_objects_a_file_cannot_hold_are_members_of_the_wrong_type():
    # A set, an object, bytes, a number for strict: each reported as a wrong type, as null would
    # be in a file, without being looked into.
    shape = {"variables": {"LVF_a": {"doc": Opaque()}, "LBT_b": {"values": {"auto"}},
                           "LBT_c": {"values": [b"auto", Opaque()]}, "LVF_d": Opaque()},
             "strict": 1, "extra": Opaque()}
    d = cexpr.Declarations.from_dict(shape)
    assert [(x.code, x.pointer) for x in d.diagnostics] == [
        ("bad_doc", "/variables/LVF_a/doc"), ("bad_values", "/variables/LBT_b/values"),
        ("bad_value", "/variables/LBT_c/values/0"), ("bad_value", "/variables/LBT_c/values/1"),
        ("bad_declaration", "/variables/LVF_d"), ("bad_strict", "/strict"),
        ("unknown_key", "/extra")]
    assert [v.name for v in d] == ["LVF_a", "LBT_b", "LBT_c", "LVF_d"]
    assert Opaque.calls == 0
    # A tuple is an array as a list is.
    assert cexpr.Declarations.from_dict(
        {"variables": {"LBT_m": {"values": ("a", "b")}}})["LBT_m"].values == ("a", "b")


@pytest.mark.parametrize("shape,error,message", [
    ({1: {}}, TypeError, "a key in the declarations must be a str, not int"),
    ({"variables": {b"LVF_a": {}}}, TypeError, "a key in /variables must be a str, not bytes"),
    ({"variables": {"LVF_a": {None: 1}}}, TypeError,
     "a key in /variables/LVF_a must be a str, not NoneType"),
    ({"variables": {"LVF_\udc80": {}}}, ValueError,
     r"the key 'LVF_\\udc80' in /variables has no UTF-8 form"),
    ({"variables": {"LBT_a/b": {"values": ["ok", "\ud800"]}}}, ValueError,
     r"the str '\\ud800' at /variables/LBT_a~1b/values/1 has no UTF-8 form"),
    ({"variables": {"LVF_a": {"doc": "\udfff"}}}, ValueError,
     r"the str '\\udfff' at /variables/LVF_a/doc has no UTF-8 form"),
])
def test_what_no_file_can_hold_raises_naming_the_member(shape, error, message):
    with pytest.raises(error, match="^" + message + "$"):
        cexpr.Declarations.from_dict(shape)


@pytest.mark.parametrize("call,message", [
    (lambda: cexpr.Declarations.from_dict([("variables", {})]), "takes a dict .* not list"),
    (lambda: cexpr.Declarations.from_dict(None), "not NoneType"),
    (lambda: cexpr.Declarations.from_json({"variables": {}}), "must be str or bytes, not dict"),
    (lambda: cexpr.Declarations.load(3), "int"),
    (lambda: cexpr.Declarations.load(None), "NoneType"),
    (lambda: cexpr.find_declarations_file(2.5), "float"),
    (lambda: cexpr.check("1", declarations={"variables": {}}),
     "declarations must be a cexpr.Declarations or None, not dict"),
    (lambda: cexpr.check("1", cexpr.Declarations()), r"exactly one positional argument \(2"),
    (lambda: cexpr.check("1", declaration=None), "unexpected keyword argument 'declaration'"),
    (lambda: cexpr.check(declarations=None), r"exactly one positional argument \(0"),
])
def test_wrong_arguments_raise_type_error(call, message):
    with pytest.raises(TypeError, match=message):
        call()


def test_a_path_with_a_nul_raises_value_error():
    with pytest.raises(ValueError, match="null"):
        cexpr.Declarations.load("a\0b")


def test_a_million_variables_from_a_dict():
    count = 10**6
    shape = {"variables": {"LVF_v%d" % i: {} for i in range(count)}}
    d = cexpr.Declarations.from_dict(shape)
    assert len(d) == count and d.diagnostics == ()
    assert d.variables[-1].name == "LVF_v%d" % (count - 1)
    found = cexpr.check("%%LVF_v" + str(count - 1) + "%% %%GT%% %%LVF_v0x%%", declarations=d)
    assert [(f.code, f.span, f.suggestion) for f in found.findings] == [
        ("unknown_variable", (23, 34), "%%LVF_v0%%")]


def test_a_million_deep_member_is_not_looked_into(tmp_path):
    depth = 10**6
    deep = []
    for _ in range(depth):
        deep = [deep]
    nested = {}
    for _ in range(depth):
        nested = {"doc": nested}
    shape = {"variables": {"LVF_a": {"doc": deep}, "LVF_b": nested, "LVF_c": {"values": deep}},
             "strict": nested}
    d = cexpr.Declarations.from_dict(shape)
    assert [(x.code, x.pointer) for x in d.diagnostics] == [
        ("bad_doc", "/variables/LVF_a/doc"), ("bad_doc", "/variables/LVF_b/doc"),
        ("values_on_numeric", "/variables/LVF_c/values"), ("bad_strict", "/strict")]
    # The same depth in a file: read without recursion, each bracket counted.
    path = tmp_path / "deep.json"
    path.write_bytes(b'{"variables": {"LVF_a": {"doc": ' + b"[" * depth + b"]" * depth + b"}}}")
    assert [x.code for x in cexpr.Declarations.load(path).diagnostics] == ["bad_doc"]
    path.write_bytes(b'{"variables": {"LVF_a": {"doc": ' + b"[" * depth)
    with pytest.raises(cexpr.DeclarationsError) as raised:
        cexpr.Declarations.load(path)
    assert raised.value.code == "not_json"


def test_a_file_name_that_is_not_utf8_round_trips(tmp_path):
    import os
    path = os.path.join(os.fsencode(tmp_path), b"odd \xff.json")
    with open(path, "wb") as f:
        f.write(b'{"variables": {"speed": {}}}')
    d = cexpr.Declarations.load(path)
    assert os.fsencode(d.source) == path and os.fsencode(d.diagnostics[0].file) == path


DECLARED = cexpr.Declarations.from_json(FILE.replace(b'"strict": true', b'"strict": false')) \
    if cexpr.HAS_DECLARATIONS else None


def test_findings_come_with_the_result():
    text = "%%LVF_sped%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%atuo%%"
    r = cexpr.check(text, declarations=DECLARED)
    assert r == cexpr.check(text) and len(r) == 7
    assert r.findings == (
        ("warning", "unknown_variable",
         "LVF_sped is not a declared variable; did you mean LVF_speed?", (0, 12), "%%LVF_speed%%"),
        ("warning", "unknown_value",
         "%%atuo%% is not one of the values of LBT_mode; did you mean %%auto%%?", (51, 59),
         "%%auto%%"))
    assert r.findings[0].message_bytes == r.findings[0].message.encode()
    strict = cexpr.check(text, declarations=DECLARED, strict=True).findings
    assert [f.severity for f in strict] == ["error", "error"]
    assert [f[1:] for f in strict] == [f[1:] for f in r.findings]
    # Without declarations, or with nothing found: no findings, and the shared well-formed
    # record.
    assert cexpr.check(text).findings == ()
    assert cexpr.check(text, declarations=None, strict=True).findings == ()
    clean = cexpr.check("%%LVF_speed%% %%GT%% 3", declarations=DECLARED)
    assert clean.findings == () and clean is cexpr.check("1")
    assert cexpr.Interpreter().evaluate("1 2").findings == ()


def test_bytes_texts_get_bytes_suggestions_and_exact_message_bytes():
    text = b"%%LVF_sp\xe9ed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%\xff%%"
    found = cexpr.check(text, declarations=DECLARED).findings
    assert [(f.code, f.span, f.suggestion) for f in found] == [
        ("unknown_variable", (0, 13), b"%%LVF_speed%%"), ("unknown_value", (52, 57), b"%%auto%%")]
    assert found[0].message_bytes == (b"LVF_sp\xe9ed is not a declared variable; did you mean "
                                      b"LVF_speed?")
    assert found[0].message == "LVF_sp\ufffded is not a declared variable; did you mean LVF_speed?"
    assert found[1].message_bytes.startswith(b"%%\xff%% is not one of the values of LBT_mode")
    as_str = cexpr.check("%%LVF_sp\u00e9ed%% %%GT%% 3", declarations=DECLARED).findings
    assert as_str[0].suggestion == "%%LVF_speed%%" and as_str[0].span == (0, 14)


def test_a_text_with_an_error_gets_unknown_variables_only():
    r = cexpr.check("%%LBT_mode%% %%EQU%% %%atuo%% %%ADD%% %%LVF_x%% %%ADD%%",
                    declarations=DECLARED)
    assert r.name == "ERR_UNEXPECTED_TOKEN"
    assert [(f.code, f.span) for f in r.findings] == [("unknown_variable", (38, 47))]


def test_threads_checking_against_one_set_agree_with_one_thread():
    texts = ["%%LVF_sped%% %%GT%% %%LVF_speed%%", b"%%LBT_mode%% %%DIFF%% %%manul%%",
             "%%GBT_nam%% %%EQU%% %%x%%", "%%LVF_speed%% %%GT%% 1"] * 500
    expected = [cexpr.check(t, declarations=DECLARED).findings for t in texts]
    results = {}

    def run(index):
        results[index] = [cexpr.check(t, declarations=DECLARED).findings for t in texts]

    threads = [threading.Thread(target=run, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(results[i] == expected for i in range(8))


def test_the_nearest_cexpr_json_is_found(tmp_path):
    deeper = tmp_path / "a" / "b"
    deeper.mkdir(parents=True)
    (tmp_path / "cexpr.json").write_bytes(FILE)
    assert cexpr.find_declarations_file(deeper) == str(tmp_path / "cexpr.json")
    (tmp_path / "a" / "cexpr.json").mkdir()  # a folder of that name does not count
    assert cexpr.find_declarations_file(str(deeper).encode()) == str(tmp_path / "cexpr.json")
    (tmp_path / "a" / "b" / "cexpr.json").write_bytes(FILE)
    assert cexpr.find_declarations_file(deeper) == str(deeper / "cexpr.json")
    (tmp_path / "cexpr.json").unlink()
    found = cexpr.find_declarations_file(tmp_path)
    assert found is None or not found.startswith(str(tmp_path))
