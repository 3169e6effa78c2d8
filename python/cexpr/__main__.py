"""python3 -m cexpr check [--strict] [-v] FILE...: checks each line of each file (- for standard
input) and prints a diagnostic for every error, and a warning for an expression that is complete
before its line ends, in the cexpr tool's format. Blank lines (blanks and tabs only) and lines
whose first byte past blanks and tabs is # are skipped, as the tool skips them; a CR before the
line's LF is not part of the expression.

Exit status: 0 every line is well formed, 1 some line has an error (or, with --strict, ends
early), 2 a usage or I/O error.

SPDX-License-Identifier: MIT
"""
import argparse
import os
import sys

import cexpr
from cexpr._diagnostic import format_diagnostic

EXIT_OK, EXIT_TEXT_ERROR, EXIT_USAGE = 0, 1, 2


def _lines(stream):
    for raw in stream:
        line = raw[:-1] if raw.endswith(b"\n") else raw
        if line.endswith(b"\r") and raw.endswith(b"\n"):
            line = line[:-1]
        yield line


def _skipped(line):
    rest = line.lstrip(b" \t")
    return rest == b"" or rest.startswith(b"#")


def check_line(out, name, number, line, strict, verbose):
    """Checks one line, writes its diagnostic, returns its exit status."""
    where = "%s:%d" % (name, number)
    r = cexpr.check(line)
    if not r.ok:
        out.write(format_diagnostic("%s:%d" % (where, r.position + 1), "error", r.message, line,
                                    r.position, r.offending[0], r.offending[1]))
        return EXIT_TEXT_ERROR
    if r.ended_at is not None:
        out.write(format_diagnostic("%s:%d" % (where, r.ended_at + 1),
                                    "error" if strict else "warning", cexpr.ENDED_EARLY_MESSAGE,
                                    line, r.ended_at, r.ended_at, len(line)))
        return EXIT_TEXT_ERROR if strict else EXIT_OK
    if verbose:
        out.write(format_diagnostic(where, "note", "well formed"))
    return EXIT_OK


def run_check(args, out):
    status = EXIT_OK
    for path in args.files:
        name = "<stdin>" if path == "-" else path
        try:
            stream = sys.stdin.buffer if path == "-" else open(path, "rb")
        except OSError as e:
            sys.stderr.write("cexpr check: cannot open %s: %s\n" % (path, os.strerror(e.errno)))
            status = EXIT_USAGE
            continue
        try:
            for number, line in enumerate(_lines(stream), start=1):
                if not _skipped(line):
                    status = max(status, check_line(out, name, number, line, args.strict,
                                                    args.verbose))
        except OSError as e:
            sys.stderr.write("cexpr check: cannot read %s: %s\n" % (path, os.strerror(e.errno)))
            status = EXIT_USAGE
        finally:
            if stream is not sys.stdin.buffer:
                stream.close()
    return status


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m cexpr",
                                     description="Checks files of cexpr expressions, one a line.")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser(
        "check", help="check each line of each file",
        description="Checks each line of each FILE (- for standard input); blank lines and "
                    "lines whose first non-blank character is # are skipped.")
    check.add_argument("files", nargs="+", metavar="FILE")
    check.add_argument("--strict", action="store_true",
                       help="an expression complete before its line ends is an error")
    check.add_argument("-v", "--verbose", action="store_true",
                       help="say so for each well-formed line")
    args = parser.parse_args(argv)
    out = sys.stdout.buffer
    status = run_check(args, out)
    try:
        out.flush()
    except OSError as e:
        sys.stderr.write("cexpr check: cannot write: %s\n" % os.strerror(e.errno))
        status = EXIT_USAGE
    return status


if __name__ == "__main__":
    sys.exit(main())
