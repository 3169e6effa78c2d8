#!/usr/bin/env python3
"""Checks the bash completion against the tool's help: it offers every subcommand, and after each
subcommand every option that subcommand's help lists; it completes --color's values and file
names after -f and --variables, and offers lsp only its help and --stdio.

Usage: check_completion.py TOOL COMPLETION_SCRIPT

SPDX-License-Identifier: MIT
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_man_page import help_of, section  # noqa: E402


def complete(script, words, cwd):
    """What the completion offers for the last of `words` (the command line so far)."""
    line = "source %s; COMP_WORDS=(%s); COMP_CWORD=%d; _cexpr; printf '%%s\\n' \"${COMPREPLY[@]}\"" % (
        script, " ".join("'%s'" % w for w in words), len(words) - 1)
    out = subprocess.run(["bash", "-c", line], stdout=subprocess.PIPE, check=True, cwd=cwd,
                         timeout=60).stdout.decode()
    return set(out.split())


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, script = sys.argv[1], os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, "conditions.txt"), "w").close()
        subcommands = section(help_of(tool), "Subcommands:") + ["lsp"]
        offered = complete(script, ["cexpr", ""], d)
        for name in subcommands:
            if name not in offered:
                failures.append("subcommand %s not offered" % name)
        for args in [()] + [(name,) for name in subcommands if name != "lsp"]:
            offered = complete(script, ["cexpr", *args, "-"], d)
            for entry in section(help_of(tool, *args), "Options:"):
                for option in entry.split(","):
                    if option not in offered:
                        failures.append("%s not offered after cexpr %s" % (option, " ".join(args)))
        expected = {
            ("cexpr", "check", "--color", ""): {"never", "always", "auto"},
            ("cexpr", "--color=a", ): {"--color=always", "--color=auto"},
            ("cexpr", "eval", "-f", "cond"): {"conditions.txt"},
            ("cexpr", "check", "--variables", "cond"): {"conditions.txt"},
            ("cexpr", "eval", "--var", "LB"): {"LBB_", "LBT_"},
            ("cexpr", "lsp", "-"): {"-h", "--help", "--stdio"},
            ("cexpr", "--json", "lsp", "--"): {"--help", "--stdio"},
        }
        for words, wanted in expected.items():
            got = complete(script, list(words), d)
            if got != wanted:
                failures.append("%s: %s, not %s" % (" ".join(words), sorted(got), sorted(wanted)))
    if failures:
        print("\n".join(failures))
        return 1
    print("the completion offers every subcommand and option")
    return 0


if __name__ == "__main__":
    sys.exit(main())
