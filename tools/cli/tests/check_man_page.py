#!/usr/bin/env python3
"""Checks that the manual page names every subcommand and every option that the tool's help lists,
for the tool itself and for each subcommand, and the version the tool reports.

Usage: check_man_page.py TOOL MAN_PAGE

SPDX-License-Identifier: MIT
"""
import re
import subprocess
import sys


def help_of(tool, *args):
    return subprocess.run([tool, *args, "--help"], stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout.decode()


def section(text, title):
    """The entries of a help section ("Options:", "Subcommands:"): the first word of each of its
    lines indented by two blanks (a description that does not fit goes on a line indented more)."""
    entries = []
    inside = False
    for line in text.splitlines():
        if line.strip() == title:
            inside = True
        elif inside and re.match(r"^  \S", line):
            entries.append(line.split()[0])
        elif inside and re.match(r"^\s+\S", line):
            continue
        elif inside and line.strip():
            inside = False
    return entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, man_path = sys.argv[1:]
    with open(man_path, encoding="utf-8") as f:
        man = f.read()
    # Plain text: roff's escaped hyphens and backslashes, without font changes.
    plain = re.sub(r"\\f[BIRP]", "", man).replace("\\-", "-").replace("\\e", "\\")

    missing = []
    version = subprocess.run([tool, "--version"], stdout=subprocess.PIPE, check=True,
                             timeout=60).stdout.decode().strip()
    if not re.search(r'^\.TH CEXPR 1 "[^"]*" "%s"' % re.escape(version), man, re.M):
        missing.append('the version in the .TH line ("%s")' % version)
    top = help_of(tool)
    subcommands = section(top, "Subcommands:")
    if not subcommands:
        sys.exit("no subcommands found in the help")
    for name in subcommands + ["lsp"]:
        if not re.search(r"^\.SS \"cexpr %s\"" % re.escape(name), man, re.M):
            missing.append("subcommand %s (a .SS section)" % name)
    for args in [()] + [(name,) for name in subcommands]:
        options = section(help_of(tool, *args), "Options:")
        if not options:
            missing.append("no options found in the help of %s" % " ".join(("cexpr",) + args))
        for entry in options:
            for option in entry.split(","):
                if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), plain):
                    missing.append("%s (cexpr %s --help)" % (option, " ".join(args)))
    if missing:
        print("not in %s:\n  %s" % (man_path, "\n  ".join(missing)))
        return 1
    print("%d subcommands and their options are in the manual page" % len(subcommands))
    return 0


if __name__ == "__main__":
    sys.exit(main())
