"""python3 -m cexpr check [--strict] [-v] [--variables FILE | --no-variables] [TEXT...]
[-f FILE]...: checks each text argument, then each line of each file given with -f (repeatable;
- for standard input), and prints a diagnostic for every error, and a warning for an expression
that is complete before its text ends, as the cexpr tool's `check` prints them. In files, blank
lines and lines whose first non-blank character is # are skipped and a CR before the line's LF is
not part of the expression (the extension's is_skipped_line and line_expression, the tool's own
rule); an argument is always checked, the empty one included.

Declared variables, as the tool reads them: with --variables FILE, or else the nearest cexpr.json
from the current folder up (unless --no-variables), each text is checked against the file too,
and what it finds (an unknown variable, a value not among a variable's values) prints before the
text's own diagnostic, as a warning, or an error with --strict or a strict file. The file's own
problems print once on standard error, before any text is read.

Exit status: 0 every text is well formed, 1 some text has an error (or, with --strict, ends
early or has a finding that is an error), 2 a usage or I/O error, or a declarations file with an
error, with a message on standard error.

SPDX-License-Identifier: MIT
"""
import argparse
import os
import sys

import cexpr
from cexpr._diagnostic import format_diagnostic

EXIT_OK, EXIT_TEXT_ERROR, EXIT_USAGE = 0, 1, 2
_CHUNK = 1 << 16


class OutputFailed(Exception):
    """A write to standard output failed: nothing more is read."""


class Output:
    """Standard output as the tool treats it: the first failed write ends the run."""

    def __init__(self, stream):
        self.stream = stream
        self.error = None

    def write(self, data):
        try:
            self.stream.write(data)
        except OSError as e:
            self.error = e
            raise OutputFailed() from e

    def finish(self):
        if self.error is None:
            try:
                self.stream.flush()
            except OSError as e:
                self.error = e
        if self.error is None:
            return True
        _complain_raw(b"cexpr: cannot write to standard output: %s\n"
                      % os.strerror(self.error.errno or 0).encode())
        # What is still buffered cannot be written either; Python must not try again at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, self.stream.fileno())
        os.close(devnull)
        return False


def _complain_raw(data):
    sys.stderr.flush()
    sys.stderr.buffer.write(data)
    sys.stderr.buffer.flush()


def complain(out, what):
    """A message on standard error, after what standard output holds so far."""
    try:
        out.stream.flush()
    except OSError:
        pass
    _complain_raw(b"cexpr check: " + cexpr._cexpr.show_text(what) + b"\n")


def lines_of(fd):
    """The lines of a file descriptor, each without its LF; a last line without LF counts.
    Raises OSError when reading fails."""
    pending = []
    while True:
        chunk = os.read(fd, _CHUNK)
        if not chunk:
            break
        start = 0
        while True:
            end = chunk.find(b"\n", start)
            if end < 0:
                pending.append(chunk[start:])
                break
            pending.append(chunk[start:end])
            yield b"".join(pending)
            pending = []
            start = end + 1
    if any(pending):
        yield b"".join(pending)


class Source:
    """Where a text comes from: argument `argument` (from 1), or line `line` of `file`."""

    def __init__(self, argument=0, file=b"", line=0):
        self.argument, self.file, self.line = argument, file, line

    def location(self, column=0):
        if self.argument > 0:
            place = b"<arg %d>" % self.argument
        else:
            place = b"%s:%d" % (b"<stdin>" if self.file == b"-" else self.file, self.line)
        return place + (b":%d" % column if column > 0 else b"")


def check_text(out, source, text, strict, verbose, declarations):
    """Checks one text, writes what the tool writes for it, returns its exit status."""
    if declarations is None:
        r = cexpr.check(text)
    else:
        r = cexpr.check(text, declarations=declarations, strict=strict)
    status = EXIT_OK
    # The findings lie before the error's position, or before the token where the expression
    # ended: in column order they come first.
    for f in r.findings:
        start, end = f.span
        out.write(format_diagnostic(source.location(start + 1), f.severity, f.message_bytes,
                                    text, start, start, end))
        if f.severity == "error":
            status = EXIT_TEXT_ERROR
    if not r.ok:
        out.write(format_diagnostic(source.location(r.position + 1), "error", r.message.encode(),
                                    text, r.position, r.offending[0], r.offending[1]))
        return EXIT_TEXT_ERROR
    if r.ended_at is not None:
        out.write(format_diagnostic(source.location(r.ended_at + 1),
                                    "error" if strict else "warning",
                                    cexpr.ENDED_EARLY_MESSAGE.encode(), text, r.ended_at,
                                    r.ended_at, len(text)))
        return EXIT_TEXT_ERROR if strict else status
    if verbose and not r.findings:
        out.write(format_diagnostic(source.location(), "note", b"well formed"))
    return status


def check_file(out, path, each):
    """Checks every line of the file that holds an expression; returns the worst status."""
    name = b"<stdin>" if path == b"-" else path
    try:
        fd = sys.stdin.fileno() if path == b"-" else os.open(path, os.O_RDONLY)
    except OSError as e:
        complain(out, b"cannot open %s: %s" % (name, os.strerror(e.errno).encode()))
        return EXIT_USAGE
    status = EXIT_OK
    try:
        for number, line in enumerate(lines_of(fd), start=1):
            expression = cexpr.line_expression(line)
            if not cexpr.is_skipped_line(expression):
                status = max(status, each(Source(file=path, line=number), expression))
    except OSError as e:
        complain(out, b"cannot read %s: %s" % (name, os.strerror(e.errno).encode()))
        status = EXIT_USAGE
    finally:
        if path != b"-":
            os.close(fd)
    return status


def discovered_file():
    """The nearest cexpr.json from the current folder up, named by its path from the current
    folder ("cexpr.json", "../../cexpr.json") as the tool names it, or None."""
    found = cexpr.find_declarations_file()
    if found is None:
        return None
    found = os.fsencode(found)
    try:
        return os.path.relpath(found, os.getcwdb())
    except (OSError, ValueError):
        return found


def file_problem(d):
    """A problem of the declarations file as the tool shows it: FILE:LINE:COLUMN: ..."""
    location = os.fsencode(d.file)
    if d.line > 0:
        location += b":%d:%d" % (d.line, d.column)
    return format_diagnostic(location, d.severity, d.message.encode("utf-8", "surrogateescape"))


def load_declarations(args, out):
    """The declarations the texts are read against, or None, and the status the file gives
    (2 when it has an error); its problems are written on standard error."""
    if args.no_variables or not cexpr.HAS_DECLARATIONS:
        return None, EXIT_OK
    path = os.fsencode(args.variables) if args.variables is not None else discovered_file()
    if path is None:
        return None, EXIT_OK
    try:
        declarations = cexpr.Declarations.load(path)
        diagnostics = declarations.diagnostics
    except cexpr.DeclarationsError as e:
        declarations, diagnostics = None, e.diagnostics
    if not diagnostics:
        return declarations, EXIT_OK
    problems = b"".join(file_problem(d) for d in diagnostics)
    if declarations is None:
        problems += b"cexpr check: the texts are read without declared variables\n"
    try:
        out.stream.flush()
    except OSError:
        pass
    _complain_raw(problems)
    errors = any(d.severity == "error" for d in diagnostics)
    return declarations, EXIT_USAGE if errors else EXIT_OK


def run_check(args, out):
    texts = [os.fsencode(t) for t in args.texts]
    files = [os.fsencode(f) for f in args.files]
    if not texts and not files:
        _complain_raw(b"cexpr check: nothing to check: give texts, or -f FILE (- for standard "
                      b"input)\n")
        return EXIT_USAGE
    if args.variables is not None and not cexpr.HAS_DECLARATIONS:
        _complain_raw(b"cexpr check: this build of the module has no declared variables\n")
        return EXIT_USAGE
    declarations, file_status = load_declarations(args, out)

    def each(source, text):
        return check_text(out, source, text, args.strict, args.verbose, declarations)

    status = file_status
    try:
        for number, text in enumerate(texts, start=1):
            status = max(status, each(Source(argument=number), text))
        for path in files:
            status = max(status, check_file(out, path, each))
    except OutputFailed:
        pass
    return status


class Once(argparse.Action):
    """An option that may be given once, as the tool takes --variables."""

    def __call__(self, parser, namespace, values, option_string=None):
        if getattr(namespace, self.dest) is not None:
            parser.error("%s may be given once" % option_string)
        setattr(namespace, self.dest, values)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m cexpr",
                                     description="Checks cexpr expressions as the cexpr tool does.")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser(
        "check", help="check texts, and each line of files, for errors",
        description="Checks each TEXT, then each line of each FILE given with -f ('-': standard "
                    "input); in files, blank lines and lines whose first non-blank character "
                    "is # are skipped.")
    check.add_argument("texts", nargs="*", metavar="TEXT", help="texts to check")
    check.add_argument("-f", "--file", dest="files", action="append", default=[],
                       metavar="FILE", help="also check each line of FILE; repeatable")
    check.add_argument("--strict", action="store_true",
                       help="an expression that ends before its text does, and what the "
                            "declared variables find, are errors")
    check.add_argument("-v", "--verbose", action="store_true",
                       help="also report well-formed texts")
    declared = check.add_mutually_exclusive_group()
    declared.add_argument("--variables", action=Once, metavar="FILE",
                          help="read the texts against the variables declared in FILE (by "
                               "default the nearest cexpr.json in the current folder or a parent)")
    declared.add_argument("--no-variables", action="store_true",
                          help="look for no cexpr.json: read the texts without declared variables")
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == ["check"]:
        # Texts may stand before and after the options, as the tool takes them.
        args = check.parse_intermixed_args(argv[1:])
    else:
        args = parser.parse_args(argv)
    out = Output(sys.stdout.buffer)
    status = run_check(args, out)
    if not out.finish():
        status = EXIT_USAGE
    return status


if __name__ == "__main__":
    sys.exit(main())
