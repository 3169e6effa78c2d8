#!/usr/bin/env python3
"""Runs the built cexpr tool as a user runs it and checks what it prints and its exit status.

Usage: test_cexpr_tool.py --tool PATH [TestClass ...]

SPDX-License-Identifier: MIT
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def run(*args, stdin=b"", env=None, stdout=subprocess.PIPE, cwd=None, limit=None):
    """Runs the tool with byte or str arguments; returns (status, stdout, stderr) as bytes.

    stdout may be a file object to write to, or None for a closed standard output; limit caps
    the address space of the tool (bytes)."""
    argv = [TOOL] + [a if isinstance(a, bytes) else a.encode() for a in args]
    full_env = dict(os.environ)
    full_env.pop("NO_COLOR", None)
    if env:
        full_env.update(env)
    def prepare():
        if stdout is None:
            os.close(1)
        if limit is not None:
            import resource
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    p = subprocess.run(argv, input=stdin, stdout=subprocess.PIPE if stdout is None else stdout,
                       stderr=subprocess.PIPE, env=full_env, timeout=60, cwd=cwd,
                       preexec_fn=prepare)
    return p.returncode, p.stdout or b"", p.stderr


def json_lines(out):
    # Strict UTF-8: the tool must write valid JSON text whatever bytes the expressions hold.
    return [json.loads(line) for line in out.decode("utf-8", errors="strict").splitlines()]


class ArgumentsTest(unittest.TestCase):
    def test_version_and_help(self):
        status, out, _ = run("--version")
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), r"^cexpr \d+\.\d+\.\d+\n$")
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        for word in (b"check", b"tokens", b"vars", b"eval", b"Exit status", b"_hex"):
            self.assertIn(word, out)
        status, out, _ = run("eval", "--help")
        self.assertEqual(status, 0)
        self.assertIn(b"--var", out)

    def test_the_help_explains_what_users_see(self):
        def words(*args):
            return " ".join(run(*args)[1].decode().split())
        self.assertIn("a text literal VARTYPE_LBB; an operator or a number carries the kind of the "
                      "last variable or text literal before it in the text", words("tokens", "--help"))
        self.assertIn("for a text with an error, up to and including the token where the error "
                      "lies", words("vars", "--help"))
        self.assertIn("A closed pipe on standard output ends the tool quietly, by SIGPIPE",
                      words("--help"))

    def test_usage_errors_exit_2_with_a_message_on_standard_error(self):
        cases = [
            (),
            ("frobnicate",),
            ("check",),
            ("check", "--color=sometimes", "1"),
            ("check", "--no-such-option", "1"),
            ("tokens",),
            ("vars",),
            ("eval",),
            ("eval", "--var", "LVF_x", "1"),
            ("eval", "--var", "speed=3", "1"),
            ("eval", "--var", "LVF_x=fast", "1"),
            ("eval", "--var", "LVF_x=1.5.2", "1"),
            ("eval", "--var", "LVF_x=nan", "1"),
            ("eval", "--var", "LVF_x=" + "9" * 400, "1"),
        ]
        for args in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith(b"cexpr"), err)

    def test_a_missing_or_unknown_subcommand_names_the_subcommands(self):
        listed = b"check, tokens, vars, eval, test, lsp\nRun with --help for more information.\n"
        self.assertEqual(run(), (2, b"", b"cexpr: a subcommand is required: " + listed))
        self.assertEqual(run("--json", "--color", "never", "frob", "1"),
                         (2, b"", b"cexpr: frob is not a subcommand; the subcommands are " + listed))
        self.assertEqual(run("--bogus", "check", "1")[2],
                         b"cexpr: The following argument was not expected: --bogus\n"
                         b"Run with --help for more information.\n")

    def test_every_subcommand_takes_any_number_of_texts(self):
        status, out, _ = run("tokens", "1", "2 %%ADD%%")
        self.assertEqual(status, 1)
        self.assertEqual(out, b'"1" TOKEN_NUMBER VARTYPE_NONE\n'
                              b"record: code 0 ERR_NONE, position -1: well formed\n"
                              b'"2" TOKEN_NUMBER VARTYPE_NONE\n'
                              b'"ADD" TOKEN_ADD VARTYPE_NONE\n'
                              b"record: code 5 ERR_UNEXPECTED_TOKEN, position 9: the text ends "
                              b"where an operand was expected\n")
        self.assertEqual(run("eval", "1", "2 %%ADD%% 3", "%%a%%"), (0, b"1\n5\na\n", b""))
        _, out, _ = run("--json", "tokens", "1", "2")
        self.assertEqual([(o["type"], o["arg"]) for o in json_lines(out)],
                         [("token", 1), ("record", 1), ("token", 2), ("record", 2)])
        self.assertEqual(run("vars", "%%LVF_a%%", "%%LVF_b%%", "%%LVF_a%%"),
                         (0, b"LVF_\tnumeric\ta\nLVF_\tnumeric\tb\n", b""))
        for command in ("check", "tokens", "vars", "eval"):
            with self.subTest(command=command):
                self.assertIn(b"texts TEXT ...", run(command, "--help")[1])

    def test_lsp_takes_the_stdio_flag_that_language_clients_add(self):
        status, out, _ = run("--help")
        if b"lsp" not in out:
            self.skipTest("the tool is built without the language server")

        def frame(message):
            body = json.dumps(message).encode()
            return b"Content-Length: %d\r\n\r\n%s" % (len(body), body)

        session = (frame({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                          "params": {"capabilities": {}}})
                   + frame({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
                   + frame({"jsonrpc": "2.0", "method": "exit"}))
        for args in (("lsp",), ("lsp", "--stdio")):
            with self.subTest(args=args):
                status, out, err = run(*args, stdin=session)
                self.assertEqual((status, err), (0, b""))
                self.assertIn(b'"capabilities"', out)
                self.assertIn(b'"id":2', out)
        status, out, err = run("lsp", "--socket=9000", stdin=session)
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"--socket", err)

    def test_options_stand_before_or_after_the_subcommand(self):
        a = run("--json", "check", "%%OBRA%% 1")
        b = run("check", "--json", "%%OBRA%% 1")
        self.assertEqual(a, b)
        self.assertEqual(a[0], 1)
        self.assertEqual(json_lines(a[1])[0]["code"], 2)

    def test_a_text_that_begins_with_a_dash_follows_two_dashes(self):
        status, out, _ = run("check", "--", "-1")
        self.assertEqual(status, 1)
        self.assertEqual(out, b"<arg 1>:1: error: a word must begin with the %% delimiter\n"
                              b"-1\n^~\n")


class CheckTest(unittest.TestCase):
    # Text, exit status, exact standard output.
    CASES = [
        (b"%%LVF_speed%% %%GT%% 3", 0, b""),
        (b"%%OBRA%% %%LVF_speed%% %%ADD%% 2", 1,
         b"<arg 1>:33: error: a closing bracket %%CBRA%% was expected before the end of the text\n"
         b"%%OBRA%% %%LVF_speed%% %%ADD%% 2\n"
         b"                                ^\n"),
        (b"%%OBRA%% 1 2", 1,
         b"<arg 1>:13: error: a closing bracket %%CBRA%% was expected\n"
         b"%%OBRA%% 1 2\n"
         b"           ~^\n"),
        (b"1 %%ADD%% %%abc%%", 1,
         b"<arg 1>:18: error: an operand or operator of the wrong kind for its place (such as a "
         b"text where a number is needed)\n"
         b"1 %%ADD%% %%abc%%\n"
         b"          ~~~~~~~^\n"),
        (b"1 %%ADD%% %%CBRA%%", 1,
         b"<arg 1>:19: error: this token can neither start nor continue an operand here\n"
         b"1 %%ADD%% %%CBRA%%\n"
         b"          ~~~~~~~~^\n"),
        (b"3 %%ADD%%", 1,
         b"<arg 1>:10: error: the text ends where an operand was expected\n"
         b"3 %%ADD%%\n"
         b"         ^\n"),
        (b"3 %%ADD%%  ", 1,
         b"<arg 1>:12: error: the text ends where an operand was expected\n"
         b"3 %%ADD%%  \n"
         b"           ^\n"),
        (b"", 1, b"<arg 1>:1: error: the text ends where an operand was expected\n\n^\n"),
        (b"1 abc", 1,
         b"<arg 1>:3: error: a word must begin with the %% delimiter\n1 abc\n  ^~~\n"),
        (b" %%ADD", 1,
         b"<arg 1>:2: error: this word lacks its closing %% delimiter\n %%ADD\n ^~~~~\n"),
        (b"2 1.2.3 4", 1,
         b"<arg 1>:3: error: a number may hold only one dot\n2 1.2.3 4\n  ^~~~~\n"),
        (b"1 2 %%bad", 0,
         b"<arg 1>:3: warning: the expression is complete before this token; the rest of the "
         b"text was not checked\n"
         b"1 2 %%bad\n"
         b"  ^~~~~~~\n"),
        # Columns count bytes; the marker lines up with what a terminal shows.
        ("%%é%% %%MULT%% 2".encode(), 1,
         "<arg 1>:16: error: an operand or operator of the wrong kind for its place (such as a "
         "text where a number is needed)\n"
         "%%é%% %%MULT%% 2\n"
         "      ~~~~~~~~^\n".encode()),
        (b"1 %%ADD%% %%\xff%%", 1,
         b"<arg 1>:16: error: an operand or operator of the wrong kind for its place (such as a "
         b"text where a number is needed)\n"
         b"1 %%ADD%% %%\\xFF%%\n"
         b"          ~~~~~~~~^\n"),
        (b"1\t2", 1,
         b"<arg 1>:2: error: a word must begin with the %% delimiter\n1\\x092\n ^~~~~\n"),
    ]

    def test_each_text_gives_its_diagnostic(self):
        for text, status, expected in self.CASES:
            with self.subTest(text=text):
                got = run("check", text)
                self.assertEqual(got[0], status, got)
                self.assertEqual(got[1].decode(errors="replace"),
                                 expected.decode(errors="replace"))
                self.assertEqual(got[2], b"")

    def test_texts_are_numbered_and_the_worst_status_wins(self):
        status, out, _ = run("check", "1", "1 %%ADD%%", "2", "%%x")
        self.assertEqual(status, 1)
        lines = out.decode().splitlines()
        self.assertEqual([l for l in lines if ": error:" in l],
                         ["<arg 2>:10: error: the text ends where an operand was expected",
                          "<arg 4>:1: error: this word lacks its closing %% delimiter"])

    def test_verbose_reports_well_formed_texts(self):
        status, out, _ = run("check", "-v", "1", "1 2")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith(b"<arg 1>: note: well formed\n<arg 2>:3: warning: "))

    def test_strict_makes_the_warning_an_error(self):
        status, out, _ = run("check", "--strict", "1 2 %%bad", "1")
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(b"<arg 1>:3: error: the expression is complete before"))
        self.assertEqual(run("check", "--strict", "1 %%ADD%% 2", "%%OBRA%% 1 %%CBRA%%")[0], 0)

    def test_colour_never_always_and_auto_on_a_pipe(self):
        text = "1 %%ADD%%"
        _, always, _ = run("check", "--color=always", text)
        self.assertIn(b"\x1b[1;31merror:", always)
        self.assertIn(b"\x1b[1;32m", always)
        for args in (("--color=never",), ("--color=auto",), ()):
            with self.subTest(args=args):
                _, out, _ = run("check", *args, text)
                self.assertNotIn(b"\x1b", out)
                self.assertEqual(out, run("check", "--color=never", text)[1])


    def test_auto_colours_a_terminal_unless_no_color_is_set(self):
        import pty
        for env, coloured in (({"TERM": "xterm"}, True), ({"TERM": "xterm", "NO_COLOR": "1"}, False),
                              ({"TERM": "dumb"}, False)):
            with self.subTest(env=env):
                leader, follower = pty.openpty()
                full_env = dict(os.environ)
                full_env.pop("NO_COLOR", None)
                full_env.update(env)
                p = subprocess.run([TOOL, "check", "1 %%ADD%%"], stdout=follower,
                                   stderr=subprocess.PIPE, env=full_env, timeout=60)
                os.close(follower)
                out = b""
                try:
                    while True:
                        chunk = os.read(leader, 4096)
                        if not chunk:
                            break
                        out += chunk
                except OSError:
                    pass
                os.close(leader)
                self.assertEqual(p.returncode, 1)
                self.assertIn(b"error:", out)
                self.assertEqual(b"\x1b[" in out, coloured)


class FilesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_each_line_is_one_expression_and_crlf_lines_check_the_same(self):
        data = (b"1 %%ADD%% 2\r\n"      # 1: well formed
                b"%%OBRA%% 1\r\n"       # 2: code 2 at 10, not 11: the CR is not part of it
                b"\n"                   # 3: empty: skipped
                b"1 %%ADD%% %%x\x00y\n" # 4: NUL is an ordinary byte of a word
                b"%%abc%% %%AND%% 1")   # 5: last line without a line end
        path = self.write("exprs.txt", data)
        status, out, err = run("check", "--json", "-f", path)
        self.assertEqual(status, 1)
        self.assertEqual(err, b"")
        records = json_lines(out)
        self.assertEqual([(r["line"], r["code"], r["position"]) for r in records],
                         [(1, 0, -1), (2, 2, 10), (4, 6, 10), (5, 4, 15)])
        self.assertTrue(all(r["file"] == path for r in records))
        self.assertEqual(records[0]["text"], "1 %%ADD%% 2")
        self.assertEqual(records[2]["text"], "1 %%ADD%% %%x\x00y")

        status, out, _ = run("check", "-f", path)
        self.assertIn(("%s:2:11: error:" % path).encode(), out)
        self.assertIn(("%s:5:16: error:" % path).encode(), out)
        self.assertNotIn(b"\r", out)

    def test_standard_input_and_several_files(self):
        a = self.write("a.txt", b"1\n%%OBRA%%\n")
        status, out, _ = run("check", "-f", a, "-f", "-", "7 %%ADD%%",
                             stdin=b"2 %%MULT%% 3\n%%x\n")
        self.assertEqual(status, 1)
        located = [l.split(": error:")[0] for l in out.decode().splitlines() if ": error:" in l]
        self.assertEqual(located, ["<arg 1>:10", a + ":2:9", "<stdin>:2:1"])

    def test_an_unreadable_file_is_an_io_error_and_the_rest_is_still_checked(self):
        missing = os.path.join(self.dir.name, "missing.txt")
        status, out, err = run("check", "-f", missing, "%%OBRA%% 1")
        self.assertEqual(status, 2)
        self.assertIn(missing.encode(), err)
        self.assertIn(b"<arg 1>:11: error:", out)
        status, _, err = run("check", "-f", self.dir.name)
        self.assertEqual(status, 2)
        self.assertIn(self.dir.name.encode(), err)

    def test_an_empty_file_has_no_lines(self):
        self.assertEqual(run("check", "-f", self.write("empty.txt", b"")), (0, b"", b""))


class JsonTest(unittest.TestCase):
    def test_records_with_names_columns_and_spans(self):
        status, out, _ = run("check", "--json", "%%LVF_speed%% %%GT%% 3", "1 %%ADD%% %%abc%%",
                             "1 2 %%bad", "3 %%ADD%%")
        self.assertEqual(status, 1)
        ok, mismatch, early, end = json_lines(out)
        self.assertEqual(ok, {"arg": 1, "text": "%%LVF_speed%% %%GT%% 3", "code": 0,
                              "name": "ERR_NONE", "message": "well formed", "position": -1,
                              "column": None, "status": "ok"})
        self.assertEqual((mismatch["code"], mismatch["name"], mismatch["position"],
                          mismatch["column"], mismatch["span"], mismatch["status"]),
                         (4, "ERR_TYPE_MISMATCH", 17, 18, [10, 17], "error"))
        self.assertEqual((early["code"], early["ended_at"], early["ended_at_column"],
                          early["status"]), (0, 2, 3, "warning"))
        self.assertEqual((end["code"], end["position"], end["span"]), (5, 9, [9, 9]))

    def test_bytes_that_are_not_utf8_come_back_exactly(self):
        texts = [b"1 %%ADD%% %%\xff\xfe%%", b"%%\xc3\xa9\"\\%% %%MULT%% 2", b"\x80",
                 b"%%\xed\xa0\x80%% %%AND%% 1", b"%%\x01\x7f%% %%MULT%% 1"]
        status, out, _ = run("check", "--json", *texts)
        self.assertEqual(status, 1)
        for text, record in zip(texts, json_lines(out)):
            with self.subTest(text=text):
                if "text_hex" in record:
                    self.assertEqual(bytes.fromhex(record["text_hex"]), text)
                    self.assertIn("\ufffd", record["text"])
                else:
                    self.assertEqual(record["text"].encode("utf-8"), text)
        self.assertNotIn("text_hex", json_lines(out)[1])  # well-formed UTF-8 passes through


class TokensTest(unittest.TestCase):
    def test_the_stream_as_an_evaluator_receives_it(self):
        status, out, err = run("tokens", "%%LVF_speed%% %%GT%% 3")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b'"speed" TOKEN_NUMVAR VARTYPE_LVF\n'
                              b'"GT" TOKEN_GT VARTYPE_LVF\n'
                              b'"3" TOKEN_NUMBER VARTYPE_LVF\n'
                              b"record: code 0 ERR_NONE, position -1: well formed\n")

    def test_json_tokens_then_the_record(self):
        cases = [
            # Text, status, [(text, token, var type, span, ends)], (code, position)
            ("3 %%ADD%% 4", 0,
             [("3", "TOKEN_NUMBER", "VARTYPE_NONE", [0, 1], False),
              ("ADD", "TOKEN_ADD", "VARTYPE_NONE", [2, 9], False),
              ("4", "TOKEN_NUMBER", "VARTYPE_NONE", [10, 11], False)], (0, -1)),
            ("1 %%LBT_x%% %%bad", 0,
             [("1", "TOKEN_NUMBER", "VARTYPE_NONE", [0, 1], False),
              ("x", "TOKEN_TEXTVAR", "VARTYPE_LBT", [2, 11], True)], (0, -1)),
            ("1 %%ADD%% %%abc%%", 1,
             [("1", "TOKEN_NUMBER", "VARTYPE_NONE", [0, 1], False),
              ("ADD", "TOKEN_ADD", "VARTYPE_NONE", [2, 9], False),
              ("abc", "TOKEN_TEXT", "VARTYPE_LBB", [10, 17], False)], (4, 17)),
            ("1 abc", 1, [("1", "TOKEN_NUMBER", "VARTYPE_NONE", [0, 1], False)], (6, 2)),
            ("", 1, [], (5, 0)),
        ]
        for text, status, tokens, record in cases:
            with self.subTest(text=text):
                got_status, out, _ = run("tokens", "--json", text)
                self.assertEqual(got_status, status)
                lines = json_lines(out)
                self.assertEqual([(t["text"], t["token"], t["var_type"], t["span"],
                                   t["ends_expression"]) for t in lines[:-1]], tokens)
                self.assertTrue(all(t["type"] == "token" for t in lines[:-1]))
                self.assertEqual(lines[-1]["type"], "record")
                self.assertEqual((lines[-1]["code"], lines[-1]["position"]), record)

    def test_a_token_that_is_not_utf8(self):
        _, out, _ = run("tokens", "--json", b"%%LBT_\xffa%%")
        token = json_lines(out)[0]
        self.assertEqual(bytes.fromhex(token["text_hex"]), b"\xffa")
        _, out, _ = run("tokens", b"%%LBT_\xffa\"%%")
        self.assertTrue(out.startswith(b'"\\xFFa\\"" TOKEN_TEXTVAR VARTYPE_LBT\n'))


class VarsTest(unittest.TestCase):
    def test_each_variable_once_in_order_of_first_use(self):
        status, out, err = run("vars", "%%LVF_speed%% %%GT%% %%GVF_speed%%",
                               "%%LBT_mode%% %%EQU%% %%auto%% %%ADD%% %%GBT_name%%",
                               "%%LVF_speed%% %%ADD%% %%LBB_n%% %%ADD%% %%GBB_m%% %%LVF_late%%")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b"LVF_\tnumeric\tspeed\nGVF_\tnumeric\tspeed\n"
                              b"LBT_\ttext\tmode\nGBT_\ttext\tname\n"
                              b"LBB_\tnumeric\tn\nGBB_\tnumeric\tm\n")

    def test_a_text_with_an_error_lists_the_variables_read_up_to_the_offending_token(self):
        status, out, err = run("vars", "%%LVF_a%% %%ADD%%", "%%LVF_b%% %%GT%% 1")
        self.assertEqual(status, 1)
        self.assertEqual(out, b"LVF_\tnumeric\ta\nLVF_\tnumeric\tb\n")
        self.assertEqual(err, b"<arg 1>:18: error: the text ends where an operand was expected\n"
                              b"%%LVF_a%% %%ADD%%\n                 ^\n")
        # Text, variables listed: the offending token's own counts, a token read past a complete
        # expression does not, and nothing after the offending token was read.
        cases = [
            ("%%LVF_a%% %%ADD%% %%LBT_b%%", ["LVF_a", "LBT_b"]),
            ("%%OBRA%% %%LVF_a%% %%LVF_b%% %%LVF_c%%", ["LVF_a", "LVF_b"]),
            ("%%LVF_a%% %%ADD%% %%GVF_b", ["LVF_a"]),
            ("%%LVF_a%% %%LVF_b%% %%LVF_c%%", ["LVF_a"]),
            ("%%LVF_a%% %%ADD%% 1.2.3 %%LVF_c%%", ["LVF_a"]),
            ("%%NOT%% %%LBT_t%% %%AND%% %%LVF_x%%", ["LBT_t"]),
        ]
        for text, variables in cases:
            with self.subTest(text=text):
                _, out, _ = run("--json", "vars", text)
                objects = json_lines(out)
                self.assertEqual([o["variable"] for o in objects if o["type"] == "variable"],
                                 variables)

    def test_json(self):
        status, out, _ = run("vars", "--json", "%%LBT_mode%% %%EQU%% %%GBT_\xff%%".encode("latin-1"),
                             "%%OBRA%%")
        self.assertEqual(status, 1)
        mode, odd, record = json_lines(out)
        self.assertEqual(mode, {"type": "variable", "arg": 1, "variable": "LBT_mode",
                                "prefix": "LBT_", "kind": "text", "name": "mode",
                                "var_type": "VARTYPE_LBT"})
        self.assertEqual(bytes.fromhex(odd["name_hex"]), b"\xff")
        self.assertEqual(bytes.fromhex(odd["variable_hex"]), b"GBT_\xff")
        self.assertEqual((record["type"], record["arg"], record["code"]), ("record", 2, 5))


class EvalTest(unittest.TestCase):
    VARS = ["--var", "LVF_speed=3", "--var", "GVF_limit=-2.5", "--var", "LBT_mode=auto",
            "--var", "GBT_pair=a=b"]
    VALUES = [
        ("5", "5"),
        ("10 %%SUB%% 2 %%SUB%% 3", "5"),
        ("5 %%DIV%% 2", "2.5"),
        ("0.1 %%ADD%% 0.2", "0.30000000000000004"),
        ("2 %%ADD%% 3 %%MULT%% 4", "14"),
        ("7.9 %%IDIV%% 2", "3"),
        ("1 %%GT%% 2 %%AND%% 3 %%LT%% 4", "false"),
        ("%%NOT%% 1 %%GT%% 2", "true"),
        ("%%LVF_speed%% %%MULT%% %%GVF_limit%%", "-7.5"),
        ("%%LBT_mode%% %%ADD%% %%-%% %%ADD%% %%GBT_pair%%", "auto-a=b"),
        ("%%LVF_speed%% %%GT%% 2 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%", "true"),
        ("%%hello world%%", "hello world"),
    ]

    def test_values(self):
        for text, value in self.VALUES:
            with self.subTest(text=text):
                self.assertEqual(run("eval", *self.VARS, text), (0, (value + "\n").encode(), b""))

    def test_failures_of_the_evaluator(self):
        cases = [
            ("%%LVF_missing%% %%GT%% 1", "unknown variable LVF_missing", "unknown_variable",
             0, [0, 15]),
            ("1 %%ADD%% 1 %%DIV%% 0", "division by zero in %%DIV%%", "division_by_zero", 3,
             [12, 19]),
            ("%%NOT%% %%abc%%", "%%NOT%% needs a truth value, not a text", "wrong_kind", 0,
             [0, 7]),
            ("1 2", "the expression is complete before 2; the tokens from there on were not "
             "evaluated", "leftover_tokens", 1, [2, 3]),
            ("9" * 400 + " %%SUB%% " + "9" * 400, "the result is not a number", "not_a_number",
             1, [401, 408]),
        ]
        for text, message, failure, token, span in cases:
            with self.subTest(text=text):
                status, out, err = run("eval", text)
                self.assertEqual((status, out), (1, b""))
                self.assertTrue(err.startswith(("<arg 1>: error: cannot evaluate: %s\n%s\n"
                                                % (message, text)).encode()), err)
                status, out, _ = run("eval", "--json", text)
                self.assertEqual(status, 1)
                [record] = json_lines(out)
                self.assertEqual((record["message"], record["failure"], record["token"],
                                  record["span"], record["position"]),
                                 (message, failure, token, span, -1))
        status, _, err = run("eval", "1 %%DIV%% 0")
        self.assertIn(b"\n  ^~~~~~~\n", err)

    def test_a_syntax_error_is_the_librarys_record(self):
        status, out, err = run("eval", "%%OBRA%% 1")
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.startswith(b"<arg 1>:11: error: a closing bracket"))
        _, out, _ = run("eval", "--json", "%%OBRA%% 1")
        self.assertEqual(json_lines(out)[0]["code"], 2)
        # The offending token of a syntax failure is named as an evaluation failure's is.
        cases = [("%%OBRA%% 1 2", 2, 12, 2, [11, 12]), ("%%OBRA%% 1", 2, 10, -1, [10, 10]),
                 ("1 abc", 6, 2, -1, [2, 5])]
        for text, code, position, token, span in cases:
            with self.subTest(text=text):
                _, out, _ = run("eval", "--json", text)
                [record] = json_lines(out)
                self.assertEqual((record["code"], record["position"], record["column"],
                                  record["failure"], record["token"], record["span"],
                                  record["status"]),
                                 (code, position, position + 1, "syntax", token, span, "error"))

    def test_json_values_keep_their_kind(self):
        cases = [("7 %%DIV%% 2", "number", 3.5), ("1 %%LT%% 2", "truth", True),
                 ("%%a%% %%ADD%% 1", "text", "a1")]
        for text, kind, value in cases:
            with self.subTest(text=text):
                status, out, _ = run("eval", "--json", text)
                [record] = json_lines(out)
                self.assertEqual((status, record["code"], record["kind"], record["value"]),
                                 (0, 0, kind, value))
        _, out, _ = run("eval", "--json", b"%%\xff%%")
        self.assertEqual(bytes.fromhex(json_lines(out)[0]["value_hex"]), b"\xff")
        _, out, _ = run("eval", b"%%\xff%%")
        self.assertEqual(out, b"\xff\n")


class ExplainTest(unittest.TestCase):
    """eval --explain: the values under the text, the verdict, and the parts as JSON."""
    CONDITION = ("%%OBRA%% %%LVF_speed%% %%GT%% 3 %%CBRA%% %%AND%% %%OBRA%% %%LBT_mode%% %%EQU%% "
                 "%%auto%% %%CBRA%%")

    def test_the_values_stand_under_their_operators(self):
        status, out, err = run("eval", "--explain", "--var", "LVF_speed=3.5", "--var",
                               "LBT_mode=manual", self.CONDITION)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out.decode(),
                         self.CONDITION + "\n"
                         "         3.5           true              false            \"manual\""
                         "     false\n"
                         "false: the right operand of %%AND%% (column 42) is false\n")
        _, out, _ = run("eval", "--explain", "--var", "LVF_speed=3.5", "--var", "LBT_mode=auto",
                        self.CONDITION)
        self.assertEqual(out.decode().splitlines()[-1],
                         "true: both operands of %%AND%% (column 42) are true")

    def test_the_verdict_names_the_clauses_that_decided(self):
        chain = " %%AND%% ".join(["%%LVF_x%% %%GT%% 5"] * 6)
        cases = [
            ("%%LVF_x%% %%GT%% 5 %%OR%% %%LVF_x%% %%LT%% 5",
             "true: the right operand of %%OR%% (column 20) is true"),
            ("%%NOT%% %%OBRA%% %%LVF_x%% %%GT%% 5 %%CBRA%%",
             "true: the operand of %%NOT%% (column 1) is false"),
            ("%%LVF_x%% %%GT%% 5 %%XOR%% %%LVF_x%% %%LT%% 5",
             "true: the left operand of %%XOR%% (column 20) is false and the right operand of "
             "%%XOR%% (column 20) is true"),
            # Down through the inner operators: both operands of the first AND, then the right
            # one of each after it.
            (chain, "false: both operands of %%AND%% (column 20), the right operand of %%AND%% "
                    "(column 47), the right operand of %%AND%% (column 74), the right operand "
                    "of %%AND%% (column 101), and 1 more are false"),
            ("%%LVF_x%% %%GT%% 5", "false"),
            ("%%LVF_x%% %%MULT%% 2", "6"),
        ]
        for text, verdict in cases:
            with self.subTest(text=text):
                status, out, err = run("eval", "--explain", "--var", "LVF_x=3", text)
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(out.decode().splitlines()[-1], verdict)

    def test_columns_follow_the_terminal_width_and_bytes_are_escaped_as_check_shows_them(self):
        status, out, _ = run("eval", "--explain", "--var", b"LBT_s=a\x1bb",
                             b"%%\xe6\x97\xa5\xe6\x9c\xac%% %%EQU%% %%LBT_s%% %%OR%% %%\xff%% "
                             b"%%EQU%% %%LBT_s%%")
        self.assertEqual(status, 0)
        self.assertEqual(out.split(b"\n")[:2],
                         [b"%%\xe6\x97\xa5\xe6\x9c\xac%% %%EQU%% %%LBT_s%% %%OR%% %%\\xFF%% "
                          b"%%EQU%% %%LBT_s%%",
                          b" " * 9 + b"false" + b" " * 3 + b'"a\\x1Bb"' + b" " * 2 + b"false"
                          + b" " * 11 + b"false" + b" " * 3 + b'"a\\x1Bb"'])
        # A value wider than forty columns is cut; values that would touch go on further lines.
        _, out, _ = run("eval", "--explain", "--var", "LBT_s=" + "x" * 100,
                        "%%LBT_s%% %%ADD%% %%y%% %%EQU%% %%z%%")
        self.assertEqual(out.decode().splitlines()[1:4],
                         ['"' + "x" * 36 + "...", " " * 10 + '"' + "x" * 36 + "...",
                          " " * 24 + "false"])

    def test_a_failure_shows_what_was_computed_and_the_diagnostic_as_without(self):
        text = "1 %%ADD%% %%LVF_x%% %%DIV%% 0"
        status, out, err = run("eval", "--explain", "--var", "LVF_x=2", text)
        self.assertEqual(status, 1)
        self.assertEqual(out.decode(), text + "\n" + " " * 10 + "2" + " " * 9
                         + "(division by zero)\n")
        self.assertEqual(err, run("eval", "--var", "LVF_x=2", text)[2])
        self.assertEqual(run("eval", "--explain", "1 2")[1], b"1 2\n  (left over)\n")
        self.assertEqual(run("eval", "--explain", "%%LVF_y%% %%GT%% 1")[1],
                         b"%%LVF_y%% %%GT%% 1\n(unknown)\n")
        status, out, err = run("eval", "--explain", "%%OBRA%% 1")
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.startswith(b"<arg 1>:11: error: a closing bracket"))

    def test_a_line_of_a_file_names_its_place_before_the_verdict(self):
        with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
            f.write(b"# a comment\n%%LVF_x%% %%GT%% 1\n")
        try:
            status, out, _ = run("eval", "--explain", "--var", "LVF_x=2", "-f", f.name)
            self.assertEqual(status, 0)
            self.assertEqual(out.decode(),
                             "%%LVF_x%% %%GT%% 1\n2         true\n" + f.name + ":2: true\n")
        finally:
            os.unlink(f.name)

    def test_json_gives_every_part_beside_what_eval_gives(self):
        status, out, _ = run("--json", "eval", "--explain", "--var", "LVF_x=2",
                             "%%OBRA%% %%LVF_x%% %%GT%% 1 %%CBRA%% %%OR%% %%LVF_x%% %%DIV%% 0 "
                             "%%LT%% 1")
        self.assertEqual(status, 1)
        [explained] = json_lines(out)
        def part(role, token, name, value_of_token, span, extent, left, right, parent, kind,
                 state, value, decided=False, condition=False):
            return {"role": role, "token": token, "token_name": name,
                    "token_value": value_of_token, "span": span, "extent": extent, "left": left,
                    "right": right, "parent": parent, "kind": kind, "state": state,
                    "value": value, "decided": decided, "condition": condition}
        self.assertEqual(explained["parts"], [
            part("bracket", 0, "TOKEN_OBRA", 17, [0, 8], [0, 36], 2, -1, 4, "truth", "computed",
                 True),
            part("variable", 1, "TOKEN_NUMVAR", 19, [9, 18], [9, 18], -1, -1, 2, "number",
                 "computed", 2),
            part("operator", 2, "TOKEN_GT", 9, [19, 25], [9, 27], 1, 3, 0, "truth", "computed",
                 True, condition=True),
            part("number", 3, "TOKEN_NUMBER", 21, [26, 27], [26, 27], -1, -1, 2, "number",
                 "computed", 1),
            part("operator", 5, "TOKEN_OR", 14, [37, 43], [0, 72], 0, 8, -1, "truth",
                 "not_evaluated", None),
            part("variable", 6, "TOKEN_NUMVAR", 19, [44, 53], [44, 53], -1, -1, 6, "number",
                 "computed", 2),
            part("operator", 7, "TOKEN_DIV", 1, [54, 61], [44, 63], 5, 7, 8, "number", "failed",
                 None),
            part("number", 8, "TOKEN_NUMBER", 21, [62, 63], [62, 63], -1, -1, 6, "number",
                 "computed", 0),
            part("operator", 9, "TOKEN_LT", 10, [64, 70], [44, 72], 6, 9, 4, "truth",
                 "not_evaluated", None, condition=True),
            part("number", 10, "TOKEN_NUMBER", 21, [71, 72], [71, 72], -1, -1, 8, "number",
                 "not_evaluated", None),
        ])
        self.assertEqual(explained["root"], 4)
        # Everything else is what eval --json writes.
        _, out, _ = run("--json", "eval", "--var", "LVF_x=2",
                        "%%OBRA%% %%LVF_x%% %%GT%% 1 %%CBRA%% %%OR%% %%LVF_x%% %%DIV%% 0 %%LT%% 1")
        del explained["parts"], explained["root"]
        self.assertEqual(explained, json_lines(out)[0])
        # Texts that are not UTF-8 come back exactly, as every text of the tool's JSON does.
        _, out, _ = run("--json", "eval", "--explain", "--var", b"LBT_s=\xff",
                        "%%LBT_s%% %%ADD%% %%a%%")
        [explained] = json_lines(out)
        self.assertEqual([(p["value"], p.get("value_hex")) for p in explained["parts"]],
                         [("\ufffd", "ff"), ("\ufffda", "ff61"), ("a", None)])
        self.assertEqual(explained["value_hex"], "ff61")
        # A text the library rejects has no parts.
        [syntax] = json_lines(run("--json", "eval", "--explain", "1 %%DIV%% 0 %%ADD%%")[1])
        self.assertEqual((syntax["failure"], "parts" in syntax), ("syntax", False))


class HostileTest(unittest.TestCase):
    """Inputs and surroundings that break naive tools, each with its exact output and status."""

    # Arguments, exact standard output, exact standard error, status.
    CASES = [
        # Bytes of the input that would act on a terminal are escaped wherever a person reads
        # them: messages, the text line, file names.
        (("eval", b"%%LVF_\x1b[31mRED\x07%%"), b"",
         b"<arg 1>: error: cannot evaluate: unknown variable LVF_\\x1B[31mRED\\x07\n"
         b"%%LVF_\\x1B[31mRED\\x07%%\n"
         b"^~~~~~~~~~~~~~~~~~~~~~~\n", 1),
        (("check", "-f", b"no\x1b]0;such\x07file"), b"",
         b"cexpr check: cannot open no\\x1B]0;such\\x07file: No such file or directory\n", 2),
        (("check", b"--\x1b[2J"), b"",
         b"cexpr: The following argument was not expected: --\\x1B[2J\n"
         b"Run with --help for more information.\n", 2),
        (("eval", "--var", b"LVF_\x1b=x", "1"), b"",
         b"cexpr eval: --var LVF_\\x1B=x: LVF_\\x1B is a numeric variable, and 'x' is not a "
         b"finite number\n", 2),
        # C1 controls and bidirectional overrides, written in UTF-8, are escaped byte by byte.
        (("check", "%%\u202eab%% %%MULT%% 2\u0085".encode()),
         b"<arg 1>:19: error: an operand or operator of the wrong kind for its place (such as a "
         b"text where a number is needed)\n"
         b"%%\\xE2\\x80\\xAEab%% %%MULT%% 2\\xC2\\x85\n"
         b"                   ~~~~~~~~^\n", b"", 1),
        # JSON keeps the bytes as they are (escaped only as JSON requires).
        (("check", "--json", b"%%\x1b%%"),
         b'{"arg":1,"text":"%%\\u001b%%","code":0,"name":"ERR_NONE","message":"well formed",'
         b'"position":-1,"column":null,"status":"ok"}\n', b"", 0),
        # Carets stand under what the terminal shows: wide characters take two columns,
        # combining marks none; an invalid byte shows as \xNN, four columns.
        (("check", "%%日本語%% %%MULT%% 2".encode()),
         "<arg 1>:23: error: an operand or operator of the wrong kind for its place (such as a "
         "text where a number is needed)\n%%日本語%% %%MULT%% 2\n"
         "           ~~~~~~~~^\n".encode(), b"", 1),
        (("check", "%%😀e\u0301%% %%MULT%% 2".encode()),
         "<arg 1>:21: error: an operand or operator of the wrong kind for its place (such as a "
         "text where a number is needed)\n%%😀e\u0301%% %%MULT%% 2\n"
         "        ~~~~~~~~^\n".encode(), b"", 1),
        (("check", b"%%\xff\xe6\x97%% %%MULT%% 2"),
         b"<arg 1>:17: error: an operand or operator of the wrong kind for its place (such as a "
         b"text where a number is needed)\n%%\\xFF\\xE6\\x97%% %%MULT%% 2\n"
         b"                 ~~~~~~~~^\n", b"", 1),
        (("check", "日本 abc".encode()),
         "<arg 1>:1: error: a word must begin with the %% delimiter\n日本 abc\n"
         "^~~~\n".encode(), b"", 1),
        # The early-end marker covers the rest of the text and not one column more.
        (("check", "1 2 %%oops"),
         b"<arg 1>:3: warning: the expression is complete before this token; the rest of the "
         b"text was not checked\n1 2 %%oops\n  ^~~~~~~~\n", b"", 0),
        (("check", "1 %%日本%%"),
         "<arg 1>:3: warning: the expression is complete before this token; the rest of the "
         "text was not checked\n1 %%日本%%\n  ^~~~~~~~\n".encode(), b"", 0),
        # An empty argument is a text; blank and comment lines of a file are not.
        (("check", "-v", ""), b"<arg 1>:1: error: the text ends where an operand was expected\n\n^\n",
         b"", 1),
        # --var: what underflows to 0 is a finite number; '\=' puts '=' in a name; a text's
        # value keeps its '='; a name given twice is refused.
        (("eval", "--var", "LVF_x=1e-400", "--var", "GVF_y=-2E+3", "%%LVF_x%% %%ADD%% %%GVF_y%%"),
         b"-2000\n", b"", 0),
        (("eval", "--var", "LVF_a\\=b=3", "--var", "LBT_c\\\\=x=y", "--var", "LBT_d=x=y",
          "%%LBT_c\\%% %%ADD%% %%LBT_d%% %%ADD%% %%LVF_a=b%%"),
         b"x=yx=y3\n", b"", 0),
        (("eval", "--var", "LVF_x=1", "--var", "LVF_x=2", "%%LVF_x%%"), b"",
         b"cexpr eval: --var LVF_x=2: LVF_x is given more than once\n", 2),
        # A name is refused unless it can stand in a text as a variable of its own.
        (("eval", "--var", "LVF_a%%b=1", "1"), b"",
         b"cexpr eval: --var LVF_a%%b=1: LVF_a%%b cannot be written as %%LVF_a%%b%% in a text\n",
         2),
        (("eval", "--var", "LBT_a%=x", "--var", "LBT_b%c=y", "%%LBT_b%c%%"), b"",
         b"cexpr eval: --var LBT_a%=x: LBT_a% cannot be written as %%LBT_a%%% in a text\n", 2),
        (("eval", "--var", "LBT_b%c=y", "%%LBT_b%c%%"), b"y\n", b"", 0),
        (("eval", "--var", "lvf_x=1", "1"), b"",
         b"cexpr eval: --var lvf_x=1: a variable's name begins with LVF_, GVF_, LBB_ or GBB_ "
         b"(numeric) or LBT_ or GBT_ (text)\n", 2),
        (("eval", "--var", "LVF_x=1e400", "1"), b"",
         b"cexpr eval: --var LVF_x=1e400: LVF_x is a numeric variable, and '1e400' is not a "
         b"finite number\n", 2),
        # A result that is not a number is an evaluation failure, marked at the operator that
        # gave it.
        (("eval", "9" * 400 + " %%SUB%% " + "9" * 400), b"",
         b"<arg 1>: error: cannot evaluate: the result is not a number\n" +
         b"9" * 400 + b" %%SUB%% " + b"9" * 400 + b"\n" + b" " * 401 + b"^~~~~~~\n", 1),
        (("eval", "9" * 400), b"inf\n", b"", 0),
    ]

    NEGATIVE_ZERO = "%%OBRA%% 0 %%SUB%% 1 %%CBRA%% %%MULT%% 0"
    # Text, value as eval prints it: the shortest form that reads back, plain decimal from 1e-6
    # up to 1e21, scientific outside.
    NUMBERS = [
        ("100000", "100000"),
        ("%%a%% %%ADD%% 100000", "a100000"),
        ("1" + "0" * 20, "100000000000000000000"),
        ("1" + "0" * 21, "1e+21"),
        ("12345678901234567890123", "1.2345678901234568e+22"),
        ("0.00000015", "1.5e-7"),
        ("0.0000001", "1e-7"),
        ("0.000001", "0.000001"),
        ("0.1 %%MULT%% 3", "0.30000000000000004"),
        (NEGATIVE_ZERO, "0"),
        ("0 %%SUB%% 0.00000000000000000000012", "-1.2e-22"),
        ("%%x%% %%ADD%% 0.0000001", "x1e-7"),
    ]

    def test_each_case(self):
        for args, out, err, status in self.CASES:
            with self.subTest(args=args):
                self.assertEqual(run(*args), (status, out, err))

    def test_numbers(self):
        for text, value in self.NUMBERS:
            with self.subTest(text=text):
                self.assertEqual(run("eval", text), (0, (value + "\n").encode(), b""))
                _, out, _ = run("eval", "--json", text)
                [record] = json_lines(out)
                if record["kind"] == "number":
                    # The JSON number is written as the plain output writes it, but for the
                    # sign of a minus zero.
                    written = "-0" if text == self.NEGATIVE_ZERO else value
                    self.assertIn(b'"value":' + written.encode() + b',', out)
                    self.assertEqual(record["value"], float(value))

    def test_minus_zero_is_kept_in_json(self):
        for args in ((self.NEGATIVE_ZERO,), ("--var", "LVF_z=-0", "%%LVF_z%%")):
            with self.subTest(args=args):
                self.assertEqual(run("eval", *args), (0, b"0\n", b""))
                _, out, _ = run("eval", "--json", *args)
                self.assertIn(b'"value":-0,', out)
                record = json.loads(out, parse_int=float)
                self.assertEqual(math.copysign(1, record["value"]), -1)
        _, out, _ = run("eval", "--json", "0 %%SUB%% 0")
        self.assertIn(b'"value":0,', out)

    def test_text_values_are_escaped_on_a_terminal_only(self):
        import pty
        text = "%%\x1b]0;x\x07 \u202e \u009b%%".encode()
        shown = b"\\x1B]0;x\\x07 \\xE2\\x80\\xAE \\xC2\\x9B\r\n"
        leader, follower = pty.openpty()
        p = subprocess.run([TOOL, "eval", text], stdout=follower, stderr=subprocess.PIPE,
                           timeout=60)
        os.close(follower)
        out = b""
        try:
            while True:
                chunk = os.read(leader, 4096)
                if not chunk:
                    break
                out += chunk
        except OSError:
            pass
        os.close(leader)
        self.assertEqual((p.returncode, out), (0, shown))
        self.assertEqual(run("eval", text), (0, text[2:-2] + b"\n", b""))

    def test_a_closed_pipe_ends_the_tool_quietly_by_sigpipe(self):
        import signal
        for ignored in (False, True):
            with self.subTest(ignored=ignored):
                reader, writer = os.pipe()
                os.close(reader)
                def prepare():
                    if ignored:
                        signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                p = subprocess.run([TOOL, "check", "-v", "1", "2"], stdout=writer,
                                   stderr=subprocess.PIPE, timeout=60, preexec_fn=prepare)
                os.close(writer)
                self.assertEqual((p.returncode, p.stderr), (-signal.SIGPIPE, b""))

    def test_an_endless_line_is_refused_at_the_limit_without_holding_it(self):
        # With the address space capped far below the limit the line cannot be held; it is
        # skipped up to the limit and then refused, and the other inputs are still read.
        if run("--version", limit=256 << 20)[0] != 0:
            self.skipTest("the tool cannot start with a capped address space (a sanitizer)")
        status, out, err = run("check", "-f", "/dev/zero", "1 %%ADD%%", limit=256 << 20)
        self.assertEqual(status, 2)
        self.assertEqual(err, b"cexpr check: /dev/zero:1: the line is longer than 2147483647 "
                              b"bytes; the rest of /dev/zero is not read\n")
        self.assertTrue(out.startswith(b"<arg 1>:10: error: "))

    def test_a_failed_write_exits_2_with_one_message(self):
        commands = [("tokens", "1"), ("check", "-v", "1"), ("vars", "%%LVF_a%%"), ("eval", "1"),
                    ("--help",), ("check", "--json", "1"), ("eval", "--help")]
        for args in commands:
            with self.subTest(args=args, to="/dev/full"):
                with open("/dev/full", "wb") as full:
                    self.assertEqual(run(*args, stdout=full),
                                     (2, b"", b"cexpr: cannot write to standard output: "
                                              b"No space left on device\n"))
            with self.subTest(args=args, to="closed"):
                self.assertEqual(run(*args, stdout=None),
                                 (2, b"", b"cexpr: cannot write to standard output: "
                                          b"Bad file descriptor\n"))
        # Many lines: the failure is found on the way and reported once.
        with open("/dev/full", "wb") as full:
            status, _, err = run("check", "-v", "-f", "-", stdin=b"1\n" * 100000, stdout=full)
        self.assertEqual(status, 2)
        self.assertEqual(err.count(b"\n"), 1)
        self.assertTrue(err.startswith(b"cexpr: cannot write to standard output"))
        # Nothing written when all is well and the output is quiet.
        self.assertEqual(run("check", "1", stdout=None), (0, b"", b""))

    def test_a_closed_standard_output_never_lands_in_an_input_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "in.txt")
            with open(path, "wb") as f:
                f.write(b"1 %%ADD%%\n")
            status, _, err = run("check", "-f", path, stdout=None)
            self.assertEqual(status, 2)
            self.assertIn(b"cannot write to standard output", err)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"1 %%ADD%%\n")


class FileInputTest(unittest.TestCase):
    """-f for every subcommand: one result a line, named FILE:LINE; blank and # lines skipped."""

    DATA = (b"# conditions\n"
            b"\n"
            b"  \t \n"
            b"%%LVF_speed%% %%GT%% 3\n"
            b"   # indented comment\n"
            b"%%LBT_mode%% %%MULT%% 2\n"
            b"%%OBRA%% 1\n"
            b"#%%OBRA%%\n"
            b"%%LVF_speed%% %%DIV%% 0\n")

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "c.txt"), "wb") as f:
            f.write(self.DATA)

    def tearDown(self):
        self.dir.cleanup()

    def tool(self, *args, stdin=b""):
        return run(*args, stdin=stdin, cwd=self.dir.name)

    def test_check_skips_blank_and_comment_lines(self):
        status, out, err = self.tool("check", "-v", "-f", "c.txt")
        self.assertEqual((status, err), (1, b""))
        self.assertEqual(out, b"c.txt:4: note: well formed\n"
                              b"c.txt:6:22: error: an operand or operator of the wrong kind for "
                              b"its place (such as a text where a number is needed)\n"
                              b"%%LBT_mode%% %%MULT%% 2\n"
                              b"             ~~~~~~~~^\n"
                              b"c.txt:7:11: error: a closing bracket %%CBRA%% was expected "
                              b"before the end of the text\n"
                              b"%%OBRA%% 1\n"
                              b"          ^\n"
                              b"c.txt:9: note: well formed\n")

    def test_tokens(self):
        status, out, _ = self.tool("tokens", "1", "-f", "-", stdin=b"\n2 %%ADD%%\n")
        self.assertEqual(status, 1)
        self.assertEqual(out, b'"1" TOKEN_NUMBER VARTYPE_NONE\n'
                              b"record: code 0 ERR_NONE, position -1: well formed\n"
                              b'<stdin>:2: "2" TOKEN_NUMBER VARTYPE_NONE\n'
                              b'<stdin>:2: "ADD" TOKEN_ADD VARTYPE_NONE\n'
                              b"<stdin>:2: record: code 5 ERR_UNEXPECTED_TOKEN, position 9: the "
                              b"text ends where an operand was expected\n")
        _, out, _ = self.tool("tokens", "--json", "-f", "-", stdin=b"7\n")
        token, record = json_lines(out)
        self.assertEqual(list(token)[:4], ["type", "file", "line", "index"])
        self.assertEqual((token["file"], token["line"], record["file"], record["line"]),
                         ("-", 1, "-", 1))

    def test_json_tokens_name_the_file_of_each_line_as_the_files_change(self):
        # A name that is not UTF-8 and needs escapes, and one longer than most.
        odd, long = b"\xff\x1b\"q.txt", b"n" * 200 + b".txt"
        for name, data in ((odd, b"1\n2 %%ADD%% 3\n"), (long, b"4\n")):
            with open(os.path.join(self.dir.name.encode(), name), "wb") as f:
                f.write(data)
        _, out, _ = self.tool("tokens", "--json", "-f", "c.txt", "-f", odd, "-f", "-", "-f", long,
                              "-f", "c.txt", stdin=b"%%LVF_a%% %%GT%% 2\n")
        places = []
        for o in json_lines(out):
            name = bytes.fromhex(o["file_hex"]) if "file_hex" in o else o["file"].encode()
            if o["type"] == "record" or o["index"] == 0:
                places.append((o["type"], name, o["line"]))
            else:
                self.assertEqual((name, o["line"]), places[-1][1:])
        c = [(kind, b"c.txt", n) for n in (4, 6, 7, 9) for kind in ("token", "record")]
        self.assertEqual(places, c + [("token", odd, 1), ("record", odd, 1), ("token", odd, 2),
                                      ("record", odd, 2), ("token", b"-", 1), ("record", b"-", 1),
                                      ("token", long, 1), ("record", long, 1)] + c)
        self.assertIn(b'{"type":"token","file":"\xef\xbf\xbd\\u001b\\"q.txt","file_hex":'
                      b'"ff1b22712e747874","line":2,"index":1,"text":"ADD","token":"TOKEN_ADD"', out)

    def test_vars_name_the_line_of_first_use(self):
        status, out, err = self.tool("vars", "%%GVF_limit%%", "-f", "c.txt")
        self.assertEqual(status, 1)
        self.assertEqual(out, b"GVF_\tnumeric\tlimit\n"
                              b"c.txt:4\tLVF_\tnumeric\tspeed\n"
                              b"c.txt:6\tLBT_\ttext\tmode\n")
        self.assertTrue(err.startswith(b"c.txt:6:22: error: "))
        self.assertIn(b"c.txt:7:11: error: ", err)

    def test_eval_one_result_a_line(self):
        status, out, err = self.tool("eval", "--var", "LVF_speed=4", "--var", "LBT_mode=m",
                                     "-f", "c.txt")
        self.assertEqual(status, 1)
        self.assertEqual(out, b"c.txt:4: true\n")
        self.assertEqual(err, b"c.txt:6:22: error: an operand or operator of the wrong kind for "
                              b"its place (such as a text where a number is needed)\n"
                              b"%%LBT_mode%% %%MULT%% 2\n"
                              b"             ~~~~~~~~^\n"
                              b"c.txt:7:11: error: a closing bracket %%CBRA%% was expected "
                              b"before the end of the text\n"
                              b"%%OBRA%% 1\n"
                              b"          ^\n"
                              b"c.txt:9: error: cannot evaluate: division by zero in %%DIV%%\n"
                              b"%%LVF_speed%% %%DIV%% 0\n"
                              b"              ^~~~~~~\n")

    def test_eval_json_names_its_text_and_status_as_check_does(self):
        status, out, _ = self.tool("eval", "--json", "--var", "LVF_speed=4", "1 %%ADD%% 1",
                                   "-f", "c.txt")
        self.assertEqual(status, 1)
        records = json_lines(out)
        self.assertEqual([(r.get("arg"), r.get("file"), r.get("line"), r["status"])
                          for r in records],
                         [(1, None, None, "ok"), (None, "c.txt", 4, "ok"),
                          (None, "c.txt", 6, "error"), (None, "c.txt", 7, "error"),
                          (None, "c.txt", 9, "error")])
        self.assertEqual(records[0], {"arg": 1, "code": 0, "name": "ERR_NONE", "position": -1,
                                      "kind": "number", "value": 2, "status": "ok"})
        check = json_lines(self.tool("check", "--json", "-f", "c.txt")[1])
        self.assertEqual([list(r)[:2] for r in records[1:]], [list(r)[:2] for r in check])

    def test_text_is_optional_once_a_file_is_given(self):
        for command in ("tokens", "vars", "eval"):
            with self.subTest(command=command):
                status, out, err = self.tool(command)
                self.assertEqual((status, out), (2, b""))
                self.assertIn(b"nothing to", err)
                self.assertEqual(self.tool(command, "-f", "-", stdin=b"# only a comment\n"),
                                 (0, b"", b""))

    def test_an_input_that_does_not_fit_in_memory_is_reported_and_the_next_one_read(self):
        # The tool runs with its address space capped below the long line's size.
        if run("--version", limit=256 << 20)[0] != 0:
            self.skipTest("the tool cannot start with a capped address space (a sanitizer)")
        path = os.path.join(self.dir.name, "big.txt")
        with open(path, "wb") as f:
            f.write(b"1" + b"%%ADD%%1" * (40 << 20) + b"\n1 %%ADD%%\n")
        status, out, err = run("check", "-f", path, "%%OBRA%%", limit=256 << 20)
        self.assertEqual(status, 2)
        self.assertEqual(err, b"cexpr check: " + path.encode()
                         + b":1: out of memory; this line was not checked\n")
        self.assertEqual(out, b"<arg 1>:9: error: the text ends where an operand was expected\n"
                              b"%%OBRA%%\n        ^\n" + path.encode()
                              + b":2:10: error: the text ends where an operand was expected\n"
                                b"1 %%ADD%%\n         ^\n")

DECLARATIONS = (b'{"variables": {\n'
                b'  "LVF_speed": {"doc": "vehicle speed in km/h"},\n'
                b'  "LBT_mode": {"doc": "drive mode", "values": ["auto", "manual"]}\n'
                b'}}\n')
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, os.pardir,
                     "tests", "data", "declarations_table.tsv")


class DeclarationsTest(unittest.TestCase):
    """--variables FILE, the discovery of cexpr.json, --no-variables and --strict."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("cexpr.json", DECLARATIONS)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def tool(self, *args, cwd=None, stdin=b""):
        return run(*args, cwd=cwd or self.root, stdin=stdin)

    def test_findings_print_as_the_early_end_warning_does(self):
        status, out, err = self.tool("check", "%%LVF_sped%% %%GT%% 3",
                                     "%%LBT_mode%% %%EQU%% %%atuo%%", "%%LVF_speed%% %%GT%% 3")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b"<arg 1>:1: warning: LVF_sped is not a declared variable; did you "
                              b"mean LVF_speed?\n"
                              b"%%LVF_sped%% %%GT%% 3\n" + b"^" + b"~" * 11 + b"\n"
                              b"<arg 2>:22: warning: %%atuo%% is not one of the values of "
                              b"LBT_mode; did you mean %%auto%%?\n"
                              b"%%LBT_mode%% %%EQU%% %%atuo%%\n" + b" " * 21 + b"^" + b"~" * 7 + b"\n")

    def test_strict_makes_them_errors(self):
        for args in (("--strict",), ()):
            with self.subTest(args=args):
                strict = bool(args)
                if not strict:
                    self.write("cexpr.json", DECLARATIONS[:-2] + b', "strict": true}\n')
                status, out, _ = self.tool("check", *args, "%%LVF_sped%% %%GT%% 3", "1")
                self.assertEqual(status, 1)
                self.assertTrue(out.startswith(b"<arg 1>:1: error: LVF_sped is not a declared "
                                               b"variable"), out)
        self.assertEqual(self.tool("check", "--strict", "%%LVF_speed%% %%GT%% 3")[0], 0)

    def test_findings_come_before_the_texts_own_diagnostic(self):
        status, out, _ = self.tool("check", "%%OBRA%% %%LVF_x%% %%ADD%%", "%%LVF_x%% 2")
        self.assertEqual(status, 1)
        located = [l.split(":")[1] + " " + l.split(": ")[1] for l in out.decode().splitlines()
                   if l.startswith("<arg")]
        self.assertEqual(located, ["10 warning", "27 error", "1 warning", "11 warning"])

    def test_json_carries_them(self):
        status, out, _ = self.tool("check", "--json", "%%LVF_sped%% %%GT%% 3",
                                   "%%LBT_mode%% %%EQU%% %%" + "x" * 20 + "%%",
                                   "%%LVF_speed%% %%GT%% 3",
                                   "%%LVF_q%% %%ADD%%")
        self.assertEqual(status, 1)
        sped, value, ok, error = json_lines(out)
        self.assertEqual(sped["diagnostics"], [
            {"severity": "warning", "code": "unknown_variable",
             "message": "LVF_sped is not a declared variable; did you mean LVF_speed?",
             "span": [0, 12], "suggestion": "%%LVF_speed%%"}])
        self.assertEqual(sped["status"], "warning")
        self.assertEqual(value["diagnostics"], [
            {"severity": "warning", "code": "unknown_value",
             "message": "%%" + "x" * 20 + "%% is not one of the values of LBT_mode",
             "span": [21, 45],
             "suggestion": None}])
        self.assertEqual((ok["diagnostics"], ok["status"]), ([], "ok"))
        self.assertEqual(([d["code"] for d in error["diagnostics"]], error["status"]),
                         (["unknown_variable"], "error"))
        # Without declarations the objects are as before: no field of theirs.
        _, out, _ = self.tool("check", "--json", "--no-variables", "%%LVF_sped%% %%GT%% 3")
        self.assertNotIn("diagnostics", json_lines(out)[0])

    def test_the_nearest_cexpr_json_is_found_from_a_subfolder(self):
        deeper = os.path.join(self.root, "a", "b")
        os.makedirs(deeper)
        text = "%%LVF_sped%% %%GT%% 3"
        self.assertIn(b"did you mean LVF_speed?", self.tool("check", text, cwd=deeper)[1])
        # A nearer one wins; --no-variables looks for none; --variables names another.
        self.write("a/cexpr.json", b'{"variables": {"LVF_sped": {}}}')
        self.assertEqual(self.tool("check", text, cwd=deeper), (0, b"", b""))
        self.assertEqual(self.tool("check", "--no-variables", "%%LVF_x%%"), (0, b"", b""))
        other = self.write("other.json", b'{"variables": {"LVF_x": {}}}')
        self.assertEqual(self.tool("check", "--variables", other, "%%LVF_x%%"), (0, b"", b""))
        self.assertIn(b"LVF_x is not a declared variable", self.tool("check", "%%LVF_x%%")[1])

    def test_problems_of_the_file_print_once_and_the_texts_are_still_read(self):
        # Two members wrong: reported with the file's name as found, line and column; what is
        # right still loads. An error in the file is an input error: status 2.
        self.write("a/cexpr.json", b'{"variables": {"speed": {},\n'
                                   b'  "LVF_speed": {"doc": 3}}, "strikt": 1}\n')
        lines = self.write("a/lines.txt", b"%%LVF_speed%% %%GT%% 1\n%%LVF_sped%% %%GT%% 1\n")
        status, out, err = self.tool("check", "%%speed%%", "-f", lines, "1 %%ADD%%",
                                     cwd=os.path.join(self.root, "a"))
        self.assertEqual(status, 2)
        self.assertEqual(err, b'cexpr.json:1:16: error: "speed" has no variable prefix (LVF_, '
                              b"GVF_, LBB_, GBB_, LBT_ or GBT_); the variable is not declared\n"
                              b'cexpr.json:2:24: error: "doc" must be a string; ignored\n'
                              b'cexpr.json:2:29: warning: unknown key "strikt"; ignored\n')
        self.assertIn(b":2:1: warning: LVF_sped is not a declared variable; did you mean "
                      b"LVF_speed?\n", out)
        self.assertIn(b"<arg 2>:10: error: the text ends", out)
        # Found from a subfolder, the file is named by its path from there.
        os.makedirs(os.path.join(self.root, "a", "b"))
        _, _, err = self.tool("check", "1", cwd=os.path.join(self.root, "a", "b"))
        self.assertTrue(err.startswith(b"../cexpr.json:1:16: error: "), err)
        # Warnings alone leave the status as it is.
        self.write("a/cexpr.json", b'{"variables": {"LVF_speed": {}}, "strikt": 1}\n')
        self.assertEqual(self.tool("check", "%%LVF_speed%%", cwd=os.path.join(self.root, "a")),
                         (0, b"", b'cexpr.json:1:34: warning: unknown key "strikt"; ignored\n'))

    def test_a_file_that_cannot_be_used_is_reported_and_the_texts_read_without_it(self):
        cases = [
            (("--variables", "missing.json"),
             b"missing.json: error: cannot read the file: No such file or directory\n"),
            (("--variables", "."), b".: error: cannot read the file: it is a folder\n"),
        ]
        self.write("broken.json", b'{"variables": ')
        cases.append((("--variables", "broken.json"),
                      b"broken.json:1:15: error: not valid JSON: syntax error while parsing "
                      b"value - unexpected end of input; expected '[', '{', or a literal\n"))
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = self.tool("check", *args, "%%LVF_x%% %%GT%% 1", "1 %%ADD%%")
                self.assertEqual(status, 2)
                self.assertEqual(err, message + b"cexpr check: the texts are read without "
                                                b"declared variables\n")
                self.assertTrue(out.startswith(b"<arg 2>:10: error: "), out)

    def test_vars_reports_them_on_standard_error(self):
        status, out, err = self.tool("vars", "%%LVF_sped%% %%GT%% 3")
        self.assertEqual((status, out), (0, b"LVF_\tnumeric\tsped\n"))
        self.assertEqual(err, b"<arg 1>:1: warning: LVF_sped is not a declared variable; did you "
                              b"mean LVF_speed?\n%%LVF_sped%% %%GT%% 3\n^" + b"~" * 11 + b"\n")
        self.assertEqual(self.tool("vars", "--strict", "%%LVF_sped%% %%GT%% 3")[0], 1)
        status, out, _ = self.tool("--json", "vars", "%%LVF_sped%% %%ADD%%")
        self.assertEqual(status, 1)
        variable, diagnostics, record = json_lines(out)
        self.assertEqual((variable["type"], diagnostics["type"], record["type"]),
                         ("variable", "diagnostics", "record"))
        self.assertEqual((diagnostics["arg"], diagnostics["text"]), (1, "%%LVF_sped%% %%ADD%%"))
        self.assertEqual([d["suggestion"] for d in diagnostics["diagnostics"]], ["%%LVF_speed%%"])

    def test_eval_reports_them_and_strict_keeps_the_text_from_evaluation(self):
        status, out, err = self.tool("eval", "--var", "LVF_sped=4", "%%LVF_sped%% %%GT%% 3")
        self.assertEqual((status, out), (0, b"true\n"))
        self.assertTrue(err.startswith(b"<arg 1>:1: warning: LVF_sped is not a declared"), err)
        status, out, err = self.tool("eval", "--strict", "--var", "LVF_sped=4",
                                     "%%LVF_sped%% %%GT%% 3", "%%LVF_speed%% %%GT%% 3")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, b"<arg 1>:1: error: LVF_sped is not a declared variable; did you "
                              b"mean LVF_speed?\n%%LVF_sped%% %%GT%% 3\n^" + b"~" * 11 + b"\n"
                              b"<arg 2>: error: cannot evaluate: unknown variable LVF_speed\n"
                              b"%%LVF_speed%% %%GT%% 3\n^" + b"~" * 12 + b"\n")
        status, out, _ = self.tool("--json", "eval", "--strict", "--var", "LVF_sped=4",
                                   "%%LVF_sped%% %%GT%% 3", "%%LBT_mode%% %%EQU%% %%auto%%",
                                   "%%LVF_sped%% %%GT%%")
        self.assertEqual(status, 1)
        undeclared, value, syntax = json_lines(out)
        # Under --strict the text is compiled against the declared names: the undeclared variable
        # is the compile's failure, at its token.
        self.assertEqual(undeclared, {"arg": 1, "text": "%%LVF_sped%% %%GT%% 3", "code": 4,
                                      "name": "ERR_TYPE_MISMATCH",
                                      "message": "LVF_sped is not a declared variable; did you "
                                                 "mean LVF_speed?",
                                      "position": -1, "column": None,
                                      "failure": "unknown_variable", "token": 0, "span": [0, 12],
                                      "diagnostics": [{"severity": "error",
                                                       "code": "unknown_variable",
                                                       "message": "LVF_sped is not a declared "
                                                                  "variable; did you mean "
                                                                  "LVF_speed?",
                                                       "span": [0, 12],
                                                       "suggestion": "%%LVF_speed%%"}],
                                      "status": "error"})
        self.assertEqual((value["failure"], value["diagnostics"]), ("unknown_variable", []))
        self.assertEqual((syntax["failure"], len(syntax["diagnostics"])), ("syntax", 1))
        # A text value that is not among the declared ones still keeps the text from evaluation.
        _, out, _ = self.tool("--json", "eval", "--strict", "--var", "LBT_mode=auto",
                              "%%LBT_mode%% %%EQU%% %%atuo%%")
        [rejected] = json_lines(out)
        self.assertEqual((sorted(rejected), rejected["status"]),
                         (["arg", "diagnostics", "status", "text"], "error"))
        # Without --strict the finding is a warning and the text is evaluated, which fails.
        status, out, err = self.tool("eval", "%%LVF_sped%% %%GT%% 3")
        self.assertEqual((status, out), (1, b""))
        self.assertIn(b"<arg 1>: error: cannot evaluate: unknown variable LVF_sped\n", err)
        _, out, _ = self.tool("--json", "eval", "--var", "LVF_sped=4", "%%LVF_sped%% %%GT%% 3")
        self.assertEqual((json_lines(out)[0]["value"], json_lines(out)[0]["status"]),
                         (True, "warning"))

    def test_the_options_and_their_help(self):
        for command in ("check", "vars", "eval"):
            with self.subTest(command=command):
                help_text = run(command, "--help")[1]
                for option in (b"--variables", b"--no-variables", b"--strict"):
                    self.assertIn(option, help_text)
                status, out, err = run(command, "--variables", "x", "--no-variables", "1")
                self.assertEqual((status, out), (2, b""))
                self.assertIn(b"--variables excludes --no-variables", err)

    def test_the_shared_table_as_the_tool_reports_it(self):
        # Each case of the declarations component's table, through check --json: the findings
        # must be the table's, in order, with severity, code, span and suggestion.
        def unescape(field):
            out, i = bytearray(), 0
            raw = field.encode()
            while i < len(raw):
                if raw[i:i + 2] == b"\\x":
                    out.append(int(raw[i + 2:i + 4], 16))
                    i += 4
                elif raw[i:i + 1] == b"\\" and i + 1 < len(raw):
                    out.append(raw[i + 1])
                    i += 2
                else:
                    out.append(raw[i])
                    i += 1
            return bytes(out)
        sets, runs = {}, {}
        with open(TABLE, encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if fields[0] == "declarations":
                    sets[fields[1]] = self.write(fields[1] + ".json", fields[2].encode())
                elif fields[0] == "case":
                    findings = []
                    for finding in fields[5:]:
                        severity, code, start, end, *rest = finding.split(" ", 4)
                        findings.append((severity, code, [int(start), int(end)],
                                         unescape(rest[0]) if rest else None))
                    runs.setdefault((fields[2], fields[3]), []).append(
                        (unescape(fields[4]), findings))
        self.assertGreater(sum(len(cases) for cases in runs.values()), 50)
        for (name, mode), cases in runs.items():
            args = ["check", "--json", "--variables", sets[name]]
            if mode == "strict":
                args.append("--strict")
            _, out, err = self.tool(*args, "--", *[text for text, _ in cases])
            self.assertEqual(err, b"")
            for (text, findings), record in zip(cases, json_lines(out)):
                with self.subTest(set=name, mode=mode, text=text):
                    got = [(d["severity"], d["code"], d["span"],
                            None if d["suggestion"] is None else d["suggestion"].encode())
                           for d in record["diagnostics"]]
                    self.assertEqual(got, findings)


class DeclareTest(unittest.TestCase):
    """vars --declare: a declarations file for the variables of a corpus."""

    CORPUS = (b"%%LVF_speed%% %%GT%% 3 %%AND%% %%LBT_mode%% %%EQU%% %%auto%%\n"
              b"%%OBRA%% %%manual%% %%DIFF%% %%LBT_mode%% %%CBRA%% %%OR%% %%GBT_name%% %%EQU%% %%a\"b%%\n"
              b"%%LBT_mode%% %%EQU%% %%auto%% %%ADD%% %%x%%\n"
              b"%%LBT_mode%% %%EQU%% %%auto%% %%OR%% %%LBT_mode%% %%EQU%% %%sport%%\n"
              b"%%LBT_late%% %%EQU%% %%seen%% %%LBT_never%%\n"
              b"%%GVF_limit%% %%ADD%%\n")

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        # A cexpr.json around the corpus must not matter.
        with open(os.path.join(self.dir.name, "cexpr.json"), "wb") as f:
            f.write(b'{"variables": {"LVF_other": {}}}')
        self.corpus = os.path.join(self.dir.name, "corpus.txt")
        with open(self.corpus, "wb") as f:
            f.write(self.CORPUS)

    def tearDown(self):
        self.dir.cleanup()

    def test_the_variables_in_order_of_first_use_with_the_values_they_are_compared_with(self):
        status, out, err = run("vars", "--declare", "-f", self.corpus, cwd=self.dir.name)
        # The last line's error is reported as vars reports it; its variable still counts.
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith(self.corpus.encode() + b":6:22: error: "), err)
        self.assertEqual(out, b'{\n'
                              b'  "variables": {\n'
                              b'    "LVF_speed": {"doc": ""},\n'
                              b'    "LBT_mode": {"doc": "", "values": ["auto", "manual", "sport"]},\n'
                              b'    "GBT_name": {"doc": "", "values": ["a\\"b"]},\n'
                              b'    "LBT_late": {"doc": "", "values": ["seen"]},\n'
                              b'    "GVF_limit": {"doc": ""}\n'
                              b'  },\n'
                              b'  "strict": false\n'
                              b'}\n')

    def test_the_corpus_read_against_its_file_has_no_findings(self):
        _, out, _ = run("vars", "--declare", "-f", self.corpus)
        declared = os.path.join(self.dir.name, "declared.json")
        with open(declared, "wb") as f:
            f.write(out)
        status, out, err = run("check", "--json", "--variables", declared, "-f", self.corpus)
        self.assertEqual((status, err), (1, b""))
        self.assertEqual([r["diagnostics"] for r in json_lines(out)], [[]] * 6)
        self.assertEqual(run("check", "--variables", declared, "%%LBT_mode%% %%EQU%% %%x%%")[1],
                         b"<arg 1>:22: warning: %%x%% is not one of the values of LBT_mode; did "
                         b"you mean %%auto%%?\n"
                         b"%%LBT_mode%% %%EQU%% %%x%%\n" + b" " * 21 + b"^~~~~\n")

    def test_no_variables_and_bytes_a_json_file_cannot_hold(self):
        self.assertEqual(run("vars", "--declare", "1"),
                         (0, b'{\n  "variables": {},\n  "strict": false\n}\n', b""))
        status, out, err = run("vars", "--declare", b"%%LBT_\xff%% %%EQU%% %%\xfe%%",
                               b"%%LVF_\x01%% %%ADD%% %%LVF_\xff%%")
        self.assertEqual(status, 0)
        self.assertEqual(out, b'{\n  "variables": {\n    "LVF_\\u0001": {"doc": ""}\n  },\n'
                              b'  "strict": false\n}\n')
        self.assertEqual(err, b"<arg 1>: warning: LBT_\\xFF is not UTF-8, which a declarations "
                              b"file cannot hold; it is left out\n"
                              b"<arg 2>: warning: LVF_\\xFF is not UTF-8, which a declarations "
                              b"file cannot hold; it is left out\n")

    def test_options_it_excludes(self):
        cases = [
            (("vars", "--declare", "--variables", "x", "1"), b"--variables excludes --declare"),
            (("vars", "--declare", "--strict", "1"), b"--strict excludes --declare"),
            (("--json", "vars", "--declare", "1"), b"--json does not apply"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual((status, out), (2, b""))
                self.assertIn(message, err)


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] != "--tool":
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=1)
