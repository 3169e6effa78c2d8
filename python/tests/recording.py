"""A semanter that records every call it receives, for the suite's tests.

SPDX-License-Identifier: MIT
"""
import cexpr


class Recording(cexpr.Semanter):
    def __init__(self, verdict=None):
        self.calls = []
        self.verdict = verdict

    def initialise(self):
        self.calls.append("I")

    def add_token(self, text, kind, var_type):
        self.calls.append((text, kind, var_type))

    def evaluate(self):
        self.calls.append("E")
        return self.verdict

    def tokens(self):
        return [c for c in self.calls if isinstance(c, tuple)]

    def order(self):
        return "".join(c if isinstance(c, str) else "A" for c in self.calls)
