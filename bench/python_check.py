#!/usr/bin/env python3
"""Speed of cexpr.check from Python on the corpus's short texts, against a pure-Python baseline
that only splits each text on blanks (text.split()), measured in the same run with timeit.

Usage: python_check.py [--corpus PROGRAM] [--repeat N]
PROGRAM prints the texts (default build/bench/cexpr_python_corpus). Pin it for stable figures:
    taskset -c 2 /usr/bin/python3 bench/python_check.py

SPDX-License-Identifier: MIT
"""
import argparse
import os
import subprocess
import sys
import timeit

import cexpr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def per_call(statement, texts, repeat):
    loops = max(1, 200_000 // len(texts))
    best = min(timeit.repeat(statement, number=loops, repeat=repeat))
    return best / (loops * len(texts)) * 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.path.join(ROOT, "build", "bench",
                                                         "cexpr_python_corpus"))
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    out = subprocess.run([args.corpus, "short"], stdout=subprocess.PIPE, check=True).stdout
    texts = out.decode("utf-8").splitlines()
    check = cexpr.check
    assert all(check(t).ok for t in texts)

    def run_check():
        for t in texts:
            check(t)

    def run_split():
        for t in texts:
            t.split()

    def run_loop():
        for t in texts:
            pass

    loop = per_call(run_loop, texts, args.repeat)
    split = per_call(run_split, texts, args.repeat)
    checked = per_call(run_check, texts, args.repeat)
    print("cexpr %s, Python %s, %d short texts of %.1f bytes on average"
          % (cexpr.__version__, sys.version.split()[0], len(texts),
             sum(map(len, texts)) / len(texts)))
    print("%-14s %8s %8s" % ("per text", "ns", "ratio"))
    print("%-14s %8.1f %8s" % ("text.split()", split, "1.00"))
    print("%-14s %8.1f %8.2f" % ("cexpr.check", checked, checked / split))
    print("%-14s %8.1f %8s" % ("empty loop", loop, ""))
    print("ratio without the loop: %.2f" % ((checked - loop) / (split - loop)))


if __name__ == "__main__":
    main()
