#!/usr/bin/env python3
"""Speed of Program.evaluate(d) from Python against CPython's own eval() of the same expression
compiled into a code object, with the same dict d, measured in the same run with timeit.

Usage: python_eval.py [--corpus PROGRAM] [--repeat N] [--classes NAME...] [--no-gil-check]
PROGRAM prints the texts (default build/bench/cexpr_python_corpus): the evaluator benchmark's
condition classes (cond-short, cond-medium) and the corpus's short and medium classes, and the
values the evaluator benchmark gives the variables. Pin it for stable figures:
    taskset -c 1 /usr/bin/python3 bench/python_eval.py

Each text is written in Python infix from its tokens, fully bracketed, so that Python computes
what the program computes: AND, XOR and OR become &, ^ and | on bools, which compute both operands
as the evaluator does (Python's `and` and `or` would skip one), NOT becomes `not`. The integer
operators have no Python operator: IMULT, IDIV and MOD become *, // and %, the same shape on the
same operands, whose value may differ; every other text must give our value. A text that either
side fails to evaluate (a division by zero, a kind failure, which Python raises as an exception)
is left out, and counted. A variable is named in Python by its full name (LVF_speed), so both get
the one dict: a numeric prefix the name's number, a text prefix "auto", as bench/eval_bench.cpp
gives them.

Then the cost of releasing the GIL: the module releases it for an evaluation that reads 65536
bytes or more (the text and its text values), so one long condition is evaluated with blanks
added to make it one byte short of that, and exactly that: the same program, once with the GIL
kept and once released.

SPDX-License-Identifier: MIT
"""
import argparse
import os
import statistics
import subprocess
import sys
import timeit

import cexpr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
K = cexpr.TokenKind

# The grouping of README's "The language in brief", tightest first, with each keyword's infix.
BINARY = {
    K.TOKEN_MULT: (7, "*"), K.TOKEN_DIV: (7, "/"), K.TOKEN_IMULT: (7, "*"),
    K.TOKEN_IDIV: (7, "//"), K.TOKEN_MOD: (7, "%"),
    K.TOKEN_ADD: (6, "+"), K.TOKEN_SUB: (6, "-"),
    K.TOKEN_EQU: (5, "=="), K.TOKEN_DIFF: (5, "!="), K.TOKEN_GT: (5, ">"), K.TOKEN_LT: (5, "<"),
    K.TOKEN_LE: (5, "<="), K.TOKEN_GE: (5, ">="),
    K.TOKEN_AND: (3, "&"), K.TOKEN_XOR: (2, "^"), K.TOKEN_OR: (1, "|"),
}
NOT_LEVEL = 4
SAME_SHAPE_ONLY = {K.TOKEN_IMULT, K.TOKEN_IDIV, K.TOKEN_MOD}
TEXT_PREFIXES = ("LBT_", "GBT_")


def infix(text):
    """The text as a fully bracketed Python expression, by a shunting-yard over its tokens (no
    recursion), and whether its value is only the same shape as ours."""
    operands, operators = [], []
    same_shape_only = False

    def apply():
        kind = operators.pop()
        if kind == K.TOKEN_NOT:
            operands.append("(not %s)" % operands.pop())
        else:
            right = operands.pop()
            operands.append("(%s %s %s)" % (operands.pop(), BINARY[kind][1], right))

    for token in cexpr.tokens(text):
        kind = token.kind
        word = text[token.start:token.end]
        if kind in (K.TOKEN_NUMVAR, K.TOKEN_TEXTVAR):
            operands.append(word.strip("%"))
        elif kind == K.TOKEN_NUMBER:
            operands.append(repr(float(word)))
        elif kind == K.TOKEN_TEXT:
            operands.append(repr(word[2:-2]))
        elif kind in (K.TOKEN_NOT, K.TOKEN_OBRA):
            operators.append(kind)
        elif kind == K.TOKEN_CBRA:
            while operators[-1] != K.TOKEN_OBRA:
                apply()
            operators.pop()
        elif kind in BINARY:
            same_shape_only = same_shape_only or kind in SAME_SHAPE_ONLY
            level = BINARY[kind][0]
            while operators and operators[-1] != K.TOKEN_OBRA and (
                    NOT_LEVEL if operators[-1] == K.TOKEN_NOT
                    else BINARY[operators[-1]][0]) >= level:
                apply()
            operators.append(kind)
        else:
            raise ValueError("no infix for %r in %r" % (token, text))
    while operators:
        apply()
    (expression,) = operands
    return expression, same_shape_only


def read_values(corpus):
    out = subprocess.run([corpus, "values"], stdout=subprocess.PIPE, check=True).stdout
    return {name: float(number) for name, number in
            (line.split() for line in out.decode("utf-8").splitlines())}


def prepare(texts, numbers):
    """(program, code, dict) for each text that both sides evaluate, and what was left out."""
    cases, left_out, same_shape = [], 0, 0
    for text in texts:
        program = cexpr.compile(text)
        d = {name: "auto" if name.startswith(TEXT_PREFIXES) else numbers[name[4:]]
             for name in program.variables}
        expression, shape_only = infix(text)
        code = compile(expression, "<cond>", "eval")
        try:
            ours = program.evaluate(d)
            theirs = eval(code, None, d)
        except (cexpr.EvaluationError, ArithmeticError, TypeError):
            left_out += 1
            continue
        if shape_only:
            same_shape += 1
        elif ours != theirs or type(ours) is not type(theirs):
            sys.exit("different values for %s: %r, and %r for %s" % (text, ours, theirs,
                                                                     expression))
        cases.append((program, code, d))
    return cases, left_out, same_shape


def best(timer, loops, repeat):
    return min(timer.repeat(number=loops, repeat=repeat)) / loops * 1e9


def measure(cases, repeat):
    """ns per text: the loop alone, evaluate, eval; then each text on its own."""
    loops = max(1, 100_000 // len(cases))
    ev = eval

    def run_ours():
        for program, _, d in cases:
            program.evaluate(d)

    def run_eval():
        for _, code, d in cases:
            ev(code, None, d)

    def run_loop():
        for _, _, d in cases:
            pass

    n = len(cases)
    loop, ours, theirs = (best(timeit.Timer(f), loops, repeat) / n
                          for f in (run_loop, run_ours, run_eval))
    ratios = []
    for program, code, d in cases:
        names = {"program": program, "code": code, "d": d, "ev": eval}
        one_ours = best(timeit.Timer("program.evaluate(d)", globals=names), 5000, repeat)
        one_eval = best(timeit.Timer("ev(code, None, d)", globals=names), 5000, repeat)
        ratios.append(one_ours / one_eval)
    return loop, ours, theirs, ratios


GIL_FREE_BYTES = 65536


def gil_check(repeat):
    """ns per evaluation of one long condition, with the GIL kept and released."""
    comparison = "%%OBRA%% %%LVF_a%% %%GT%% 3 %%CBRA%%"
    joined = " %%AND%% ".join([comparison] * (GIL_FREE_BYTES // 45))
    times = []
    for size in (GIL_FREE_BYTES - 1, GIL_FREE_BYTES):
        program = cexpr.compile(joined + " " * (size - len(joined)))
        names = {"program": program, "d": {"LVF_a": 5.0}}
        times.append(best(timeit.Timer("program.evaluate(d)", globals=names), 2000, repeat))
    print("a condition of %d comparisons: %.0f ns with the GIL kept (%d bytes), %.0f ns released "
          "(%d bytes): %.0f ns more, %.1f%%" % (joined.count("GT"), times[0], GIL_FREE_BYTES - 1,
                                               times[1], GIL_FREE_BYTES, times[1] - times[0],
                                               (times[1] - times[0]) / times[0] * 100))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.path.join(ROOT, "build", "bench",
                                                         "cexpr_python_corpus"))
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--classes", nargs="+",
                        default=["cond-short", "cond-medium", "short", "medium"])
    parser.add_argument("--no-gil-check", action="store_true")
    args = parser.parse_args()
    numbers = read_values(args.corpus)
    print("cexpr %s, Python %s; ns per text, best of %d" % (cexpr.__version__,
                                                            sys.version.split()[0], args.repeat))
    print("%-12s %5s %5s %5s %8s %8s %6s %8s %6s %14s" % (
        "class", "texts", "vars", "left", "evaluate", "eval()", "ratio", "no loop",
        "loop", "per text"))
    for name in args.classes:
        out = subprocess.run([args.corpus, name], stdout=subprocess.PIPE, check=True).stdout
        texts = out.decode("utf-8").splitlines()
        cases, left_out, same_shape = prepare(texts, numbers)
        variables = statistics.mean(len(program.variables) for program, _, _ in cases)
        loop, ours, theirs, ratios = measure(cases, args.repeat)
        print("%-12s %5d %5.1f %5d %8.1f %8.1f %6.2f %8.2f %6.1f %5.2f to %5.2f" % (
            name, len(cases), variables, left_out, ours, theirs, ours / theirs,
            (ours - loop) / (theirs - loop), loop, min(ratios), max(ratios)))
        if same_shape:
            print("%12s %d of the texts hold IMULT, IDIV or MOD: the same shape, not the same "
                  "value" % ("", same_shape))
    print("ratio: evaluate / eval(); no loop: the same without the loop both share; per text: "
          "the lowest and highest ratio of one text evaluated on its own")
    if not args.no_gil_check:
        gil_check(args.repeat)


if __name__ == "__main__":
    main()
