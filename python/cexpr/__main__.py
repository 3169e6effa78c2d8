"""python3 -m cexpr check [--strict] [-v] [TEXT...] [-f FILE]...: checks each text argument, then
each line of each file given with -f (repeatable; - for standard input), and prints a diagnostic
for every error, and a warning for an expression that is complete before its text ends, as the
cexpr tool's `check` prints them. In files, blank lines and lines whose first non-blank
character is # are skipped and a CR before the line's LF is not part of the expression (the
extension's is_skipped_line and line_expression, the tool's own rule); an argument is always
checked, the empty one included.

Exit status: 0 every text is well formed, 1 some text has an error (or, with --strict, ends
early), 2 a usage or I/O error, with a message on standard error.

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


def check_text(out, source, text, strict, verbose):
    """Checks one text, writes what the tool writes for it, returns its exit status."""
    r = cexpr.check(text)
    if not r.ok:
        out.write(format_diagnostic(source.location(r.position + 1), "error", r.message.encode(),
                                    text, r.position, r.offending[0], r.offending[1]))
        return EXIT_TEXT_ERROR
    if r.ended_at is not None:
        out.write(format_diagnostic(source.location(r.ended_at + 1),
                                    "error" if strict else "warning",
                                    cexpr.ENDED_EARLY_MESSAGE.encode(), text, r.ended_at,
                                    r.ended_at, len(text)))
        return EXIT_TEXT_ERROR if strict else EXIT_OK
    if verbose:
        out.write(format_diagnostic(source.location(), "note", b"well formed"))
    return EXIT_OK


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


def run_check(args, out):
    texts = [os.fsencode(t) for t in args.texts]
    files = [os.fsencode(f) for f in args.files]
    if not texts and not files:
        _complain_raw(b"cexpr check: nothing to check: give texts, or -f FILE (- for standard "
                      b"input)\n")
        return EXIT_USAGE

    def each(source, text):
        return check_text(out, source, text, args.strict, args.verbose)

    status = EXIT_OK
    try:
        for number, text in enumerate(texts, start=1):
            status = max(status, each(Source(argument=number), text))
        for path in files:
            status = max(status, check_file(out, path, each))
    except OutputFailed:
        pass
    return status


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
                       help="an expression that ends before its text does is an error")
    check.add_argument("-v", "--verbose", action="store_true",
                       help="also report well-formed texts")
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
