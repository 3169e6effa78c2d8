"""Diagnostics in the cexpr tool's format, for `python3 -m cexpr check`:

    FILE:LINE:COLUMN: error: MESSAGE
    the text
            ~~~~^

The location, the message and the text are shown as the tool shows them (the extension's
show_text: control bytes and bytes that are not well-formed UTF-8 as \\xNN), and the marker line
follows the columns the tool gives each character (the extension's columns).

SPDX-License-Identifier: MIT
"""
from . import _cexpr

_INSIDE = 0xFF


def marker_line(text, caret, start, end):
    """A caret under the character that holds byte `caret` (one column past the text when the
    caret is its length), tildes under the characters that hold bytes of [start, end)."""
    columns = _cexpr.columns(text)
    size = len(text)
    line = []
    i = 0
    while i < size:
        j = i + 1
        while j < size and columns[j] == _INSIDE:
            j += 1
        width = columns[i]
        if i <= caret < j:
            line.append("^" + "~" * max(width - 1, 0))
        elif j > start and i < end:
            line.append("~" * width)
        elif i > caret and i >= end:
            return "".join(line)
        else:
            line.append(" " * width)
        i = j
    if caret >= size:
        line.append("^")
    return "".join(line)


def format_diagnostic(location, severity, message, text=None, caret=0, start=0, end=0):
    """The diagnostic's lines as bytes, each ending in a newline; the text and the marker only
    when `text` is given. location, message and text are bytes."""
    show = _cexpr.show_text
    out = b"%s: %s: %s\n" % (show(location), severity.encode(), show(message))
    if text is not None:
        out += show(text) + b"\n" + marker_line(text, caret, start, end).encode() + b"\n"
    return out
