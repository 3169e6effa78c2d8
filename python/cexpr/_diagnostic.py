"""Diagnostics in the cexpr tool's format, for `python3 -m cexpr check`:

    FILE:LINE:COLUMN: error: MESSAGE
    the text
            ~~~~^

The text shows control bytes and bytes that are not well-formed UTF-8 as \\xNN; the marker line
is aligned with what a terminal shows (a UTF-8 character takes one column, an escape four).

SPDX-License-Identifier: MIT
"""


def _sequence_length(data, i):
    """Length of the well-formed UTF-8 sequence at data[i], or 0."""
    b0 = data[i]
    if b0 < 0x80:
        return 1
    low, high = 0x80, 0xBF
    if 0xC2 <= b0 <= 0xDF:
        length = 2
    elif 0xE0 <= b0 <= 0xEF:
        length = 3
        low = 0xA0 if b0 == 0xE0 else 0x80
        high = 0x9F if b0 == 0xED else 0xBF
    elif 0xF0 <= b0 <= 0xF4:
        length = 4
        low = 0x90 if b0 == 0xF0 else 0x80
        high = 0x8F if b0 == 0xF4 else 0xBF
    else:
        return 0
    if i + length > len(data) or not low <= data[i + 1] <= high:
        return 0
    if any(not 0x80 <= data[i + k] <= 0xBF for k in range(2, length)):
        return 0
    return length


def show(data):
    """The shown form of the bytes, and the terminal columns each byte takes."""
    parts = []
    width = [0] * len(data)
    i = 0
    while i < len(data):
        n = _sequence_length(data, i)
        if n == 0 or data[i] < 0x20 or data[i] == 0x7F:
            parts.append(b"\\x%02X" % data[i])
            width[i] = 4
            i += 1
            continue
        parts.append(data[i:i + n])
        width[i] = 1
        i += n
    return b"".join(parts), width


def marker_line(width, caret, start, end):
    """A caret under byte `caret` (which may be the text's length), tildes under [start, end)."""
    size = len(width)
    first = min(start, caret)
    line = [" " * sum(width[:first])]
    for i in range(first, size + 1):
        columns = width[i] if i < size else 1
        if i == caret:
            line.append("^" + "~" * max(columns - 1, 0))
        elif start <= i < end:
            line.append("~" * columns)
        elif i > caret and i >= end:
            break
        else:
            line.append(" " * columns)
    return "".join(line)


def format_diagnostic(location, severity, message, data=None, caret=0, start=0, end=0):
    """The diagnostic's lines as bytes, each ending in a newline; the text and marker only when
    `data` is given."""
    out = b"%s: %s: %s\n" % (location.encode("utf-8", "surrogateescape"), severity.encode(),
                             message.encode())
    if data is not None:
        shown, width = show(data)
        out += shown + b"\n" + marker_line(width, caret, start, end).encode() + b"\n"
    return out
