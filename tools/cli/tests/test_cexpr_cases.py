#!/usr/bin/env python3
"""Runs `cexpr test` on cases files as a user (and a CI job) does: results, failures with their
explanations, bad files, JSON lines, JUnit XML and condition coverage; and checks that every result
is the one `cexpr eval` gives for the same text and variables.

Usage: test_cexpr_cases.py --tool PATH --examples DIR [TestClass ...]

SPDX-License-Identifier: MIT
"""
import json
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import test_cexpr_tool as tool

EXAMPLES = None

A = "%%LVF_a%% %%GT%% 0"
B = "%%LVF_b%% %%GT%% 0"
A_AND_B = A + " %%AND%% " + B


def run(*args, cwd=None):
    return tool.run("test", *args, cwd=cwd)


class Folder:
    """A temporary folder with files written into it."""

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory()
        return self

    def __exit__(self, *exc):
        self.dir.cleanup()

    def write(self, name, content):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())
        return path

    def cases(self, name, cases):
        return self.write(name, json.dumps({"cases": cases}))

    def path(self, name):
        return os.path.join(self.dir.name, name)


def case(expression, variables, expect, **more):
    c = {"expression": expression, "variables": variables, "expect": expect}
    c.update(more)
    return c


def rows(expression, *values):
    """Cases of a condition of a and b from truth values: "TF" is a > 0, b <= 0."""
    return [case(expression, {"LVF_a": 1 if v[0] == "T" else 0, "LVF_b": 1 if v[1] == "T" else 0},
                 v[0] == "T" and v[1] == "T", name=v) for v in values]


def parse_junit(path):
    # expat rejects any character XML 1.0 does not allow, and any byte that is not UTF-8.
    with open(path, "rb") as f:
        return ElementTree.fromstring(f.read())


class CasesTest(unittest.TestCase):
    def test_the_example_runs_with_junit_and_coverage(self):
        with Folder() as d:
            junit = d.path("report.xml")
            status, out, err = run("--coverage", "--junit", junit,
                                   os.path.join(EXAMPLES, "conditions.cases.json"))
            self.assertEqual((status, err), (0, b""))
            lines = out.decode().splitlines()
            self.assertEqual(lines[-1], "14 passed, 0 failed")
            self.assertEqual(lines[-2], "coverage: 2 of 2 decisions true and false; 5 conditions: "
                                        "5 true and false, 5 masking MC/DC, 5 unique-cause MC/DC")
            root = parse_junit(junit)
            self.assertEqual((root.get("tests"), root.get("failures"), root.get("errors")),
                             ("14", "0", "0"))
            suite = root.find("testsuite")
            self.assertEqual(suite.find("testcase").get("name"), "fast in auto")
            self.assertIn("5 unique-cause MC/DC", suite.find("system-out").text)

    def test_a_failed_case_shows_what_eval_explain_shows(self):
        text = A_AND_B
        with Folder() as d:
            path = d.cases("c.json", [case(text, {"LVF_a": 0, "LVF_b": 2}, True, name="both")])
            status, out, err = run(path)
            self.assertEqual((status, err), (1, b""))
            _, explained, _ = tool.run("eval", "--explain", "--var", "LVF_a=0", "--var",
                                       "LVF_b=2", text)
            self.assertEqual(out.decode(), path + ":1:12: FAIL both (" + path + ":1)\n"
                             "  expected: true\n  got:      false\n" + explained.decode() +
                             "0 passed, 1 failed\n")
            self.assertIn(b"false: the left operand of %%AND%%", explained)

    def test_failures_as_results_and_as_expectations(self):
        cases = [
            case("%%LVF_a%% %%DIV%% 0", {"LVF_a": 1}, {"failure": "division_by_zero"}),
            case("%%LVF_a%%", {}, {"failure": "unknown_variable"}),
            case("%%LVF_a%%", {"LVF_a": "x"}, {"failure": "wrong_kind"}),
            case("1 2", {}, {"failure": "leftover_tokens"}),
            case("%%OBRA%% 1", {}, {"failure": "syntax"}),
            case("1 %%DIV%% 0", {}, 1),
            case("1", {}, {"failure": "syntax"}),
            case("1", {}, "1"),
            case("%%LVF_a%% %%GT%% 0", {"LVF_a": 1}, 1),
        ]
        with Folder() as d:
            status, out, err = run(d.cases("c.json", cases))
            self.assertEqual((status, err), (1, b""))
            text = out.decode()
            self.assertTrue(text.endswith("5 passed, 4 failed\n"), text)
            self.assertIn("  expected: 1\n  got:      failure division_by_zero: division by zero "
                          "in %%DIV%%\n", text)
            self.assertIn("  expected: failure syntax\n  got:      1\n", text)
            # A text and a number of the same digits differ.
            self.assertIn("  expected: \"1\"\n  got:      1\n", text)
            self.assertIn("  expected: 1\n  got:      true\n", text)

    def test_bad_cases_are_reported_once_each_and_the_others_run(self):
        with Folder() as d:
            path = d.write("c.json", "\n".join([
                '{"cases": [',
                '{"expression": "1", "expect": 1},',
                '{"expression": 1, "expect": 1},',
                '{"expression": "1", "expect": 1, "expected": 1},',
                '{"file": "missing.txt", "line": 1, "expect": 1},',
                '{"expression": "1"},',
                '{"expression": "2", "expect": 3}',
                ']}']))
            status, out, err = run(path)
            self.assertEqual(status, 2)
            self.assertTrue(out.decode().endswith("1 passed, 1 failed, 4 not run\n"))
            errors = err.decode().splitlines()
            self.assertEqual(len(errors), 4, errors)
            self.assertTrue(errors[0].startswith("cexpr test: " + path + ":3:2: case 2: "
                                                 "\"expression\" must be a string"), errors)
            self.assertIn(":4:", errors[1])
            self.assertIn("unknown member \"expected\"", errors[1])
            self.assertIn("case 5: no \"expect\"", errors[2])
            self.assertIn("case 4: cannot open " + d.path("missing.txt"), errors[3])

    def test_files_that_are_not_cases_files(self):
        with Folder() as d:
            good = d.cases("good.json", [case("1", {}, 1)])
            files = {
                "empty.json": b"",
                "truncated.json": b'{"cases": [{"expression": "1", "expect": 1}, {"expr',
                "latin1.json": b'{"cases": [{"expression": "caf\xe9", "expect": 1}]}',
                "array.json": b"[]",
                "deep.json": b"[" * 200000 + b"]" * 200000,
            }
            paths = [d.write(name, content) for name, content in files.items()]
            status, out, err = run(*paths, d.path("nowhere.json"), d.dir.name, good)
            self.assertEqual(status, 2)
            # The one case read whole before the truncation runs, as does the good file's.
            self.assertEqual(out, b"2 passed, 0 failed\n")
            errors = err.decode().splitlines()
            self.assertEqual(len(errors), 7, errors)
            self.assertIn("empty.json:1:1: not valid JSON", errors[0])
            self.assertIn("truncated.json:1:52: not valid JSON", errors[1])
            self.assertIn("latin1.json:1:32: not valid JSON: invalid string: ill-formed UTF-8",
                          errors[2])
            self.assertIn("array.json:1:1: the file must be a JSON object", errors[3])
            self.assertIn("deep.json:1:1: the file must be a JSON object", errors[4])
            self.assertIn("cannot open " + d.path("nowhere.json") + ": No such file", errors[5])
            self.assertIn("cannot read " + d.dir.name + ": Is a directory", errors[6])

    def test_expressions_files_are_read_relative_to_the_cases_file(self):
        with Folder() as d:
            d.write("sub/conditions.txt", "# comments and blank lines keep their numbers\n\n" +
                    A + "\r\n")
            path = d.cases("sub/c.json", [
                {"file": "conditions.txt", "line": 3, "variables": {"LVF_a": 1}, "expect": True},
                {"file": "../sub/conditions.txt", "line": 3, "variables": {"LVF_a": 0},
                 "expect": True},
                {"file": "conditions.txt", "line": 1, "expect": 1},
                {"file": "conditions.txt", "line": 4, "expect": 1},
                {"file": os.path.join(d.path("sub"), "conditions.txt"), "line": 3,
                 "variables": {"LVF_a": 2}, "expect": True},
            ])
            status, out, err = run(os.path.relpath(path, "/"), cwd="/")
            self.assertEqual(status, 2)
            text = out.decode()
            self.assertTrue(text.endswith("2 passed, 1 failed, 2 not run\n"), text)
            # The expression is the same, whichever way its file is named.
            self.assertIn("FAIL case 2 (" + os.path.relpath(d.path("sub"), "/") +
                          "/conditions.txt:3)", text)
            self.assertIn("line 1 of", err.decode())
            self.assertIn("is blank or a comment", err.decode())
            self.assertIn("has 3 lines, no line 4", err.decode())

    def test_json_lines(self):
        with Folder() as d:
            path = d.cases("c.json", rows(A_AND_B, "TT", "TF", "FT") + [
                case("%%LVF_a%%", {}, 1, name="unknown"),
                {"expression": 1, "expect": 1},
            ])
            status, out, _ = tool.run("--json", "test", "--coverage", path)
            self.assertEqual(status, 2)
            objects = tool.json_lines(out)
            types = [o["type"] for o in objects]
            self.assertEqual(types, ["problem", "case", "case", "case", "case", "coverage",
                                     "coverage", "summary"])
            problem = objects[0]
            with open(path) as f:
                column = f.read().index('"expression": 1') + 1
            self.assertEqual((problem["case"], problem["line"], problem["column"]), (5, 1, column))
            first = objects[1]
            self.assertEqual((first["status"], first["expect_kind"], first["expect"],
                              first["kind"], first["value"], first["name"]),
                             ("passed", "truth", True, "truth", True, "TT"))
            self.assertNotIn("parts", first)
            failed = objects[4]
            self.assertEqual((failed["status"], failed["kind"], failed["failure"],
                              failed["token"], failed["span"]),
                             ("failed", "failure", "unknown_variable", 0, [0, 9]))
            self.assertEqual(failed["parts"][0]["state"], "failed")
            coverage = objects[5]
            self.assertEqual((coverage["expression"], coverage["cases"], coverage["counted"],
                              coverage["decision_true"], coverage["decision_false"]),
                             (A_AND_B, 3, 3, True, True))
            a, b = coverage["conditions"]
            self.assertEqual((a["text"], a["extent"], a["true"], a["false"], a["masking"],
                              a["unique_cause"]), (A, [0, len(A)], True, True, True, True))
            self.assertEqual(a["unique_cause_pair"], [{"cases_file": path, "case": 1},
                                                      {"cases_file": path, "case": 3}])
            self.assertEqual(b["unique_cause_pair"], [{"cases_file": path, "case": 1},
                                                      {"cases_file": path, "case": 2}])
            self.assertEqual(objects[6]["decision"], False)
            self.assertEqual(objects[7], {"type": "summary", "passed": 3, "failed": 1,
                                          "not_run": 1})

    def test_coverage_lists_what_it_does_not_cover(self):
        or_text = A + " %%OR%% " + B
        with Folder() as d:
            cases = rows(A_AND_B, "TT", "TF")
            cases += [case(or_text, {"LVF_a": 1, "LVF_b": 1}, True),
                      case(or_text, {"LVF_a": 0, "LVF_b": 0}, False)]
            status, out, err = run("--coverage", d.cases("c.json", cases))
            self.assertEqual((status, err), (0, b""))
            lines = out.decode().splitlines()
            label = d.path("c.json") + ":1"
            self.assertEqual(lines, [
                "coverage of " + label + ", 2 cases (2 with a truth value): decision true and "
                "false; 2 conditions, 1 without unique-cause MC/DC",
                "  column 1-18 \"" + A + "\": never false",
                "coverage of " + label + ", 2 cases (2 with a truth value): decision true and "
                "false; 2 conditions, 2 without unique-cause MC/DC",
                "  column 1-18 \"" + A + "\": seen true and false, but no pair of cases shows it "
                "deciding (neither masking nor unique-cause MC/DC)",
                "  column 27-44 \"" + B + "\": seen true and false, but no pair of cases shows it "
                "deciding (neither masking nor unique-cause MC/DC)",
                "coverage: 2 of 2 decisions true and false; 4 conditions: 3 true and false, "
                "1 masking MC/DC, 1 unique-cause MC/DC",
                "4 passed, 0 failed",
            ])

    def test_results_are_the_ones_eval_gives(self):
        texts = [
            (A_AND_B, {"LVF_a": 1, "LVF_b": 0}),
            ("%%LVF_a%% %%ADD%% 0.1", {"LVF_a": 0.2}),
            ("%%LVF_a%% %%MULT%% 1e308 %%MULT%% 10", {"LVF_a": 1}),
            ("%%LVF_a%% %%SUB%% 0", {"LVF_a": -0.0}),
            ("%%LBT_t%% %%ADD%% %%LVF_a%%", {"LBT_t": "x", "LVF_a": 1.5}),
            ("%%LBT_t%% %%EQU%% %%caf\u00e9%%", {"LBT_t": "caf\u00e9"}),
            ("%%LVF_a%% %%IDIV%% %%LVF_b%%", {"LVF_a": 7, "LVF_b": 0.5}),
            ("%%LVF_a%% %%MOD%% 0", {"LVF_a": 1}),
            ("%%NOT%% 1", {}),
            ("%%LVF_a%% %%GT%%", {}),
            ("1 2", {}),
            ("%%LVF_a%% %%DIV%% 0 %%SUB%% %%LVF_a%% %%DIV%% 0", {"LVF_a": 0}),
        ]
        with Folder() as d:
            path = d.cases("c.json", [case(t, v, 0) for t, v in texts])
            _, out, _ = tool.run("--json", "test", path)
            results = [o for o in tool.json_lines(out) if o["type"] == "case"]
            self.assertEqual(len(results), len(texts))
            for (text, variables), result in zip(texts, results):
                with self.subTest(text=text):
                    args = []
                    for name, value in variables.items():
                        args += ["--var", name + "=" + (value if isinstance(value, str)
                                                        else repr(value))]
                    _, native, _ = tool.run("--json", "eval", *args, text)
                    expected = tool.json_lines(native)[0]
                    for key in ("kind", "value", "failure", "message", "token", "span"):
                        if key in expected and key != "kind":
                            self.assertEqual(result.get(key), expected[key], key)
                    self.assertEqual(result["kind"], expected.get("kind", "failure"))

    def test_junit_is_valid_xml_whatever_the_bytes(self):
        with Folder() as d:
            d.write("hostile.txt", b"%%LBT_t%% %%EQU%% %%\xff\x01]]>&<\xef\xbf\xbe%%\n"
                                   b"%%LBT_t%% %%ADD%% %%\x1b[31m%%\n")
            path = d.cases("c.json", [
                {"name": "\u0001<&>\"'\ufffe", "file": "hostile.txt", "line": 1,
                 "variables": {"LBT_t": "\u0000x"}, "expect": True},
                {"name": "colours", "file": "hostile.txt", "line": 2,
                 "variables": {"LBT_t": "a"}, "expect": "b"},
                {"expression": "\u0007", "expect": 1},
            ])
            junit = d.path("out.xml")
            status, _, _ = run("--coverage", "--junit", junit, path)
            self.assertEqual(status, 1)
            root = parse_junit(junit)
            cases = root.find("testsuite").findall("testcase")
            self.assertEqual([c.get("name") for c in cases],
                             ["\\x01<&>\"'\\xEF\\xBF\\xBE", "colours", "case 3"])
            failure = cases[0].find("failure")
            self.assertIn("\\xFF\\x01]]>&<\\xEF\\xBF\\xBE", failure.text)
            self.assertIn("expected true, got false", failure.get("message"))
            self.assertIn("\"a\"       \"a\\x1B[31m\"\na\\x1B[31m\n", cases[1].find("failure").text)

    def test_usage_and_output_errors(self):
        status, out, err = run()
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"files is required", err)
        with Folder() as d:
            path = d.cases("c.json", [case("1", {}, 1)])
            status, out, err = run("--junit", d.path("no/such/folder/out.xml"), path)
            self.assertEqual(status, 2)
            self.assertEqual(out, b"1 passed, 0 failed\n")
            self.assertIn(b"cannot write", err)


if __name__ == "__main__":
    if len(sys.argv) < 5 or sys.argv[1] != "--tool" or sys.argv[3] != "--examples":
        sys.exit(__doc__)
    tool.TOOL = os.path.abspath(sys.argv[2])
    EXAMPLES = os.path.abspath(sys.argv[4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=1)
